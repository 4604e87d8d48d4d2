#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "gui/GuiTasks.h"

namespace {

// Runs the GUI thread's loop until done, for at most 10 s.
bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Tasks held on their workers: one whose owner goes, and one superseded by a newer start. Neither
// continuation runs, not even once their work has ended; the newer one's runs, on the GUI thread.
TEST(GuiTaskTest, OnlyTheLastTaskOfAnOwnerStillThereIsDelivered) {
    TTaskPool pool(3);
    SetTaskPool(&pool);
    struct TUninstall {
        ~TUninstall() { SetTaskPool(nullptr); }
    } uninstall;
    std::atomic<int> held{0};
    std::atomic<bool> release{false};
    pool.SetStartHook([&](const std::string& name) {
        if (name == "new")
            return;
        ++held;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::vector<std::string> delivered;
    bool onGuiThread = false;
    TGuiTask task;
    {
        TGuiTask gone;
        gone.Start(
            "gone", [](TTaskContext&) {}, [&](TTaskHandle&) { delivered.push_back("gone"); });
        ASSERT_TRUE(RunUntil([&] { return held == 1; }));
    }
    task.Start(
        "old", [](TTaskContext&) {}, [&](TTaskHandle&) { delivered.push_back("old"); });
    ASSERT_TRUE(RunUntil([&] { return held == 2; }));
    task.Start(
        "new", [](TTaskContext&) {},
        [&](TTaskHandle& handle) {
            onGuiThread = QThread::currentThread() == QApplication::instance()->thread();
            handle.Finish();
            delivered.push_back("new");
        });
    ASSERT_TRUE(RunUntil([&] { return !delivered.empty(); }));
    EXPECT_FALSE(task.Running());
    release = true;
    pool.Shutdown(); // the held tasks have ended and posted their ends
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    pool.SetStartHook({});
    EXPECT_EQ(delivered, std::vector<std::string>{"new"});
    EXPECT_TRUE(onGuiThread);
}

} // namespace
