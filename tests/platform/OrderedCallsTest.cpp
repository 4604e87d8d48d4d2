/*
 * Exercises TOrderedCalls, which works on items on the caller or on pool threads but delivers them
 * on the caller in the order added, and the TWorkerPool beneath it. The fixture's work callback
 * notes in the item which thread ran it, and the delivery callback collects that with the index,
 * so a test can check both order and spread. Later tests cover exceptions from either callback, a
 * pool whose threads are all held up, and a pool used in a forked child.
 */
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/OrderedCalls.h"
#include "platform/WorkerPool.h"

namespace {

struct TItem {
    int Index = 0;
    std::thread::id WorkedOn;
    bool Slow = false;
};

// Items whose work takes SlowUs each when slow (a slow mount), and a record of where each ran.
class OrderedCallsTest : public ::testing::Test {
protected:
    TWorkerPool Pool{4};
    std::vector<int> Delivered;
    std::set<std::thread::id> Workers;

    // Both callbacks capture the fixture. Failing and SlowUs are read on workers without a lock,
    // so set them only while no calls are running; Delivered and Workers need none because
    // delivery stays on the calling thread.
    TOrderedCalls<TItem> Calls() {
        return TOrderedCalls<TItem>(
            [this](TItem& item) {
                if (item.Slow)
                    std::this_thread::sleep_for(std::chrono::microseconds(SlowUs));
                if (item.Index == Failing)
                    throw std::runtime_error("failed");
                item.WorkedOn = std::this_thread::get_id();
            },
            [this](TItem& item) {
                EXPECT_EQ(std::this_thread::get_id(), Caller);
                Delivered.push_back(item.Index);
                Workers.insert(item.WorkedOn);
            },
            Pool);
    }

    // An exception may leave Add as well as Finish; calls is then destroyed while it unwinds,
    // before the test goes on.
    void Run(int count, bool slow) {
        TOrderedCalls<TItem> calls = Calls();
        for (int i = 0; i < count; ++i)
            calls.Add(TItem{i, {}, slow});
        calls.Finish();
    }

    std::vector<int> Upto(int count) {
        std::vector<int> all;
        for (int i = 0; i < count; ++i)
            all.push_back(i);
        return all;
    }

    const std::thread::id Caller = std::this_thread::get_id();
    // Indexes start at 0, so -1 makes no item fail.
    int Failing = -1;
    int SlowUs = 200;
};

TEST_F(OrderedCallsTest, QuickCallsStayOnTheCallingThread) {
    Run(3, false);
    EXPECT_EQ(Delivered, Upto(3));
    EXPECT_EQ(Workers, std::set<std::thread::id>{Caller});
}

TEST_F(OrderedCallsTest, SlowCallsSpreadOverTheThreadsAndArriveInOrder) {
    Run(400, true);
    EXPECT_EQ(Delivered, Upto(400));
    // The first items may run on the caller before the work proves slow, so the caller is left out
    // of the count.
    Workers.erase(Caller);
    EXPECT_GE(Workers.size(), 2u);
}

// One call that takes long tells enough: the next ones do not wait their turn on the caller.
TEST_F(OrderedCallsTest, AfterOneLongCallTheRestGoToTheWorkers) {
    SlowUs = 30000;
    Run(3, true);
    EXPECT_EQ(Delivered, Upto(3));
    Workers.erase(Caller);
    EXPECT_FALSE(Workers.empty());
}

TEST_F(OrderedCallsTest, AFailureOnAWorkerReachesTheCallerAfterTheItemsBeforeIt) {
    Failing = 250;
    EXPECT_THROW(Run(400, true), std::runtime_error);
    // Items 0 to 249 arrive. Later ones may have been worked on already, but none is delivered
    // past the failed one.
    EXPECT_EQ(Delivered, Upto(250));
    // The pool is still whole: the next run goes through.
    Failing = -1;
    Delivered.clear();
    Run(100, true);
    EXPECT_EQ(Delivered, Upto(100));
}

TEST_F(OrderedCallsTest, AFailureWhileDeliveringLeavesNoWorkerBehind) {
    // Counts the work callbacks now running. It is declared outside the inner block so that it
    // outlives calls, whose destructor has to wait for them.
    std::atomic<int> working{0};
    {
        TOrderedCalls<TItem> calls(
            [&working](TItem&) {
                ++working;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --working;
            },
            [](TItem& item) {
                if (item.Index == 30)
                    throw std::runtime_error("done failed");
            },
            Pool);
        EXPECT_THROW(
            {
                for (int i = 0; i < 400; ++i)
                    calls.Add(TItem{i, {}, true});
                calls.Finish();
            },
            std::runtime_error);
    }
    // Batches no worker had begun are dropped, those begun are waited for.
    EXPECT_EQ(working, 0);
}

} // namespace

namespace {

// Every task runs once; the caller takes them all when every thread of the pool is held up.
TEST(WorkerPoolTest, RunAllRunsEachTaskOnceEvenWhileThePoolIsHeld) {
    TWorkerPool pool(3);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        std::atomic<bool> release{false};
        std::atomic<int> holding{0};
        if (held)
            for (int i = 0; i < 3; ++i)
                pool.Post([&] {
                    ++holding;
                    while (!release)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    --holding;
                });
        // All three threads must be inside their holding tasks first, or a free one could take
        // part in RunAll and the held case would prove nothing.
        while (held && holding < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<std::atomic<int>> runs(500);
        // In the held case release is still false here, so RunAll returns only if the caller runs
        // all 500 tasks itself.
        pool.RunAll(runs.size(), [&](size_t i) { ++runs[i]; });
        int wrong = 0;
        for (const auto& r : runs)
            wrong += r != 1;
        EXPECT_EQ(wrong, 0);
        release = true;
        // The holding tasks refer to release and holding, which end with this round of the loop,
        // so they must be done with both first.
        while (holding > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pool.RunAll(0, [](size_t) { FAIL(); });
}

// A child forked while the pool's threads wait for work has none of them: what it hands the pool
// still runs, in order, and nothing waits for the threads it lacks.
TEST(WorkerPoolTest, AForkedChildRunsWhatItIsGivenItself) {
    TWorkerPool pool(3);
    std::atomic<int> started{0};
    pool.RunAll(3, [&](size_t) { ++started; });
    for (int i = 0; i < 3; ++i)
        pool.Post([&] { ++started; });
    // Three tasks from RunAll and three posted ones make 6; waiting for them means no task is
    // still to be counted when the process forks.
    while (started < 6)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // After fork the child has just the thread that called it, though its copy of the pool was set
    // up with three.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<int> ran{0};
        pool.Post([&] { ++ran; });
        pool.RunAll(100, [&](size_t) { ++ran; });
        std::vector<int> delivered;
        TOrderedCalls<int> calls(
            [](int&) { std::this_thread::sleep_for(std::chrono::microseconds(200)); },
            [&](int& item) { delivered.push_back(item); }, pool);
        for (int i = 0; i < 300; ++i)
            calls.Add(int{i});
        calls.Finish();
        bool inOrder = delivered.size() == 300;
        for (size_t i = 0; inOrder && i < delivered.size(); ++i)
            inOrder = delivered[i] == static_cast<int>(i);
        // One posted task and 100 from RunAll make 101. The exit status carries the result to the
        // parent, and _exit keeps the child from running destructors or returning to the test
        // runner.
        _exit(ran == 101 && inOrder ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    // WNOHANG gives 0 while the child runs, so a hung child is noticed after about 20 seconds
    // (2000 waits of 10 ms) instead of blocking the tests.
    for (int waited = 0; waited < 2000 && ended == 0; ++waited) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        // Collects the killed child so that no zombie remains.
        waitpid(child, &status, 0);
        FAIL() << "the child waited for threads it does not have";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
