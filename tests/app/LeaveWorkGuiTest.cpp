#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "gui/BusyWork.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "support/GuiMainFormFixture.h"

namespace {

// A scan of a folder behind a slow mount (the slow-mount preload, every call under
// SLOWMOUNT_DIR waiting 0.3 s) is left by choosing the parent folder, by the mask command and
// by the close box: the window shows the new state before the scan could have ended, and ends as
// it would have had the scan ended first.
class LeaveWorkTest : public TMainFormFixture {
protected:
    void SetUp() override {
        const char* slow = std::getenv("SLOWMOUNT_DIR");
        if (!slow || !std::getenv("LD_PRELOAD"))
            GTEST_SKIP() << "runs under the slow-mount preload (ctest -R LeaveWorkTest)";
        Slow = slow;
        Root = Slow.substr(0, Slow.rfind("/memo/slow"));
        ASSERT_EQ(Root + "/memo/slow", Slow);
        TMainFormFixture::SetUp();
        // Made and removed without the preload, which would slow every call in the folder.
        std::string make = "rm -rf '" + Root + "' && mkdir -p '" + Root + "/app' '" + Slow + "'";
        for (const char* file : {"memo/a.txt", "memo/b.txt", "memo/slow/s1.txt", "memo/slow/s2.txt",
                                 "memo/slow/s3.htm"})
            make += " && printf x > '" + Root + "/" + file + "'";
        Shell(make);
        SetDriveTable({{'C', Root, dtFixed}});
        ASSERT_TRUE(SetCurrentDir(TDosPath("C:\\memo")));
    }
    void TearDown() override {
        TMainFormFixture::TearDown();
        if (!Root.empty())
            Shell("rm -rf '" + Root + "'");
    }
    static void Shell(const std::string& command) {
        const std::string line = "env -u LD_PRELOAD sh -c \"" + command + "\"";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }

    // Enters the slow folder from the folder list; once the window waits for its scan, leave
    // runs (when given). Returns the milliseconds from the start of that wait to the moment
    // shown() held, or -1.
    qint64 EnterSlowFolder(const std::function<void()>& leave, const std::function<bool()>& shown) {
        TDirListBox* dirs = Probe().DirList();
        dirs->setFocus();
        int row = -1;
        for (int i = 0; i < dirs->count(); ++i)
            if (dirs->item(i)->text() == "slow")
                row = i;
        EXPECT_GE(row, 0);
        dirs->setCurrentRow(row);
        QElapsedTimer& sinceBusy = SinceBusy;
        sinceBusy.invalidate();
        auto* timer = new QTimer;
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, [timer, &leave, &sinceBusy] {
            if (!IsBusy())
                return;
            timer->stop();
            timer->deleteLater();
            sinceBusy.start();
            if (leave)
                leave();
        });
        timer->start();
        QCoreApplication::postEvent(dirs, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, {}));
        QCoreApplication::postEvent(dirs, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, {}));
        WaitFor([&] { return sinceBusy.isValid() && shown(); });
        return sinceBusy.isValid() && shown() ? sinceBusy.elapsed() : -1;
    }

    // Each window starts in C:\\memo, whatever folder the one before left current.
    void StartInMemo() {
        ASSERT_TRUE(SetCurrentDir(TDosPath("C:\\memo")));
        StartForm();
    }

    void WaitFor(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000 && !done())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Lets everything due come in: the listings, the memos.
    void Settle() {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000 && !Probe().Settled())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        RunIdle();
    }

    std::string Ini() const {
        std::string text;
        ReadWholeFile(TNativePath(Root + "/app/vellitor.INI"), text);
        return text;
    }

    struct TEnd {
        std::string Dir;
        std::vector<std::string> Names;
        std::string Ini;
        bool operator==(const TEnd&) const = default;
    };
    TEnd Closed() {
        if (Form->isVisible())
            CloseForm();
        TEnd end{Probe().CurDir().Dos.Str(), Names(), Ini()};
        Form.reset();
        return end;
    }

    std::string Slow, Root;
    QElapsedTimer SinceBusy; // from the start of the slow folder's scan
};

bool InParent(const TMainFormProbe& probe) {
    return probe.CurDir().Dos.Str() == "C:\\memo\\" && probe.List().FileCount() == 2;
}

TEST_F(LeaveWorkTest, ChoosingTheParentFolderLeavesTheScan) {
    auto parent = [&] {
        TDirListBox* dirs = Probe().DirList();
        QCoreApplication::postEvent(dirs, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, {}));
        QCoreApplication::postEvent(dirs, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Up, {}));
        QCoreApplication::postEvent(dirs, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, {}));
        QCoreApplication::postEvent(dirs, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, {}));
    };
    // First as if the scan had ended before the keys.
    StartInMemo();
    const qint64 scan = EnterSlowFolder({}, [&] { return Probe().List().FileCount() == 3; });
    ASSERT_EQ(Names(), (std::vector<std::string>{"s1.txt", "s2.txt", "s3.htm"}));
    parent();
    WaitFor([&] { return InParent(Probe()); });
    Settle();
    ASSERT_TRUE(InParent(Probe()));
    const TEnd expected = Closed();

    StartInMemo();
    const qint64 ms = EnterSlowFolder(parent, [&] { return InParent(Probe()); });
    ASSERT_GE(ms, 0) << "the parent folder never showed";
    RecordProperty("left_ms", static_cast<int>(ms));
    RecordProperty("scan_ms", static_cast<int>(scan));
    EXPECT_LT(ms, scan) << "the window waited for the scan it left";
    Settle();
    EXPECT_EQ(Closed(), expected);
}

TEST_F(LeaveWorkTest, TheMaskCommandLeavesTheScan) {
    StartInMemo();
    const qint64 scan = EnterSlowFolder({}, [&] { return Probe().List().FileCount() == 3; });
    Dialogs.Inputs = {std::string("*.txt")};
    Probe().MMVMask()->trigger();
    Settle();
    ASSERT_EQ(Names(), (std::vector<std::string>{"s1.txt", "s2.txt"}));
    const TEnd expected = Closed();

    StartInMemo();
    Dialogs.Calls.clear();
    Dialogs.Inputs = {std::string("*.txt")};
    // Taken as the box opens: what the answer starts runs before the window's loop looks again.
    qint64 ms = -1;
    Dialogs.WhileOpen = [&] { ms = SinceBusy.elapsed(); };
    EnterSlowFolder([&] { Probe().MMVMask()->trigger(); },
                    [&] { return !Dialogs.Of("input").empty(); });
    ASSERT_GE(ms, 0) << "the mask box never opened";
    RecordProperty("left_ms", static_cast<int>(ms));
    RecordProperty("scan_ms", static_cast<int>(scan));
    EXPECT_LT(ms, scan) << "the mask box waited for the scan it left";
    Settle();
    EXPECT_EQ(Closed(), expected);
}

TEST_F(LeaveWorkTest, TheCloseBoxLeavesTheScan) {
    StartInMemo();
    const qint64 scan = EnterSlowFolder({}, [&] { return Probe().List().FileCount() == 3; });
    const TEnd expected = Closed();

    StartInMemo();
    // The window system's close, as the close box asks for it.
    const qint64 ms =
        EnterSlowFolder([&] { QCoreApplication::postEvent(Form->windowHandle(), new QCloseEvent); },
                        [&] { return !Form->isVisible(); });
    ASSERT_GE(ms, 0) << "the window never closed";
    RecordProperty("left_ms", static_cast<int>(ms));
    RecordProperty("scan_ms", static_cast<int>(scan));
    EXPECT_LT(ms, scan) << "the close waited for the scan it left";
    EXPECT_EQ(Probe().FormState(), TFormState::Closing);
    const TEnd left{Probe().CurDir().Dos.Str(), {}, Ini()};
    EXPECT_EQ(left.Dir, expected.Dir);
    EXPECT_EQ(left.Ini, expected.Ini);
}

// A search in the slow folder (every file read waits) is left as its scan is: by the parent
// folder, by the find command (which ends the filter) and by the close box.
class LeaveSearchTest : public LeaveWorkTest {
protected:
    // Filters the slow folder for a text no file holds; once the window waits for the search,
    // leave runs (when given). Returns the milliseconds from the start of that wait to the moment
    // shown() held, or -1; scan, when given, gets those of the folder's scan before.
    qint64 SearchSlowFolder(const std::function<void()>& leave, const std::function<bool()>& shown,
                            qint64* scan = nullptr) {
        const qint64 scanned = EnterSlowFolder({}, [&] { return Probe().List().FileCount() == 3; });
        if (scan)
            *scan = scanned;
        Settle();
        QElapsedTimer sinceBusy;
        QTimer timer; // stopped with this call, whatever happened
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&timer, &leave, &sinceBusy] {
            if (!IsBusy())
                return;
            timer.stop();
            sinceBusy.start();
            if (leave)
                leave();
        });
        timer.start();
        Dialogs.Inputs = {std::string("nowhere")};
        Form->findChild<QAction*>("MMVFind")->trigger();
        WaitFor([&] { return sinceBusy.isValid() && shown(); });
        return sinceBusy.isValid() && shown() ? sinceBusy.elapsed() : -1;
    }
    bool Searched() const { return !IsBusy() && Probe().List().FileCount() == 0; }
};

TEST_F(LeaveSearchTest, TheParentFolderLeavesTheSearch) {
    auto parent = [&] {
        TDirListBox* dirs = Probe().DirList();
        QCoreApplication::postEvent(dirs, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, {}));
        QCoreApplication::postEvent(dirs, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Up, {}));
        QCoreApplication::postEvent(dirs, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, {}));
        QCoreApplication::postEvent(dirs, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, {}));
    };
    StartInMemo();
    const qint64 search = SearchSlowFolder({}, [&] { return Searched(); });
    ASSERT_GE(search, 0);
    parent();
    WaitFor([&] { return Probe().CurDir().Dos.Str() == "C:\\memo\\" && !IsBusy(); });
    Settle();
    // The filter holds in the parent folder, where no file holds the text either.
    ASSERT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\");
    ASSERT_EQ(Probe().List().FileCount(), 0);
    const TEnd expected = Closed();

    StartInMemo();
    const qint64 ms = SearchSlowFolder(
        parent, [&] { return Probe().CurDir().Dos.Str() == "C:\\memo\\" && Searched(); });
    ASSERT_GE(ms, 0) << "the parent folder never showed";
    RecordProperty("left_ms", static_cast<int>(ms));
    RecordProperty("search_ms", static_cast<int>(search));
    EXPECT_LT(ms, search) << "the window waited for the search it left";
    Settle();
    EXPECT_EQ(Closed(), expected);
}

TEST_F(LeaveSearchTest, TheFindCommandLeavesTheSearchAndEndsTheFilter) {
    StartInMemo();
    const qint64 search = SearchSlowFolder({}, [&] { return Searched(); });
    ASSERT_GE(search, 0);
    Closed();

    StartInMemo();
    auto* find = Form->findChild<QAction*>("MMVFind");
    qint64 scan = -1;
    const qint64 ms = SearchSlowFolder([&] { find->trigger(); },
                                       [&] { return Probe().List().FileCount() == 3; }, &scan);
    ASSERT_GE(ms, 0) << "the folder's files never came back";
    RecordProperty("left_ms", static_cast<int>(ms));
    RecordProperty("search_ms", static_cast<int>(search));
    RecordProperty("scan_ms", static_cast<int>(scan));
    // Ending the filter lists the folder again, a scan as long as the one before; a command that
    // waited for the search would take the search on top.
    EXPECT_LT(ms, scan + search / 2) << "the command waited for the search it left";
    Settle();
    EXPECT_FALSE(find->isChecked());
    EXPECT_EQ(Names(), (std::vector<std::string>{"s1.txt", "s2.txt", "s3.htm"}));
}

TEST_F(LeaveSearchTest, TheCloseBoxLeavesTheSearch) {
    StartInMemo();
    const qint64 search = SearchSlowFolder({}, [&] { return Searched(); });
    ASSERT_GE(search, 0);
    const TEnd expected = Closed();

    StartInMemo();
    const qint64 ms = SearchSlowFolder(
        [&] { QCoreApplication::postEvent(Form->windowHandle(), new QCloseEvent); },
        [&] { return !Form->isVisible(); });
    ASSERT_GE(ms, 0) << "the window never closed";
    RecordProperty("left_ms", static_cast<int>(ms));
    RecordProperty("search_ms", static_cast<int>(search));
    EXPECT_LT(ms, search) << "the close waited for the search it left";
    EXPECT_EQ(Probe().FormState(), TFormState::Closing);
    EXPECT_EQ(Ini(), expected.Ini);
}

} // namespace
