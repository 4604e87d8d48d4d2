#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "gui/DirListBox.h"
#include "gui/FileGrid.h"
#include "gui/IdleHook.h"
#include "gui/QtDialogs.h"
#include "memo/MemoPrefetch.h"
#include "platform/Cp932.h"
#include "support/FileOpens.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiMenuAction.h"
#include "support/GuiWait.h"

namespace {

class MemoLoaderTest : public TMainFormFixture {
protected:
    // The zero-padded number makes name order equal number order for up to 1000 files, so row i
    // holds file i. The two lines appear in the memo joined by one space.
    void MakeFiles(int count) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "memo/f%03d.txt", i);
            Temp.Write(name, "text " + std::to_string(i) + "\r\nnext line");
        }
    }
    // Column 2 is the memo. A memo of one space, as an unreadable file gets, counts as filled too.
    int FilledRows() const {
        int filled = 0;
        for (int i = 0; i < Probe().List().RowCount(); ++i)
            filled += !Probe().List().Cell(2, i).empty();
        return filled;
    }
    // Keeps handling events for the whole time, so that work scheduled by mistake gets a chance to
    // run and be noticed.
    void ProcessFor(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST_F(MemoLoaderTest, OnlyTheVisibleRowsAreReadAndTheLoaderUnhooksItself) {
    MakeFiles(100);
    StartForm();
    // The division gives the row reached at the bottom edge, which may be only partly in view.
    // With a height of 203 and rows of 20, it is row 10, so rows 0 to 10 make last + 1 = 11 reads.
    int last = Probe().List().TopRow() +
               (Probe().FileGrid()->height() - 3) / Probe().FileGrid()->DefaultRowHeight();
    RunIdle();
    EXPECT_FALSE(Probe().Idle()->IsSet());
    EXPECT_EQ(Probe().Memos().MemoRow(), last + 1);
    EXPECT_EQ(Probe().Memos().MemoReads(), last + 1);
    EXPECT_EQ(FilledRows(), last + 1);
    EXPECT_EQ(Probe().List().Cell(2, 0), "text 0 next line");
    EXPECT_TRUE(Probe().List().Cell(2, last + 1).empty());

    // Idle now: nothing more is called or read.
    long calls = Probe().Idle()->Calls();
    ProcessFor(200);
    EXPECT_EQ(Probe().Idle()->Calls(), calls);

    // Scrolling down reads the new rows only; scrolling back reads nothing.
    long reads = Probe().Memos().MemoReads();
    // The expected count needs the first view to end before row 40 and the list to reach row 40 +
    // last; otherwise fewer rows would be new.
    Probe().FileGrid()->verticalScrollBar()->setValue(40);
    EXPECT_EQ(Probe().List().TopRow(), 40);
    RunIdle();
    EXPECT_EQ(Probe().Memos().MemoReads() - reads, last + 1);
    EXPECT_EQ(Probe().List().Cell(2, 40), "text 40 next line");
    reads = Probe().Memos().MemoReads();
    Probe().FileGrid()->verticalScrollBar()->setValue(0);
    RunIdle();
    EXPECT_EQ(Probe().Memos().MemoReads(), reads);
}

TEST_F(MemoLoaderTest, RangeReachingPastTheLastRowEndsAtTheRange) {
    MakeFiles(3);
    StartForm();
    RunIdle();
    EXPECT_EQ(FilledRows(), 3);
    EXPECT_FALSE(Probe().Idle()->IsSet());
}

TEST_F(MemoLoaderTest, EmptyListSchedulesNothing) {
    StartForm();
    RunIdle();
    // The marker 7 shows that scheduling on an empty list leaves the loader's position alone.
    Probe().SetMemoRow(7);
    Probe().Memos().ScheduleMemos();
    EXPECT_FALSE(Probe().Idle()->IsSet());
    EXPECT_EQ(Probe().Memos().MemoRow(), 7);
}

TEST_F(MemoLoaderTest, LengthCommand) {
    Temp.Write("memo/a.txt", std::string(100, 'x'));
    StartForm();
    RunIdle();
    EXPECT_EQ(Probe().List().Cell(2, 0).size(), 64u);
    struct {
        const char* Answer;
        int Length;
    } cases[] = {{"10", 32}, {"1000", 255}, {" $40", 64}, {"-5", 32}};
    for (auto& c : cases) {
        Dialogs.Inputs = {std::string(c.Answer)};
        TriggerAction(*Form, "MMCLength");
        EXPECT_EQ(Probe().Memos().MemoLength(), c.Length) << c.Answer;
        RunIdle();
        EXPECT_EQ(Probe().List().Cell(2, 0).size(), static_cast<size_t>(std::min(c.Length, 100)))
            << c.Answer;
    }
    auto inputs = Dialogs.Of("input");
    EXPECT_EQ(Cp932ToUtf8(inputs[0].Caption), "コメント表示長");
    EXPECT_EQ(Cp932ToUtf8(inputs[0].Prompt), "カラム数：");
    EXPECT_EQ(inputs[0].Text, "64");

    long reads = Probe().Memos().MemoReads(); // the current value, or Cancel, reloads nothing
    Dialogs.Inputs = {std::string("32"), std::nullopt};
    TriggerAction(*Form, "MMCLength");
    TriggerAction(*Form, "MMCLength");
    RunIdle();
    EXPECT_EQ(Probe().Memos().MemoReads(), reads);
}

// Through the real input box: digits typed full-width by the input method are the digits they are.
TEST_F(MemoLoaderTest, TheLengthBoxTakesTheInputMethodsFullWidthDigits) {
    Temp.Write("memo/a.txt", std::string(100, 'x'));
    TQtDialogs real;
    Form = std::make_unique<TMainForm>(TMainFormEnv{&real, TDosPath("C:\\app\\vellitor.exe")});
    Form->Start();
    real.SetOwner(Form.get());
    Form->show();
    const struct {
        const char* Typed;
        int Length;
        const char* Error = "";
    } cases[] = {{"４８", 48},    {"１２０", 120}, {"－５", 32},
                 {"３００", 255}, {" ６4", 64},    {"６４ａ", 64, "'６４ａ' は整数ではありません"}};
    for (const auto& c : cases) {
        std::string error;
        bool typed = false;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                error = box->text().toStdString();
                box->accept();
                return;
            }
            auto* edit = modal->findChild<QLineEdit*>();
            if (typed || !edit)
                return;
            typed = true;
            QTest::keyClick(edit, Qt::Key_Backspace); // the value shown, selected
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUtf8(c.Typed));
            QApplication::sendEvent(edit, &commit);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        answer.start();
        Probe().MMCLength()->trigger();
        EXPECT_TRUE(typed) << c.Typed;
        EXPECT_EQ(error, c.Error) << c.Typed;
        EXPECT_EQ(Probe().Memos().MemoLength(), c.Length) << c.Typed;
    }
    Form.reset();
}

TEST_F(MemoLoaderTest, LogicalDisplayReloadsOnlyHtmlMemos) {
    Temp.Write("memo/a.html", "<b>bold</b> text");
    Temp.Write("memo/b.HTM", "<i>x</i>");
    Temp.Write("memo/c.txt", "<b>plain</b>");
    StartForm();
    RunIdle();
    EXPECT_EQ(Probe().List().Cell(2, 0), "bold text");
    EXPECT_EQ(Probe().List().Cell(2, 1), "x");
    EXPECT_EQ(Probe().List().Cell(2, 2), "<b>plain</b>");
    long reads = Probe().Memos().MemoReads();
    TriggerAction(*Form, "MMVLogical");
    EXPECT_FALSE(Probe().MMVLogical()->isChecked());
    RunIdle();
    EXPECT_EQ(Probe().Memos().MemoReads() - reads, 2);
    EXPECT_EQ(Probe().List().Cell(2, 0), "<b>bold</b> text");
    EXPECT_EQ(Probe().List().Cell(2, 1), "<i>x</i>");
}

TEST_F(MemoLoaderTest, UnopenableFileGetsASpaceAndIsNotReadAgain) {
    Temp.Write("memo/a.txt", "text");
    // The form must list the file while it is still a regular one, and the swap must come before
    // the idle run that reads it.
    StartForm();
    // Replaced by a FIFO behind the list's back: it exists but can't be read as a memo.
    ASSERT_EQ(::unlink(Memo("a.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo(Memo("a.txt").c_str(), 0600), 0);
    RunIdle();
    EXPECT_EQ(Probe().List().Cell(2, 0), " ");
    long reads = Probe().Memos().MemoReads();
    Probe().Memos().ScheduleMemos();
    RunIdle();
    EXPECT_EQ(Probe().Memos().MemoReads(), reads);
}

// A file that takes long to read holds up neither the window nor the rows before it: the loader
// goes on without waiting for it, fills it once it is read, and reads no file twice.
TEST_F(MemoLoaderTest, ASlowReadHoldsUpNeitherTheWindowNorTheRowsBefore) {
    MakeFiles(5);
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    Pool.SetStartHook([&](const std::string& native) {
        if (native != "f001.txt")
            return;
        std::unique_lock<std::mutex> hold(lock);
        changed.wait_for(hold, std::chrono::seconds(10), [&] { return released; });
    });
    StartForm();
    QElapsedTimer t;
    t.start();
    while (Probe().List().Cell(2, 0).empty() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ProcessFor(100);
    EXPECT_EQ(Probe().List().Cell(2, 0), "text 0 next line");
    EXPECT_EQ(FilledRows(), 1); // one per idle call, in row order
    EXPECT_TRUE(Probe().Idle()->IsSet());
    {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
    }
    changed.notify_all();
    RunIdle();
    Pool.SetStartHook({});
    EXPECT_EQ(FilledRows(), 5);
    EXPECT_EQ(Probe().List().Cell(2, 1), "text 1 next line");
    EXPECT_EQ(Probe().Memos().MemoReads(), 5);
}

// What the grid shows in a row's memo column.
QString ShownMemo(const TMainFormProbe& probe, int row) {
    const QAbstractItemModel* model = probe.FileGrid()->model();
    return model->data(model->index(row, 2)).toString();
}

// A UTF-8 memo shows as written, brought into view by the keys; the cell keeps its CP932 form,
// which is what the export and the print carry.
TEST_F(MemoLoaderTest, AUtf8MemoShowsAsWritten) {
    MakeFiles(60);
    Temp.Write("memo/z.txt", "한글 😀 10〜20 ¥5 です\r\n");
    StartForm();
    RunIdle();
    Probe().FileGrid()->setFocus();
    QTest::keyClick(Probe().FileGrid(), Qt::Key_End, Qt::ControlModifier);
    const int last = Probe().List().RowCount() - 1;
    ASSERT_EQ(Probe().List().Cell(0, last), "z.txt");
    ASSERT_EQ(Probe().List().Selected(), last);
    RunIdle();
    EXPECT_EQ(ShownMemo(Probe(), last), QString::fromUtf8("한글 😀 10〜20 ¥5 です "));
    const std::string dot = "\x81\x45";
    EXPECT_EQ(Probe().List().Cell(2, last), dot + dot + " " + dot +
                                                " 10\x81\x60"
                                                "20 " +
                                                dot + "5 \x82\xC5\x82\xB7 ");
    // A memo that CP932 holds shows as before.
    EXPECT_EQ(ShownMemo(Probe(), 0), QString::fromUtf8("text 0 next line"));
}

// A file whose size is 0 is not opened for its memo, on any pass.
TEST_F(MemoLoaderTest, AnEmptyFileIsNotOpened) {
    Temp.Write("memo/a.txt", "text");
    Temp.Write("memo/b.txt", "");
    TFileOpens opens(Temp.Path() + "/memo");
    ASSERT_TRUE(opens.Watched);
    StartForm();
    RunIdle();
    EXPECT_EQ(Probe().List().Cell(2, 0), "text");
    EXPECT_EQ(Probe().List().Cell(2, 1), "");
    Probe().Memos().ScheduleMemos();
    RunIdle();
    Probe().Memos().LoadMemo(1);
    EXPECT_EQ(Probe().List().Cell(2, 1), "");
    using TOpens = std::map<std::string, int>;
    EXPECT_EQ(opens.Take(), (TOpens{{"a.txt", 1}}));
    Probe().Memos().ClearMemos();
    Probe().Memos().ScheduleMemos();
    RunIdle();
    EXPECT_EQ(opens.Take(), (TOpens{{"a.txt", 1}}));
}

// A read started for one folder's listing fills no row of the next, though a file there has the
// same name, size and time: the first folder's read ends while the second's is under way.
TEST_F(MemoLoaderTest, AReadForOneListingFillsNoRowOfAnother) {
    Temp.Write("memo/a.txt", "from A");
    Temp.MakeDir("memo/sub");
    Temp.Write("memo/sub/a.txt", "from B");
    Temp.SetMTime("memo/a.txt", 1700000000);
    Temp.SetMTime("memo/sub/a.txt", 1700000000);
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;  // reads begun
    int released = 0; // reads let go
    Pool.SetStartHook([&](const std::string& name) {
        if (name == "busy")
            return; // the folders' listing
        std::unique_lock<std::mutex> hold(lock);
        const int mine = ++started;
        changed.notify_all();
        changed.wait_for(hold, std::chrono::seconds(10), [&] { return released >= mine; });
    });
    struct TUnhook {
        TTaskPool& Of;
        ~TUnhook() { Of.SetStartHook({}); }
    } unhook{Pool};
    auto release = [&](int reads) {
        std::lock_guard<std::mutex> hold(lock);
        released = reads;
        changed.notify_all();
    };
    auto startedReads = [&] {
        std::lock_guard<std::mutex> hold(lock);
        return started;
    };
    StartForm();
    ASSERT_TRUE(WaitUntil([&] { return startedReads() == 1; }));
    // To the subfolder, with the keys, while the first a.txt is being read.
    Probe().DirList()->setFocus();
    Probe().DirList()->setCurrentRow(1); // "memo"
    QTest::keyClick(Probe().DirList(), Qt::Key_Down);
    QTest::keyClick(Probe().DirList(), Qt::Key_Return);
    ASSERT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\sub\\");
    ASSERT_TRUE(WaitUntil([&] { return startedReads() == 2; }));
    release(1);
    ASSERT_TRUE(WaitUntil([&] { return Probe().Memos().MemoReads() == 1; }));
    ProcessFor(50);
    release(2);
    RunIdle();
    EXPECT_EQ(Probe().List().Cell(2, 0), "from B");
    EXPECT_EQ(ShownMemo(Probe(), 0), QString("from B"));
}

} // namespace
