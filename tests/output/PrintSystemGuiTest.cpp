#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "filelist/FileList.h"
#include "gui/BusyWork.h"
#include "gui/QtDialogs.h"
#include "output/OutputCommands.h"
#include "output/OutputError.h"
#include "output/OutputList.h"
#include "output/PrintForm.h"
#include "output/QtPrinter.h"
#include "platform/Cp932.h"
#include "platform/ErrorText.h"
#include "platform/PrintSystem.h"
#include "support/CupsServer.h"
#include "support/FaultTools.h"
#include "support/Gate.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiWait.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

// Printing through a print system of the test's own (cupsd on a socket in a temporary folder).

namespace {

const std::string ListDir = "C:\\MEMO\\";

class PrintSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Cups.Start())
            GTEST_SKIP() << "no print system: " << Cups.Failure();
        TFoundFile found;
        found.Name = found.Native = "a.txt";
        List.AppendEntry(found, false);
    }

    // Prints the list on the queue; the error raised, empty when none.
    std::string PrintOn(const char* queue) {
        QPrinter qprinter(QPrinter::HighResolution);
        qprinter.setPrinterName(QString::fromLatin1(queue));
        EXPECT_EQ(qprinter.outputFormat(), QPrinter::NativeFormat);
        TQtPrinter printer(qprinter);
        TListSource source{&List, TDosPath(ListDir), TNativePath(Folder.Path()), true, 64};
        try {
            OutputList(source, {}, {}, &printer, nullptr);
        } catch (const EOutputError& e) {
            return e.what();
        }
        return "";
    }

    TCupsServer Cups;
    TTempDir Folder;
    TFileList List{TestWorkers()};
};

// A job the print system does not take is reported with the printer and the print system's own
// reason; one it takes raises nothing.
TEST_F(PrintSystemTest, AJobThePrintSystemRefusesIsReportedWithPrinterAndReason) {
    const std::string refused = Cp932ToUtf8(PrintOn(TCupsServer::RefusingQueue));
    EXPECT_NE(refused.find(TCupsServer::RefusingQueue), std::string::npos) << refused;
    EXPECT_NE(refused.find("not accepting jobs"), std::string::npos) << refused;
    EXPECT_TRUE(Cups.JobTitles(TCupsServer::RefusingQueue).empty());

    EXPECT_EQ(PrintOn(TCupsServer::PdfQueue), "");
    EXPECT_EQ(Cups.JobTitles(TCupsServer::PdfQueue).size(), 1u);
}

// The queue shows the job by the program's name and the folder, and the document handed to the
// printer carries the same title.
TEST_F(PrintSystemTest, TheJobAndItsDocumentAreNamedAfterTheProgramAndTheFolder) {
    ASSERT_EQ(PrintOn(TCupsServer::PdfQueue), "");
    const std::string title = "ヴェリトル - " + ListDir;
    const std::vector<std::string> titles = Cups.JobTitles(TCupsServer::PdfQueue);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], title);

    const std::string document = Cups.LastDocument();
    ASSERT_FALSE(document.empty()) << "the spool keeps no document";
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(document)});
    ASSERT_TRUE(info.waitForFinished(15000)) << "pdfinfo (poppler-utils) is needed";
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    QString documentTitle;
    for (const QString& line : out.split('\n'))
        if (line.startsWith("Title:"))
            documentTitle = line.mid(6).trimmed();
    EXPECT_EQ(documentTitle.toStdString(), title) << out.toStdString();
}

class PrintSystemWindowTest : public TMainFormFixture {
protected:
    void SetUp() override {
        if (!Cups.Start())
            GTEST_SKIP() << "no print system: " << Cups.Failure();
        TMainFormFixture::SetUp();
    }
    TCupsServer Cups;
};

// The list menu's print reports the refusal in the error box; a print the queue takes, none.
TEST_F(PrintSystemWindowTest, TheWindowReportsARefusedPrint) {
    ASSERT_TRUE(Temp.Write("memo/a.txt", "memo"));
    StartForm();
    const char* queue = TCupsServer::RefusingQueue;
    Dialogs.PrinterSetup = [&](QPrinter& printer) { printer.setPrinterName(queue); };
    Dialogs.Printers = {true};
    Probe().MMLPrint()->trigger();
    const auto errors = Dialogs.Of("error");
    ASSERT_EQ(errors.size(), 1u);
    const std::string text = Cp932ToUtf8(errors[0].Text);
    EXPECT_EQ(text.rfind(std::string(queue) + " に印刷できません\n", 0), 0u) << text;
    EXPECT_NE(text.find("not accepting jobs"), std::string::npos) << text;

    Dialogs.Calls.clear();
    queue = TCupsServer::PdfQueue;
    Dialogs.Printers = {true};
    Probe().MMLPrint()->trigger();
    EXPECT_TRUE(Dialogs.Of("error").empty());
    EXPECT_EQ(Cups.JobTitles(queue).size(), 1u);
}

// A print server that stops answering, before the print dialog would ask it or while the pages
// are made, is reported within the bound, naming the print system (and the printer), while the
// window's timers go on; the dialog is not opened on a server that does not answer.
TEST_F(PrintSystemWindowTest, AStoppedPrintSystemIsReportedWithinTheBoundWhileTheWindowAnswers) {
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Temp.Write("memo/m" + std::to_string(100 + i) + ".txt", "memo"));
    StartForm();
    const std::string system = "印刷システム (CUPS: " + Cups.SocketPath() + ") が " +
                               std::to_string(PrintSystemBoundMs / 1000) +
                               " 秒待っても応答しません";
    const struct {
        const char* Name;
        bool WhileMakingPages; // else before the command
        std::string Message;
        size_t Dialogs; // print dialogs opened
    } cases[] = {
        {"stopped before the command", false, "印刷できません\n" + system, 0},
        {"stopped while the pages are made", true,
         std::string(TCupsServer::PdfQueue) + " に印刷できません\n" + system, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Cups.Resume();
        ASSERT_TRUE(Cups.Running()) << "cupsd ended; its log ends: " << Cups.LogTail();
        Dialogs.Calls.clear();
        Dialogs.Printers = {true};
        Dialogs.PrinterSetup = [](QPrinter& printer) {
            printer.setPrinterName(TCupsServer::PdfQueue);
        };
        if (c.WhileMakingPages)
            Pool.SetStepHook([this](int count) {
                if (count == 1)
                    Cups.Stop();
            });
        else
            Cups.Stop();
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(100);
        QElapsedTimer waited;
        waited.start();
        Probe().MMLPrint()->trigger();
        const qint64 took = waited.elapsed();
        timer.stop();
        Pool.SetStepHook({});
        const auto errors = Dialogs.Of("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(Cp932ToUtf8(errors[0].Text), c.Message)
            << "cupsd " << (Cups.Running() ? "runs" : "ended")
            << "; its log ends: " << Cups.LogTail();
        EXPECT_EQ(Dialogs.Of("print").size(), c.Dialogs);
        // Generous: the bound, and a loaded machine's slack; the timer fired all along.
        EXPECT_LT(took, 3 * PrintSystemBoundMs);
        EXPECT_GT(ticks, PrintSystemBoundMs / 100 / 4) << "the window did not answer";
    }
}

// The progress window's cancel during a long print ends it at once: no job reaches the queue and
// nothing is reported; the window is gone.
TEST_F(PrintSystemWindowTest, ACancelDuringALongPrintEndsItAndSubmitsNothing) {
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(Temp.Write("memo/m" + std::to_string(100 + i) + ".txt", "memo"));
    StartForm();
    TPrintForm printForm(Form.get());
    Probe().Output().SetPrintForm(&printForm);
    Dialogs.Printers = {true};
    Dialogs.PrinterSetup = [](QPrinter& printer) { printer.setPrinterName(TCupsServer::PdfQueue); };
    // The rows wait at the tenth until the cancel button was clicked.
    TGate clicked(std::chrono::seconds(20));
    Pool.SetStepHook([&](int count) {
        if (count == 10) {
            EXPECT_TRUE(clicked.Wait());
        }
    });
    QString pagesShown;
    QTimer clicker;
    clicker.setInterval(10);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* cancel = printForm.findChild<QPushButton*>("PrintCancel");
        // The count is drawn as the pages go: the first is under way.
        if (!IsBusy() || !cancel || !cancel->isVisible() ||
            printForm.PrintPages->text() != QString::fromUtf8("ページ : 1"))
            return;
        clicker.stop();
        pagesShown = printForm.PrintPages->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
        clicked.Open();
    });
    clicker.start();
    Probe().MMLPrint()->trigger();
    clicker.stop();
    Pool.SetStepHook({});
    EXPECT_EQ(pagesShown, QString::fromUtf8("ページ : 1"));
    EXPECT_TRUE(Dialogs.Of("error").empty());
    EXPECT_FALSE(printForm.isVisible());
    EXPECT_TRUE(Cups.JobTitles(TCupsServer::PdfQueue).empty());
}

// A cancel while the print system keeps silent over the job's hand-over ends the print at once,
// not at the bound, and tells nothing.
TEST_F(PrintSystemWindowTest, ACancelWhileThePrintSystemIsSilentEndsThePrintAtOnce) {
    ASSERT_TRUE(Temp.Write("memo/a.txt", "memo"));
    StartForm();
    TPrintForm printForm(Form.get());
    Probe().Output().SetPrintForm(&printForm);
    Dialogs.Printers = {true};
    Dialogs.PrinterSetup = [](QPrinter& printer) { printer.setPrinterName(TCupsServer::PdfQueue); };
    // The pages are made; the hand-over finds the print system stopped.
    std::atomic<bool> stopped{false};
    Pool.SetStepHook([&](int) {
        Cups.Stop();
        stopped = true;
    });
    QElapsedTimer sinceClick;
    QTimer clicker;
    clicker.setInterval(10);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* cancel = printForm.findChild<QPushButton*>("PrintCancel");
        if (!stopped || !IsBusy() || !cancel || !cancel->isVisible())
            return;
        clicker.stop();
        QTest::mouseClick(cancel, Qt::LeftButton);
        sinceClick.start();
    });
    clicker.start();
    Probe().MMLPrint()->trigger();
    clicker.stop();
    Pool.SetStepHook({});
    ASSERT_TRUE(sinceClick.isValid()) << "the cancel button was not there";
    EXPECT_LT(sinceClick.elapsed(), PrintSystemBoundMs / 2);
    EXPECT_TRUE(Dialogs.Of("error").empty());
    EXPECT_FALSE(printForm.isVisible());
}

// Types into a spin box as a user does: its text selected, the digits, then Tab.
void TypeNumber(QSpinBox* box, const QString& digits) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, digits);
    QTest::keyClick(box, Qt::Key_Tab);
}

// The toolkit's "Pages" field refuses every entry: it is hidden, and the range is chosen in the
// first and last page boxes. The printer chosen is the one the dialog offers next time.
TEST_F(PrintSystemTest, TheRangeIsChosenInItsBoxesAndThePrinterChosenIsOfferedNextTime) {
    QWidget owner;
    TQtDialogs dialogs(&owner);
    bool seen = false;
    WhenOpen<QPrintDialog>([&](QPrintDialog& dialog) {
        seen = true;
        auto* printers = dialog.findChild<QComboBox*>("printers");
        auto* pagesField = dialog.findChild<QLineEdit*>("pagesLineEdit");
        auto* pagesChoice = dialog.findChild<QAbstractButton*>("pagesRadioButton");
        auto* range = dialog.findChild<QAbstractButton*>("printRange");
        auto* from = dialog.findChild<QSpinBox*>("from");
        auto* to = dialog.findChild<QSpinBox*>("to");
        if (!printers || !pagesField || !pagesChoice || !range || !from || !to) {
            ADD_FAILURE() << "the dialog's controls are not there";
            dialog.reject();
            return;
        }
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text().contains(">>"))
                QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(range->isVisible());
        EXPECT_FALSE(pagesField->isVisible());
        EXPECT_FALSE(pagesChoice->isVisible());
        EXPECT_EQ(printers->currentText(), QString::fromLatin1(TCupsServer::PdfQueue));
        printers->setFocus();
        for (int i = 0; i < printers->count() &&
                        printers->currentText() != QString::fromLatin1(TCupsServer::RefusingQueue);
             ++i)
            QTest::keyClick(printers, Qt::Key_Down);
        // Qt sets its controls anew for the printer chosen.
        EXPECT_FALSE(pagesField->isVisible());
        EXPECT_FALSE(pagesChoice->isVisible());
        EXPECT_TRUE(from->isVisible());
        EXPECT_TRUE(to->isVisible());
        QTest::mouseClick(range, Qt::LeftButton, {}, QPoint(4, range->height() / 2));
        TypeNumber(from, "2");
        TypeNumber(to, "3");
        auto* box = dialog.findChild<QDialogButtonBox*>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(dialogs.ChoosePrinter(printer));
    ASSERT_TRUE(seen);
    EXPECT_EQ(printer.printerName(), QString::fromLatin1(TCupsServer::RefusingQueue));
    EXPECT_EQ(printer.printRange(), QPrinter::PageRange);
    EXPECT_EQ(printer.fromPage(), 2);
    EXPECT_EQ(printer.toPage(), 3);

    QString offered;
    WhenOpen<QPrintDialog>([&](QPrintDialog& dialog) {
        if (auto* printers = dialog.findChild<QComboBox*>("printers"))
            offered = printers->currentText();
        dialog.reject();
    });
    QPrinter next(QPrinter::HighResolution);
    EXPECT_FALSE(dialogs.ChoosePrinter(next));
    EXPECT_EQ(offered, QString::fromLatin1(TCupsServer::RefusingQueue));
}

// In the print dialog: "Print to File", the file typed into its field, OK. Any box the dialog
// raises over itself is answered Yes and its text kept in raised.
void PrintToFile(QPrintDialog& dialog, const QString& file, QString& offered, QStringList& raised) {
    auto* printers = dialog.findChild<QComboBox*>("printers");
    auto* field = dialog.findChild<QLineEdit*>("filename");
    if (!printers || !field) {
        ADD_FAILURE() << "the dialog's controls are not there";
        dialog.reject();
        return;
    }
    offered = printers->currentIndex() == printers->count() - 1 ? field->text() : QString();
    printers->setFocus();
    QTest::keyClick(printers, Qt::Key_End);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, file);
    // It goes with the dialog.
    auto* timer = new QTimer(&dialog);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [&raised] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        raised << box->text();
        if (QAbstractButton* yes = box->button(QMessageBox::Yes))
            QTest::mouseClick(yes, Qt::LeftButton);
        else
            box->reject();
    });
    timer->start();
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// A print to a file that the dialog's own check lets through but that can't be written names the
// file and the system's reason below the text, and no file is left; the next print offers that
// file again, with "Print to File" chosen.
TEST_F(PrintSystemWindowTest, APrintToAFileThatCannotBeWrittenNamesItsFileAndCause) {
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(Temp.Write("memo/m" + std::to_string(100 + i) + ".txt",
                               "memo number " + std::to_string(i)));
    ASSERT_TRUE(Temp.MakeDir("locked"));
    ASSERT_TRUE(Temp.Write("locked/list.pdf", "the last print"));
    ASSERT_EQ(chmod(Temp.Join("locked/list.pdf").c_str(), 0666), 0);
    ASSERT_EQ(chmod(Temp.Join("locked").c_str(), 0555), 0);
    ASSERT_TRUE(Temp.MakeDir("gone"));
    ASSERT_TRUE(Temp.MakeDir("out"));
    StartForm();
    TQtDialogs real(Form.get());
    // The pages are made on a worker: the user is switched there.
    std::atomic<bool> otherUser{false};
    Pool.SetStartHook([&](const std::string&) { TOtherUser::OnThisThread(otherUser); });
    std::optional<TFileSizeLimit> limit;
    const struct {
        const char* Name;
        const char* Native;
        const char* Shown;
        int Error;
        std::function<void()> After; // once the dialog is closed, before the print
    } cases[] = {
        {"a folder the user may not write", "locked/list.pdf", "C:\\locked\\list.pdf", EACCES,
         [&] { otherUser = true; }},
        {"a folder removed meanwhile", "gone/list.pdf", "C:\\gone\\list.pdf", ENOENT,
         [&] { ASSERT_EQ(rmdir(Temp.Join("gone").c_str()), 0); }},
        {"a file-size limit", "out/list.pdf", "C:\\out\\list.pdf", EFBIG,
         [&] { limit.emplace(4096); }},
    };
    QString previous;
    QStringList raised; // the boxes over the dialog: Qt asks before it replaces a file
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = QString::fromStdString(Temp.Join(c.Native));
        QString offered;
        Dialogs.Calls.clear();
        Dialogs.Printers = {true};
        Dialogs.PrinterSetup = [&](QPrinter& printer) {
            WhenOpen<QPrintDialog>(
                [&](QPrintDialog& dialog) { PrintToFile(dialog, path, offered, raised); });
            ASSERT_TRUE(real.ChoosePrinter(printer));
            c.After();
        };
        Probe().MMLPrint()->trigger();
        otherUser = false;
        limit.reset();
        EXPECT_EQ(offered, previous);
        const auto errors = Dialogs.Of("error");
        ASSERT_EQ(errors.size(), 1u) << raised.join("|").toStdString();
        EXPECT_EQ(Cp932ToUtf8(errors[0].Text), std::string("ファイルに印刷できません\r") + c.Shown +
                                                   "\r" + Cp932ToUtf8(SystemErrorText(c.Error)));
        previous = path;
    }
    QFile kept(QString::fromStdString(Temp.Join("locked/list.pdf")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().toStdString(), "the last print");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Temp.Join("out/list.pdf"))));

    // A printer chosen after it leaves the file in its field.
    QString offered;
    WhenOpen<QPrintDialog>([&](QPrintDialog& dialog) {
        if (auto* field = dialog.findChild<QLineEdit*>("filename"))
            offered = field->text();
        auto* printers = dialog.findChild<QComboBox*>("printers");
        if (!printers) {
            ADD_FAILURE() << "the dialog has no printer list";
            dialog.reject();
            return;
        }
        printers->setFocus();
        QTest::keyClick(printers, Qt::Key_Home);
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(real.ChoosePrinter(printer));
    EXPECT_EQ(offered, previous);
    EXPECT_EQ(printer.printerName(), QString::fromLatin1(TCupsServer::PdfQueue));
    WhenOpen<QPrintDialog>([&](QPrintDialog& dialog) {
        if (auto* field = dialog.findChild<QLineEdit*>("filename"))
            offered = field->text();
        dialog.reject();
    });
    offered.clear();
    QPrinter next(QPrinter::HighResolution);
    EXPECT_FALSE(real.ChoosePrinter(next));
    EXPECT_EQ(offered, previous);
}

} // namespace
