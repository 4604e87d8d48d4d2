#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads for calls that wait on the file system: the status, opening and reading of many files at
// once. A thread is started only when a task finds none idle, up to the pool's size.
class TWorkerPool {
public:
    // Enough calls in flight for a network mount or a disk's queue to answer many at once.
    static constexpr int CallsInFlight = 32;

    explicit TWorkerPool(int threads);
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;
    // Runs the tasks still queued, then joins the threads.
    ~TWorkerPool();

    int Threads() const { return MaxThreads; }
    // Runs task on one of the threads, soon (in a forked child, at once on the calling thread); it
    // must not throw.
    void Post(std::function<void()> task);
    // Runs task(0) .. task(count - 1), many at once, and returns when all have run. The calling
    // thread takes its share, so they all run even while every thread waits on a slow mount; task
    // must not throw.
    void RunAll(size_t count, const std::function<void(size_t)>& task);

private:
    void Serve();
    // In a child forked after the pool was made.
    bool Forked() const;

    const int MaxThreads;
    const unsigned Generation;
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Tasks;
    std::vector<std::thread> Workers;
    int Idle = 0;
    bool Stopping = false;
};
