#include "platform/WorkerPool.h"

#include <utility>

TWorkerPool& TWorkerPool::Shared() {
    static TWorkerPool* const pool = new TWorkerPool(SharedThreads);
    return *pool;
}

TWorkerPool::TWorkerPool(int threads) : MaxThreads(threads > 0 ? threads : 1) {}

TWorkerPool::~TWorkerPool() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    for (std::thread& worker : Workers)
        worker.join();
}

void TWorkerPool::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Tasks.push_back(std::move(task));
        // Queued tasks beyond the idle threads each get a thread of their own while there is room.
        if (static_cast<int>(Tasks.size()) > Idle && static_cast<int>(Workers.size()) < MaxThreads)
            Workers.emplace_back([this] { Serve(); });
    }
    Wake.notify_one();
}

void TWorkerPool::Serve() {
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        ++Idle;
        Wake.wait(hold, [this] { return Stopping || !Tasks.empty(); });
        --Idle;
        if (Tasks.empty())
            return;
        std::function<void()> task = std::move(Tasks.front());
        Tasks.pop_front();
        hold.unlock();
        task();
        hold.lock();
    }
}
