#pragma once
#include <atomic>
#include <exception>
#include <functional>
#include <thread>

// One piece of work on a thread of its own. The thread that starts it goes on with other things (a
// window keeps answering) and takes the outcome once the work is done: Finish waits for the worker
// and throws what the work threw, so that a failure reaches the caller as if the work had run
// there.
class TBackgroundJob {
public:
    // finished runs on the worker once the work is done, to wake whoever waits for it. When no
    // thread can be started, both run at once on the calling thread.
    explicit TBackgroundJob(std::function<void()> work, std::function<void()> finished = {});
    ~TBackgroundJob();
    TBackgroundJob(const TBackgroundJob&) = delete;
    TBackgroundJob& operator=(const TBackgroundJob&) = delete;

    bool Done() const { return Finished.load(std::memory_order_acquire); }
    // Waits for the work and rethrows its exception, if any (once).
    void Finish();

    // Runs on each worker before its work (tests hold workers back with it); empty by default.
    static void SetStartHookForTest(std::function<void()> hook);

private:
    void Run();

    std::function<void()> Work;
    std::function<void()> Wake;
    std::exception_ptr Failure;
    std::atomic<bool> Finished{false};
    std::thread Thread;
};

// A count a worker raises as it goes and another thread reads at any time (progress shown while
// the work runs).
class TProgressCount {
public:
    void Add();
    int Value() const { return Count.load(std::memory_order_relaxed); }

    // Runs on the worker after each Add with the new count (tests pace a worker with it).
    static void SetStepHookForTest(std::function<void(int count)> hook);

private:
    std::atomic<int> Count{0};
};
