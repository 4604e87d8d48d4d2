#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/Task.h"

namespace {

void WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A task's steps are read while it runs; what it throws reaches Finish, once; a cancelled task
// stops at its next step and Finish says so.
TEST(TaskTest, ProgressFailureAndCancelReachTheStarter) {
    TTaskPool pool(2);
    std::atomic<bool> go{false};
    TTaskHandle counting = pool.Start("count", [&](TTaskContext& task) {
        task.Step(3);
        while (!go)
            std::this_thread::yield();
    });
    WaitUntil([&] { return counting.Progress() == 3; });
    EXPECT_EQ(counting.Progress(), 3);
    EXPECT_FALSE(counting.Done());
    go = true;
    WaitUntil([&] { return counting.Done(); });
    EXPECT_NO_THROW(counting.Finish());

    TTaskHandle failing =
        pool.Start("fail", [](TTaskContext&) { throw std::runtime_error("read error"); });
    WaitUntil([&] { return failing.Done(); });
    EXPECT_THROW(failing.Finish(), std::runtime_error);
    EXPECT_NO_THROW(failing.Finish());

    std::atomic<int> steps{0};
    TTaskHandle endless = pool.Start("endless", [&](TTaskContext& task) {
        for (;;) {
            task.Step();
            ++steps;
        }
    });
    WaitUntil([&] { return steps > 10; });
    endless.Cancel();
    WaitUntil([&] { return endless.Done(); });
    EXPECT_TRUE(endless.Cancelled());
    EXPECT_THROW(endless.Finish(), TTaskCancelled);
}

// The pool's end cancels what still runs and waits for it: no work outlives the pool, and a task
// started afterwards does not run its work.
TEST(TaskTest, ShutdownCancelsAndWaitsForTheTasks) {
    std::atomic<bool> ended{false}, ranLate{false};
    TTaskHandle late;
    {
        TTaskPool pool(2);
        std::atomic<bool> started{false};
        pool.Start("loop", [&](TTaskContext& task) {
            started = true;
            while (!task.Cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ended = true;
        });
        WaitUntil([&] { return started.load(); });
        pool.Shutdown();
        EXPECT_TRUE(ended);
        late = pool.Start("late", [&](TTaskContext&) { ranLate = true; });
    }
    EXPECT_TRUE(late.Done());
    EXPECT_FALSE(ranLate);
    EXPECT_TRUE(late.Cancelled());
}

// The program's end: a task in a call that does not return (a mount that stopped answering) holds
// up a bounded shutdown no longer than its bound; once the call returns the task ends cancelled.
TEST(TaskTest, ABoundedShutdownGivesUpOnATaskStuckInACall) {
    TTaskPool pool(2);
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    std::atomic<bool> started{false};
    TTaskHandle stuck = pool.Start("stuck", [&](TTaskContext&) {
        started = true;
        answered.wait();
    });
    WaitUntil([&] { return started.load(); });
    EXPECT_FALSE(pool.Shutdown(std::chrono::milliseconds(50)));
    EXPECT_FALSE(stuck.Done());
    answer.set_value();
    EXPECT_TRUE(pool.Shutdown(std::chrono::minutes(1)));
    EXPECT_TRUE(stuck.Done());
    EXPECT_TRUE(stuck.Cancelled());
}

// Hooks see each named task's start and each step, on the worker.
TEST(TaskTest, HooksSeeNamedStartsAndSteps) {
    TTaskPool pool(1);
    std::mutex lock;
    std::vector<std::string> seen;
    pool.SetStartHook([&](const std::string& name) {
        std::lock_guard<std::mutex> hold(lock);
        seen.push_back(name);
    });
    pool.SetStepHook([&](int count) {
        std::lock_guard<std::mutex> hold(lock);
        seen.push_back(std::to_string(count));
    });
    TTaskHandle task = pool.Start("scan", [](TTaskContext& context) {
        context.Step();
        context.Begin("a.txt");
        context.Step(2);
    });
    TTaskHandle unnamed = pool.Start({}, [](TTaskContext&) {});
    WaitUntil([&] { return task.Done() && unnamed.Done(); });
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(seen, (std::vector<std::string>{"scan", "1", "a.txt", "3"}));
}

} // namespace
