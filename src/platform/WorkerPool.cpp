#include "platform/WorkerPool.h"

#include <atomic>
#include <pthread.h>
#include <utility>

namespace {

std::atomic<TWorkerPool*> SharedPool{nullptr};

// A forked child has none of its parent's threads: it starts a pool of its own when it needs one.
void ForgetPoolInChild() {
    SharedPool.store(nullptr);
}

} // namespace

TWorkerPool& TWorkerPool::Shared() {
    if (TWorkerPool* pool = SharedPool.load())
        return *pool;
    static std::once_flag hooked;
    std::call_once(hooked, [] { pthread_atfork(nullptr, nullptr, ForgetPoolInChild); });
    auto* fresh = new TWorkerPool(SharedThreads);
    TWorkerPool* none = nullptr;
    if (SharedPool.compare_exchange_strong(none, fresh))
        return *fresh;
    delete fresh; // another thread's came first
    return *none;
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
