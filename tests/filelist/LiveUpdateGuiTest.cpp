#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gui/FileGrid.h"
#include "platform/Cp932.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiMenuAction.h"
#include "support/GuiWait.h"
#include "support/TestWorkers.h"

namespace {

// Long enough for a loaded machine; an update comes well within a second.
constexpr int LongMs = 20000;

// The grid's model checked by Qt's tester through every update; its failures come as warnings.
class TModelChecks {
public:
    explicit TModelChecks(QAbstractItemModel* model)
        : Tester(model, QAbstractItemModelTester::FailureReportingMode::Warning) {
        Failures().clear();
        Previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg && text.startsWith(QLatin1String("FAIL!")))
                    Failures().push_back(text.toStdString());
            });
    }
    ~TModelChecks() { qInstallMessageHandler(Previous); }
    static std::vector<std::string>& Failures() {
        static std::vector<std::string> failures;
        return failures;
    }

private:
    QAbstractItemModelTester Tester;
    QtMessageHandler Previous;
};

class LiveUpdateTest : public TMainFormFixture {
protected:
    // Forty files m00.txt .. m78.txt (even numbers), more than the window shows.
    void StartWithFiles() {
        for (int i = 0; i < 80; i += 2)
            Temp.Write(Name(i), "memo " + std::to_string(i));
        StartForm();
        Checks = std::make_unique<TModelChecks>(Probe().FileGrid()->model());
        RunIdle();
        // Another window of the program is active: the window is shown, not active.
        Other = std::make_unique<QWidget>();
        Other->resize(100, 100);
        Other->show();
        Other->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == Other.get(); }));
    }
    void TearDown() override {
        Checks.reset();
        Other.reset();
        TMainFormFixture::TearDown();
    }

    static std::string Name(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%02d.txt", i);
        return std::string("memo/") + name;
    }
    std::string FileAt(int row) const { return Probe().List().Cell(0, row); }
    std::string Current() const { return FileAt(Probe().List().Selected()); }
    std::string FirstVisible() const { return FileAt(Probe().List().TopRow()); }
    long Updates() const { return Probe().Live().Updates(); }
    // Waits for the watch's report to reach the window and for the update it brings.
    bool Updated(long before) const {
        return WaitUntil([&] { return Updates() > before && !Probe().Live().Pending(); }, LongMs);
    }
    // The folder's files as a listing sorts them.
    std::vector<std::string> Listed() const {
        TFileList fresh(TestWorkers());
        fresh.ScanDirectory(TNativePath(Temp.Path() + "/memo"), "*.*", false, false);
        std::vector<std::string> names;
        for (int i = 0; i < fresh.RowCount(); ++i)
            names.push_back(fresh.Cell(0, i));
        return names;
    }

    std::unique_ptr<QWidget> Other;
    std::unique_ptr<TModelChecks> Checks;
};

TEST_F(LiveUpdateTest, TheCurrentAndTheFirstVisibleFileStayWhileOthersChange) {
    struct TCase {
        const char* What;
        std::function<void(const TTempDir&)> Change;
    };
    const TCase cases[] = {
        {"a file created above", [](const TTempDir& t) { t.Write("memo/a.txt", "new"); }},
        {"files created above and below",
         [](const TTempDir& t) {
             t.Write("memo/m01.txt", "new");
             t.Write("memo/m29.txt", "new");
         }},
        {"a file gone above",
         [](const TTempDir& t) { ASSERT_EQ(::unlink(t.Join("memo/m02.txt").c_str()), 0); }},
        {"a file renamed from above to below",
         [](const TTempDir& t) {
             ASSERT_EQ(::rename(t.Join("memo/m04.txt").c_str(), t.Join("memo/z.txt").c_str()), 0);
         }},
    };
    StartWithFiles();
    TFileList& list = Probe().List();
    ASSERT_GT(list.RowCount(), list.VisibleRows() + 12);
    list.SetTopRow(10);
    list.Select(14);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string current = Current(), first = FirstVisible();
        const long before = Updates();
        c.Change(Temp);
        ASSERT_TRUE(Updated(before));
        EXPECT_EQ(Names(), Listed());
        EXPECT_EQ(Current(), current);
        EXPECT_EQ(FirstVisible(), first);
        EXPECT_EQ(Form->Caption().substr(Form->Caption().rfind('(')),
                  "(" + std::to_string(list.FileCount()) + " Files)");
    }
    EXPECT_TRUE(TModelChecks::Failures().empty()) << TModelChecks::Failures().front();
}

// A list this large has its rows merged on a worker: the same rows as a listing, the current and
// the first visible file kept.
TEST_F(LiveUpdateTest, ALargeListIsMergedOnAWorkerAsASmallOne) {
    for (int i = 0; i < TLiveUpdate::LargeList; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "memo/n%06d.txt", i * 2);
        ASSERT_TRUE(Temp.Write(name, ""));
    }
    StartWithFiles();
    TFileList& list = Probe().List();
    list.SetTopRow(1000);
    list.Select(1003);
    const std::string current = Current(), first = FirstVisible();
    const long before = Updates();
    ASSERT_TRUE(Temp.Write("memo/n000001.txt", "new") && Temp.Write("memo/n099999.txt", "new"));
    ASSERT_EQ(::unlink(Temp.Join("memo/n000010.txt").c_str()), 0);
    ASSERT_TRUE(Updated(before));
    EXPECT_EQ(Names(), Listed());
    EXPECT_EQ(Current(), current);
    EXPECT_EQ(FirstVisible(), first);
    EXPECT_TRUE(TModelChecks::Failures().empty()) << TModelChecks::Failures().front();
}

TEST_F(LiveUpdateTest, TheCurrentFileRenamedOrGoneLeavesTheNextOneCurrent) {
    StartWithFiles();
    Probe().List().Select(3); // m06.txt
    long before = Updates();
    ASSERT_EQ(::rename(Memo("m06.txt").c_str(), Memo("m77.txt").c_str()), 0);
    ASSERT_TRUE(Updated(before));
    EXPECT_EQ(Names(), Listed());
    EXPECT_EQ(Current(), "m08.txt");
    EXPECT_EQ(FileAt(Probe().List().RowCount() - 2), "m77.txt");

    before = Updates();
    ASSERT_EQ(::unlink(Memo("m08.txt").c_str()), 0);
    ASSERT_TRUE(Updated(before));
    EXPECT_EQ(Current(), "m10.txt");
    EXPECT_TRUE(TModelChecks::Failures().empty()) << TModelChecks::Failures().front();
}

// The new-file command makes current the row where its file will be; the editor's save lists it
// there and it is current, as after a return to the window.
TEST_F(LiveUpdateTest, AFileChosenBeforeItExistedBecomesCurrentWhenSaved) {
    StartWithFiles();
    Probe().Listing().SelectNameRow("m05.txt");
    ASSERT_EQ(Current(), "m06.txt");
    const long before = Updates();
    Temp.Write("memo/m05.txt", "written in the editor");
    ASSERT_TRUE(Updated(before));
    EXPECT_EQ(Current(), "m05.txt");
}

// A save within the info text's two seconds that keeps the size shows the new memo too.
TEST_F(LiveUpdateTest, ASavedMemoIsReadAgain) {
    StartWithFiles();
    const int row = 5; // m10.txt
    ASSERT_EQ(Probe().List().Cell(2, row), "memo 10");
    for (const char* text : {"memo XX", "a longer memo than before"}) {
        SCOPED_TRACE(text);
        struct stat was;
        ASSERT_EQ(::stat(Memo("m10.txt").c_str(), &was), 0);
        const long before = Updates();
        Temp.Write("memo/m10.txt", text);
        const timespec times[2] = {was.st_atim, was.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, Memo("m10.txt").c_str(), times, 0), 0);
        ASSERT_TRUE(Updated(before));
        ASSERT_TRUE(WaitUntil([&] { return Probe().List().Cell(2, row) == text; }, LongMs))
            << Probe().List().Cell(2, row);
        EXPECT_EQ(Probe().List().Cell(2, row - 1), "memo 8"); // the others stay
    }
}

// While a box is open the list holds still; the change comes once it closes.
TEST_F(LiveUpdateTest, NothingChangesWhileABoxIsOpen) {
    StartWithFiles();
    QMessageBox box(QMessageBox::NoIcon, "box", "open", QMessageBox::Ok, Form.get());
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    const long before = Updates();
    const std::vector<std::string> shown = Names();
    Temp.Write("memo/a.txt", "new");
    ASSERT_TRUE(WaitUntil([&] { return Probe().Live().Pending(); }, LongMs));
    WaitUntil([] { return false; }, 1500);
    EXPECT_EQ(Updates(), before);
    EXPECT_EQ(Names(), shown);
    box.hide();
    ASSERT_TRUE(Updated(before));
    EXPECT_EQ(Names(), Listed());
}

// With find in memos on, a file shows only while it holds the text.
TEST_F(LiveUpdateTest, WithAFilterOnAFileShowsWhileItHoldsTheText) {
    StartWithFiles();
    Dialogs.Inputs = {Sjis("memo 1")};
    TriggerAction(*Form, "MMVFind");
    ASSERT_EQ(Names(),
              (std::vector<std::string>{"m10.txt", "m12.txt", "m14.txt", "m16.txt", "m18.txt"}));
    const long before = Updates();
    Temp.Write("memo/a.txt", "memo 1 new");
    Temp.Write("memo/b.txt", "another text");
    Temp.Write("memo/m10.txt", "written over");
    Temp.Write("memo/m20.txt", "memo 1 now");
    ASSERT_TRUE(Updated(before));
    const std::vector<std::string> holding = {"a.txt",   "m12.txt", "m14.txt",
                                              "m16.txt", "m18.txt", "m20.txt"};
    EXPECT_TRUE(WaitUntil([&] { return Names() == holding; }, LongMs))
        << testing::PrintToString(Names());
}

// A file the report can't tell about (a second name of a listed file) is left to the refresh on
// activation, which reads the folder whole.
TEST_F(LiveUpdateTest, WhatTheReportCantTellIsLeftToTheActivation) {
    StartWithFiles();
    const std::vector<std::string> shown = Names();
    ASSERT_EQ(::link(Memo("m10.txt").c_str(), Memo("a.txt").c_str()), 0);
    ASSERT_TRUE(WaitUntil([&] { return Probe().Live().Pending(); }, LongMs));
    ASSERT_TRUE(WaitUntil([&] { return !Probe().Live().Pending(); }, LongMs));
    EXPECT_EQ(Names(), shown);
    Form->AppActivate();
    EXPECT_EQ(Names(), Listed());
    EXPECT_TRUE(Probe().List().SharedFiles());
}

} // namespace
