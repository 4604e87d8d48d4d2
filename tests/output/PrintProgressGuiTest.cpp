#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QScreen>

#include <string>

#include "filelist/FileList.h"
#include "output/OutputList.h"
#include "output/PrintForm.h"
#include "output/QtPrinter.h"
#include "platform/Cp932.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

// What the progress window shows on a real screen while the rows are produced, without the event
// loop. These tests run on an X server with a window manager (tests/support/run-under-openbox.sh)
// and are skipped elsewhere: the offscreen platform draws what it is asked to draw at any time.

namespace {

// How much of a label's place on the screen differs from the label as it should look.
double Differing(const QImage& screen, QLabel* label) {
    const QImage wanted = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = label->mapTo(label->window(), QPoint(0, 0)) * screen.devicePixelRatio();
    int differing = 0;
    for (int y = 0; y < wanted.height(); ++y)
        for (int x = 0; x < wanted.width(); ++x)
            if (screen.pixel(at.x() + x, at.y() + y) != wanted.pixel(x, y))
                ++differing;
    return differing / double(wanted.width() * wanted.height());
}

// Takes what the screen shows of the window at a moment of the output.
class TScreenedPrintForm : public TPrintForm {
public:
    std::string PageToTake; // the page text at which the screen is taken while printing
    double StatDiffers = 1, PagesDiffers = 1, DirDiffers = 1;
    QString StatTaken, PagesTaken;

    void Started(bool exporting) override {
        TPrintForm::Started(exporting);
        if (exporting)
            Take();
    }
    void SetPages(const std::string& text) override {
        TPrintForm::SetPages(text);
        if (isVisible() && text == PageToTake)
            Take();
    }

private:
    void Take() {
        const QImage screen =
            QGuiApplication::primaryScreen()->grabWindow(winId()).toImage().convertToFormat(
                QImage::Format_RGB32);
        StatDiffers = Differing(screen, PrintStat);
        PagesDiffers = Differing(screen, PrintPages);
        DirDiffers = Differing(screen, PrintDir);
        StatTaken = PrintStat->text();
        PagesTaken = PrintPages->text();
    }
};

class PrintProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server with a window manager";
        for (int i = 0; i < 150; ++i) {
            TFoundFile found;
            found.Name = found.Native = "row" + std::to_string(i) + ".txt";
            List.AppendEntry(found, false);
        }
    }
    TTempDir Dir;
    TFileList List{TestWorkers()};
};

// The status and the page come out on the screen as the pages go, not a black box.
TEST_F(PrintProgressTest, PrintingShowsItsStatusAndThePageAsItGoes) {
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setOutputFileName(QString::fromStdString(Dir.Path() + "/list.pdf"));
    TQtPrinter printer(qprinter);
    TScreenedPrintForm form;
    form.PageToTake = Sjis("ページ : 2");
    TOutputSettings settings;
    settings.FontName = Sjis("ＭＳ 明朝");
    TListSource source{&List, TDosPath("C:\\MEMO\\"), TNativePath(Dir.Path()), true, 64};
    OutputList(source, settings, {}, &printer, &form);
    EXPECT_EQ(form.StatTaken, QString::fromUtf8("一覧印刷中"));
    EXPECT_EQ(form.PagesTaken, QString::fromUtf8("ページ : 2"));
    EXPECT_LT(form.StatDiffers, 0.02);
    EXPECT_LT(form.PagesDiffers, 0.02);
    EXPECT_LT(form.DirDiffers, 0.02);
}

// The export's window the same, while its rows are written.
TEST_F(PrintProgressTest, TheExportShowsItsStatusAndTarget) {
    TScreenedPrintForm form;
    form.ExecModal = [] {};
    TOutputTarget target;
    target.Name = "C:\\OUT\\list.txt";
    target.Native = TNativePath(Dir.Path() + "/list.txt");
    TListSource source{&List, TDosPath("C:\\MEMO\\"), TNativePath(Dir.Path()), true, 64};
    OutputList(source, {}, target, nullptr, &form);
    EXPECT_EQ(form.StatTaken, QString::fromUtf8("一覧出力中"));
    EXPECT_LT(form.StatDiffers, 0.02);
    EXPECT_LT(form.PagesDiffers, 0.02);
    EXPECT_LT(form.DirDiffers, 0.02);
}

} // namespace
