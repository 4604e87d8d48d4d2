#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unistd.h>

#include "gui/BusyWork.h"
#include "gui/FileGrid.h"
#include "gui/IdleHook.h"
#include "platform/FileIo.h"
#include "support/GuiMainFormFixture.h"

namespace {

// A flag one thread waits for and another sets; a wait gives up after 10 s, so that a fault fails
// the test instead of hanging it.
class TGate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(Lock);
        IsOpen = true;
        Changed.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(Lock);
        return Changed.wait_for(lock, std::chrono::seconds(10), [this] { return IsOpen; });
    }

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool IsOpen = false;
};

class BusyWorkTest : public TMainFormFixture {
protected:
    void TearDown() override {
        Pool.SetStartHook({});
        Pool.SetStepHook({});
        TMainFormFixture::TearDown();
    }
    void MakeFiles(int count) {
        for (int i = 0; i < count; ++i)
            Temp.Write("memo/f" + std::to_string(1000 + i) + ".txt", "memo " + std::to_string(i));
    }
    // Runs inside the next work off the GUI thread, once the loop waits for it.
    void WhileBusy(std::function<void()> inside) {
        auto* timer = new QTimer;
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, [timer, inside = std::move(inside)] {
            if (!IsBusy())
                return;
            timer->stop();
            timer->deleteLater();
            inside();
        });
        timer->start();
    }
    void ProcessEvents() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    int FileCountInCaption() const {
        const std::string& caption = Form->Caption();
        const size_t open = caption.rfind("  (");
        return std::stoi(caption.substr(open + 3));
    }
};

// Keys, a close and an activation that come while the folder is read, and the idle loader's turn,
// all wait for the listing: the key then moves over the listed rows, the refresh runs after the
// scan, not inside it, and the window closes last.
TEST_F(BusyWorkTest, WhatComesDuringAScanIsHandledAfterIt) {
    MakeFiles(50);
    StartForm();
    RunIdle();
    ASSERT_EQ(Probe().List().FileCount(), 50);

    TGate released;
    std::atomic<int> jobs{0};
    std::atomic<bool> nested{false};
    Pool.SetStartHook([&](const std::string& name) {
        if (name != "busy")
            return; // a memo read ahead
        if (jobs++ == 0)
            EXPECT_TRUE(released.Wait());
        else if (!nested)
            nested = !released.Wait() || jobs > 2; // one more job, and only after the scan
    });
    // A change while the folder is read, for the refresh after the scan to look at.
    std::atomic<bool> changed{false};
    Pool.SetStepHook([&](int) {
        if (!changed.exchange(true))
            Temp.Write("memo/f1000.txt", "memo 0, longer now");
    });
    const long idleCalls = Probe().Idle()->Calls();
    struct {
        bool Empty = false, Unmoved = false, Open = false;
        int Jobs = 0;
        long IdleCalls = 0;
    } inside;
    WhileBusy([&] {
        // The worker may not have reached its start yet.
        for (int i = 0; i < 10000 && jobs == 0; ++i)
            usleep(1000);
        TFileGrid* grid = Probe().FileGrid();
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, {}));
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyRelease, Qt::Key_End, {}));
        Temp.Write("memo/new.txt", "new"); // before the folder's reading starts: listed by it
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QCoreApplication::postEvent(Form.get(), new QCloseEvent);
        ProcessEvents();
        // Nothing of it ran: the cleared list, no refresh, the window open, no memo read.
        inside = {Probe().List().IsEmpty(), Probe().List().Selected() == 0,
                  Probe().FormState() == TFormState::Running, jobs, Probe().Idle()->Calls()};
        released.Open();
    });
    Probe().Memos().ScheduleMemos(); // the idle loader is due when the scan starts
    Probe().Listing().ScanDirectory();
    EXPECT_TRUE(inside.Empty);
    EXPECT_TRUE(inside.Unmoved);
    EXPECT_TRUE(inside.Open);
    EXPECT_EQ(inside.Jobs, 1);
    EXPECT_EQ(inside.IdleCalls, idleCalls);
    EXPECT_EQ(Probe().List().FileCount(), 51);
    EXPECT_EQ(Probe().List().Selected(), 0);

    ProcessEvents();
    EXPECT_EQ(Probe().List().Selected(), 50);
    EXPECT_EQ(jobs, 2);
    EXPECT_FALSE(nested);
    EXPECT_EQ(Probe().FormState(), TFormState::Closing);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Dialogs.Calls.empty());
}

// The caption counts the files while the scan runs: the worker waits at three counts until the
// caption has shown each of them.
TEST_F(BusyWorkTest, TheCaptionCountsTheFilesWhileTheScanRuns) {
    MakeFiles(400);
    StartForm();
    std::set<int> shown;
    std::mutex lock;
    std::condition_variable changed;
    QObject::connect(Form.get(), &QWidget::windowTitleChanged, [&] {
        std::lock_guard<std::mutex> hold(lock);
        shown.insert(FileCountInCaption());
        changed.notify_all();
    });
    std::atomic<bool> timedOut{false};
    Pool.SetStepHook([&](int count) {
        if (count % 100 != 0 || count == 400)
            return;
        std::unique_lock<std::mutex> hold(lock);
        if (!changed.wait_for(hold, std::chrono::seconds(10),
                              [&] { return shown.count(count) > 0; }))
            timedOut = true;
    });
    Probe().Listing().ScanDirectory();
    EXPECT_FALSE(timedOut);
    const std::set<int> paced{0, 100, 200, 300, 400};
    EXPECT_TRUE(std::includes(shown.begin(), shown.end(), paced.begin(), paced.end()));
    EXPECT_TRUE(Form->Caption().ends_with("  (400 Files)")) << Form->Caption();
}

// The folder vanishes while its listing waits for a worker: the list is empty, the caption says 0
// and no message is shown, as when the folder had gone before. An error the work raises reaches
// its caller.
TEST_F(BusyWorkTest, AFailureInAWorkerEndsAsItDidOnTheGuiThread) {
    MakeFiles(3);
    StartForm();
    ASSERT_EQ(Probe().List().FileCount(), 3);
    Pool.SetStartHook([&](const std::string& name) {
        if (name != "busy")
            return; // a memo read ahead
        for (int i = 0; i < 3; ++i)
            unlink(Memo("f" + std::to_string(1000 + i) + ".txt").c_str());
        EXPECT_EQ(rmdir(Memo("").c_str()), 0);
    });
    Probe().Listing().ScanDirectory();
    EXPECT_TRUE(Probe().List().IsEmpty());
    EXPECT_EQ(FileCountInCaption(), 0);
    EXPECT_TRUE(Dialogs.Calls.empty());

    Pool.SetStartHook({});
    EXPECT_THROW(RunBusy([] { throw std::runtime_error("read error"); }), std::runtime_error);
    EXPECT_FALSE(IsBusy());
}

// Copy, move, rename and delete do their file work on a worker: the window's loop runs while it
// does, and the outcome is as before.
TEST_F(BusyWorkTest, FileCommandsKeepTheWindowAnswering) {
    Temp.MakeDir("other");
    Temp.Write("memo/a.txt", std::string(100000, 'a'));
    Temp.Write("memo/b.txt", "b");
    StartForm();
    struct {
        const char* What;
        std::function<void()> Command;
        std::vector<std::string> Rows;
        const char* Made;
    } cases[] = {
        {"copy",
         [&] {
             Dialogs.Files = {std::string("C:\\other\\copy.txt")};
             Probe().Commands().MMFCopyClick();
         },
         {"a.txt", "b.txt"},
         "other/copy.txt"},
        {"move",
         [&] {
             Dialogs.Files = {std::string("C:\\other\\moved.txt")};
             Probe().Commands().MMFMoveClick();
         },
         {"b.txt"},
         "other/moved.txt"},
        {"rename",
         [&] {
             Dialogs.Inputs = {std::string("c.txt")};
             Probe().Commands().MMFRenameClick();
         },
         {"c.txt"},
         "memo/c.txt"},
        {"delete",
         [&] {
             Dialogs.Confirms = {true};
             Probe().Commands().MMFDeleteClick();
         },
         {""},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Probe().List().Select(0);
        // The work waits until the window's loop has run while it was under way.
        TGate answered;
        std::atomic<int> jobs{0};
        Pool.SetStartHook([&](const std::string& name) {
            if (name != "busy")
                return; // a memo read ahead
            ++jobs;
            EXPECT_TRUE(answered.Wait());
        });
        WhileBusy([&] { answered.Open(); });
        c.Command();
        Pool.SetStartHook({});
        EXPECT_GE(jobs, 1);
        EXPECT_EQ(Names(), c.Rows);
        if (c.Made) {
            EXPECT_EQ(access(Temp.Join(c.Made).c_str(), F_OK), 0);
        }
    }
    EXPECT_TRUE(Dialogs.Of("message").empty());
}

// A copy of a large file shows its progress in a window whose cancel button stops it: the target
// is left byte for byte as it was, no temporary stays beside it, and no message is shown.
TEST_F(BusyWorkTest, ACancelledCopyLeavesTheTargetAsItWas) {
    Temp.MakeDir("other");
    std::string big(64 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 23);
    Temp.Write("memo/big.txt", big);
    const std::string old = "old target\r\n\x82\xa0";
    Temp.Write("other/target.txt", old);
    StartForm();
    ASSERT_EQ(Names(), (std::vector<std::string>{"big.txt"}));
    // The copy waits after its first block until the window's cancel button was clicked.
    TGate clicked;
    Pool.SetStepHook([&](int count) {
        if (count == 1) {
            EXPECT_TRUE(clicked.Wait());
        }
    });
    bool shown = false;
    WhileBusy([&] {
        auto* window = Form->findChild<QProgressDialog*>("copyProgress");
        shown = window != nullptr;
        if (window)
            QTest::mouseClick(window->findChild<QPushButton*>(), Qt::LeftButton);
        clicked.Open();
    });
    Dialogs.Files = {std::string("C:\\other\\target.txt")};
    Probe().Commands().MMFCopyClick();
    EXPECT_TRUE(shown);
    std::string now;
    ASSERT_TRUE(ReadWholeFile(TNativePath(Temp.Join("other/target.txt")), now));
    EXPECT_TRUE(now == old) << "the target changed";
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(Temp.Join("other")))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, (std::vector<std::string>{"target.txt"}));
    EXPECT_TRUE(Dialogs.Of("message").empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"big.txt"}));
}

} // namespace
