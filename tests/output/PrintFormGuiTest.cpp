/*
 * Drives the list output end to end, as a text export and as a PDF print, and checks the progress
 * window and the files that come out. A call to OutputList with a target and a null printer
 * exports; one with a printer and an empty target prints. A watching subclass of the window
 * records its state at the start and in the modal step, because the output has ended by the time
 * the assertions run. The PDF tests read the result back from disk, by searching its bytes or
 * through the poppler command line tools, so a document must be finished before it is inspected.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <string>
#include <vector>

#include "filelist/FileList.h"
#include "gui/QtText.h"
#include "output/OutputError.h"
#include "output/OutputList.h"
#include "output/PrintForm.h"
#include "output/QtPrinter.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

namespace {

const std::string ListDir = "C:\\MEMO\\";

// Remembers how the window looked while the rows were produced.
class TWatchedPrintForm : public TPrintForm {
public:
    bool VisibleAtStart = false;
    // Starts as the opposite of what the tests expect, like VisibleAtStart, so a run that never
    // reaches Started fails instead of passing on the defaults.
    bool OKVisibleAtStart = true;
    QPoint PosAtStart;
    int Modals = 0;
    bool OKVisibleInModal = false;
    QString StatInModal, PagesInModal, DirInModal;

    TWatchedPrintForm() {
        // Replacing ExecModal keeps the test from blocking on a window nobody closes. The labels
        // are copied here, at the point where the user would be reading them.
        ExecModal = [this] {
            ++Modals;
            // isVisibleTo asks whether the button would show if the form did, so the answer does
            // not depend on the form itself being on the screen.
            OKVisibleInModal = OKButton->isVisibleTo(this);
            StatInModal = PrintStat->text();
            PagesInModal = PrintPages->text();
            DirInModal = PrintDir->text();
        };
    }
    void Started(bool exporting) override {
        // The base call comes first: the values below describe the window as it stands after the
        // base has set it up.
        TPrintForm::Started(exporting);
        VisibleAtStart = isVisible();
        OKVisibleAtStart = OKButton->isVisibleTo(this);
        PosAtStart = pos();
    }
};

TFileList Rows(int count) {
    TFileList list(TestWorkers());
    for (int i = 0; i < count; ++i) {
        TFoundFile found;
        // The names are plain ASCII, so the same bytes serve as the displayed name and as the
        // native one.
        found.Name = found.Native = "row" + std::to_string(i) + ".txt";
        list.AppendEntry(found, false);
    }
    return list;
}

TEST(PrintFormGuiTest, ExportShowsProgressThenWaitsForOK) {
    TTempDir dir;
    TWatchedPrintForm form;
    EXPECT_EQ(form.size(), QSize(261, 118));
    TFileList list = Rows(3);
    TOutputTarget target;
    // The two names differ on purpose: Name is the text the window must show, Native is where the
    // bytes are written and read back.
    target.Name = "C:\\OUT\\list.txt";
    target.Native = TNativePath(dir.Path() + "/list.txt");
    TListSource source{&list, TDosPath(ListDir), TNativePath(dir.Path()), true, 64};

    for (int run = 0; run < 2; ++run) { // the window is reused; OK is hidden again
        OutputList(source, {}, target, nullptr, &form);
        EXPECT_TRUE(form.VisibleAtStart);
        EXPECT_FALSE(form.OKVisibleAtStart);
        EXPECT_EQ(form.PosAtStart, QPoint(186, 173));
        // Modals is not reset between runs, so it must be 1 after the first export and 2 after the
        // second: one wait for OK per export.
        EXPECT_EQ(form.Modals, run + 1);
        EXPECT_TRUE(form.OKVisibleInModal);
        EXPECT_EQ(form.StatInModal, QString::fromUtf8("一覧出力完了"));
        EXPECT_EQ(form.PagesInModal, QString::fromUtf8("出力先 : C:\\OUT\\list.txt"));
        EXPECT_EQ(form.DirInModal, QString::fromUtf8("現在のパス : C:\\MEMO\\"));
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(target.Native, bytes));
    // rfind with position 0 can match at the start alone, so this is a prefix test: the folder
    // line, an empty line, then the first row.
    EXPECT_EQ(bytes.rfind(ListDir + "\r\n\r\nrow0.txt", 0), 0u);
}

TEST(PrintFormGuiTest, PrintingFillsPdfPagesAndClosesTheWindow) {
    TTempDir dir;
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    std::string pdf = dir.Path() + "/list.pdf";
    qprinter.setOutputFileName(QString::fromStdString(pdf));
    TQtPrinter printer(qprinter);

    TWatchedPrintForm form;
    TFileList list = Rows(150);
    TListSource source{&list, TDosPath(ListDir), TNativePath(dir.Path()), true, 64};
    TOutputSettings settings;
    settings.FontName = Sjis("ＭＳ 明朝");
    settings.FontSize = 9;
    OutputList(source, settings, {}, &printer, &form);

    EXPECT_TRUE(form.VisibleAtStart);
    EXPECT_FALSE(form.isVisible());
    // Unlike an export, a print does not wait for OK; the window has closed by itself when
    // OutputList returns.
    EXPECT_EQ(form.Modals, 0);
    EXPECT_EQ(form.PrintStat->text(), QString::fromUtf8("一覧印刷完了"));
    // The 150 rows must cross at least one page break, otherwise the page text compared below
    // could be a first page that was never updated.
    ASSERT_GE(printer.PageNumber(), 2);
    EXPECT_EQ(form.PrintPages->text(),
              QString::fromUtf8("ページ : ") + QString::number(printer.PageNumber()));

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(TNativePath(pdf), bytes));
    // Latin-1 maps each byte to one character, so the binary parts of the PDF survive the
    // conversion. The lookahead keeps "/Type /Pages", the page tree node, out of the count of
    // "/Type /Page" objects.
    const qsizetype pages = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                .count(QRegularExpression("/Type\\s*/Page(?!s)"));
    EXPECT_EQ(pages, printer.PageNumber());
}

int PdfPages(const std::string& pdf) {
    std::string bytes;
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
    EXPECT_TRUE(ReadWholeFile(TNativePath(pdf), bytes));
    return static_cast<int>(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                .count(QRegularExpression("/Type\\s*/Page(?!s)")));
}

// A range chosen in the print dialog reaches the paper: only its pages come out.
TEST(PrintFormGuiTest, PrintingAPageRangeGivesOnlyThosePages) {
    TTempDir dir;
    TFileList list = Rows(150);
    TListSource source{&list, TDosPath(ListDir), TNativePath(dir.Path()), true, 64};
    TOutputSettings settings;
    settings.FontName = Sjis("ＭＳ 明朝");
    settings.FontSize = 9;
    const struct {
        QPrinter::PrintRange Range;
        int From, To;
        // The range is inclusive: 2 to 3 gives 2 sheets, 2 to 2 gives 1.
        int Sheets; // 0 for all the pages
    } cases[] = {{QPrinter::PageRange, 2, 3, 2},
                 {QPrinter::PageRange, 2, 2, 1},
                 {QPrinter::AllPages, 0, 0, 0}};
    int all = 0;
    for (const auto& c : cases) {
        QPrinter qprinter(QPrinter::HighResolution);
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        std::string pdf = dir.Path() + "/range.pdf";
        qprinter.setOutputFileName(QString::fromStdString(pdf));
        qprinter.setPrintRange(c.Range);
        qprinter.setFromTo(c.From, c.To);
        TQtPrinter printer(qprinter);
        TWatchedPrintForm form;
        OutputList(source, settings, {}, &printer, &form);
        int sheets = PdfPages(pdf);
        // PageNumber counts the sheets put out, not the position in the list: after the range 2 to
        // 3 it is 2.
        EXPECT_EQ(sheets, printer.PageNumber()) << c.From << "-" << c.To;
        if (c.Sheets > 0)
            EXPECT_EQ(sheets, c.Sheets) << c.From << "-" << c.To;
        else
            all = sheets;
    }
    // With at least 3 pages in the full print, pages 2 and 3 both exist and each range above
    // really left something out.
    EXPECT_GE(all, 3);
}

// The words poppler reads from a PDF, each with the left edge of its box (points); empty when it
// can't be read.
std::vector<std::pair<double, QString>> PdfWords(const std::string& pdf) {
    QProcess text;
    text.start("pdftotext", {"-bbox", "-enc", "UTF-8", QString::fromStdString(pdf), "-"});
    std::vector<std::pair<double, QString>> words;
    // waitForFinished is also false when the program could not be started, so a machine without
    // pdftotext ends here with an empty result.
    if (!text.waitForFinished(15000) || text.exitCode() != 0)
        return words;
    // The first capture is the left edge, the second the word itself.
    QRegularExpression word("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    auto found = word.globalMatch(QString::fromUtf8(text.readAllStandardOutput()));
    while (found.hasNext()) {
        auto match = found.next();
        words.emplace_back(match.captured(1).toDouble(), match.captured(2));
    }
    return words;
}

std::string PdfTitle(const std::string& pdf) {
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(pdf)});
    if (!info.waitForFinished(15000))
        return "";
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Title:"))
            return line.mid(6).trimmed().toStdString();
    return "";
}

// Members are initialised in the order of declaration, and Pdf is built from Dir, so Dir must stay
// above it. Being first, Dir is also destroyed last, after the printer that writes into it.
struct TPdfPrint {
    TTempDir Dir;
    QPrinter Qt{QPrinter::HighResolution};
    std::string Pdf = Dir.Path() + "/list.pdf";
    TOutputSettings Settings;

    TPdfPrint() {
        Qt.setOutputFormat(QPrinter::PdfFormat);
        Qt.setOutputFileName(QString::fromStdString(Pdf));
        // A font whose double-byte characters are two half-width places wide, as the layout counts.
        Settings.FontName = "IPAGothic";
        Settings.FontSize = 9;
    }
    // Prints the list of these files (UTF-8 names, each holding "MEMO"); the error raised.
    std::string Print(const std::vector<std::string>& names) {
        TFileList list(TestWorkers());
        for (const std::string& name : names) {
            Dir.Write(name, "MEMO");
            TFoundFile found;
            // The list holds the name in CP932, while the file on disk keeps the UTF-8 one.
            found.Name = Sjis(name);
            found.Native = name;
            // The length of "MEMO", as written above.
            found.Size = 4;
            list.AppendEntry(found, false);
        }
        TListSource source{&list, TDosPath(ListDir), TNativePath(Dir.Path()), true, 64};
        TQtPrinter printer(Qt);
        try {
            OutputList(source, Settings, {}, &printer, nullptr);
        } catch (const EOutputError& e) {
            // The message arrives in CP932 and is converted so that tests can compare it with
            // their UTF-8 literals. An empty return means no EOutputError was raised.
            return Cp932ToUtf8(e.what());
        }
        return "";
    }
};

// A name cut inside a double-byte character leaves half a character: a half-width blank on paper,
// so the columns after it stay where they are.
TEST(PrintFormGuiTest, ACutCharacterPrintsAsOneBlankAndTheColumnsStay) {
    TPdfPrint print;
    // In CP932 あ takes two bytes. Before the extension the names are 15 + 2 = 17, 16 and 14 + 2 =
    // 16 bytes long, so a cut after 16 splits the character in the first name and leaves the third
    // whole.
    ASSERT_EQ(
        print.Print({"aaaaaaaaaaaaaaaあ.txt", "bbbbbbbbbbbbbbbb.txt", "ccccccccccccccあ.txt"}), "");
    const auto words = PdfWords(print.Pdf);
    ASSERT_FALSE(words.empty()) << "pdftotext (poppler-utils) is needed";
    std::vector<double> memoAt;
    QString all;
    for (const auto& [x, text] : words) {
        all += text + " ";
        if (text == "MEMO")
            memoAt.push_back(x);
    }
    EXPECT_FALSE(all.contains(QString::fromUtf8("・"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QString::fromUtf8("ccccccccccccccあ"))) << all.toStdString();
    ASSERT_EQ(memoAt.size(), 3u) << all.toStdString();
    // The row of b's has no double-byte character and serves as the reference for the other two.
    // Positions are in points, so half a point of rounding is allowed.
    EXPECT_NEAR(memoAt[0], memoAt[1], 0.5) << all.toStdString();
    EXPECT_NEAR(memoAt[2], memoAt[1], 0.5) << all.toStdString();
}

// A range wholly past the list's end gives no sheet: nothing is sent, and the message tells how
// many pages the list has. A range that reaches into the list prints its pages.
TEST(PrintFormGuiTest, ARangePastTheEndSendsNothingAndTellsThePageCount) {
    const struct {
        int From, To;
        // Two files fill one page, so 2 to 2 is the nearest range past the end, and 1 to 9
        // overlaps the list in page 1.
        bool Prints;
    } cases[] = {{5, 6, false}, {2, 2, false}, {1, 9, true}};
    for (const auto& c : cases) {
        // A new fixture for each case brings a new folder, so a PDF found below cannot be left
        // from an earlier case.
        TPdfPrint print;
        print.Qt.setPrintRange(QPrinter::PageRange);
        print.Qt.setFromTo(c.From, c.To);
        const std::string error = print.Print({"a.txt", "b.txt"});
        const bool sent = QFile::exists(QString::fromStdString(print.Pdf));
        EXPECT_EQ(sent, c.Prints) << c.From << "-" << c.To;
        if (c.Prints) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find("1 ページ"), std::string::npos) << c.From << ": " << error;
        }
    }
}

// The document is named after the program and the folder.
TEST(PrintFormGuiTest, ThePrintedDocumentIsNamedAfterTheProgramAndTheFolder) {
    TPdfPrint print;
    ASSERT_EQ(print.Print({"a.txt"}), "");
    // ListDir ends in a backslash, and the title keeps it.
    EXPECT_EQ(PdfTitle(print.Pdf), "ヴェリトル - " + ListDir);
}

TEST(PrintFormGuiTest, QtPrinterMeasuresInPrinterPixels) {
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    TTempDir dir;
    qprinter.setOutputFileName(QString::fromStdString(dir.Path() + "/m.pdf"));
    TQtPrinter printer(qprinter);
    // The document has to be begun before pages are counted or text is measured here; beginning it
    // opens page 1 without a call to NewPage.
    printer.BeginDoc("m");
    EXPECT_EQ(printer.PageNumber(), 1);
    printer.SetFont("Monospace", 10, true);
    int sample = printer.TextWidth("SampleText");
    // 10 characters of a 10-point font at 1200 dpi are several hundred pixels wide.
    EXPECT_GT(sample, 10 * 10 * qprinter.resolution() / 72 / 4);
    EXPECT_EQ(printer.VerticalDpi(), qprinter.resolution());
    EXPECT_GT(printer.PageHeight(), printer.PageWidth());
    printer.NewPage();
    EXPECT_EQ(printer.PageNumber(), 2);
    printer.EndDoc();
}

} // namespace
