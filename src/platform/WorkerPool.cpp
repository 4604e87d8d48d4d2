#include "platform/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <utility>

namespace {

// Raised in a forked child, which has none of its parent's threads: a pool made before the fork
// then runs what it is given on the calling thread, touching neither its lock nor its threads.
std::atomic<unsigned> Forks{0};

void CountFork() {
    Forks.fetch_add(1, std::memory_order_relaxed);
}

unsigned ForkGeneration() {
    static std::once_flag hooked;
    std::call_once(hooked, [] { pthread_atfork(nullptr, nullptr, CountFork); });
    return Forks.load(std::memory_order_relaxed);
}

} // namespace

TWorkerPool::TWorkerPool(int threads)
    : MaxThreads(threads > 0 ? threads : 1), Generation(ForkGeneration()) {}

bool TWorkerPool::Forked() const {
    return Forks.load(std::memory_order_relaxed) != Generation;
}

TWorkerPool::~TWorkerPool() {
    if (Forked()) {
        for (std::thread& worker : Workers)
            worker.detach();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    for (std::thread& worker : Workers)
        worker.join();
}

void TWorkerPool::Post(std::function<void()> task) {
    if (Forked()) {
        task();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(Lock);
        Tasks.push_back(std::move(task));
        // Queued tasks beyond the idle threads each get a thread of their own while there is room.
        if (static_cast<int>(Tasks.size()) > Idle && static_cast<int>(Workers.size()) < MaxThreads)
            Workers.emplace_back([this] { Serve(); });
    }
    Wake.notify_one();
}

void TWorkerPool::RunAll(size_t count, const std::function<void(size_t)>& task) {
    // Shared with the helpers, which may come to it after the caller has left: then nothing is
    // left for them to take, and they touch neither task nor the caller's stack.
    struct TShare {
        std::atomic<size_t> Next{0};
        size_t Count = 0;
        const std::function<void(size_t)>* Task = nullptr;
        std::mutex Lock;
        std::condition_variable AllRun;
        size_t Ran = 0;
    };
    auto share = std::make_shared<TShare>();
    share->Count = count;
    share->Task = &task;
    auto take = [](TShare& s) {
        size_t ran = 0;
        for (size_t i; (i = s.Next.fetch_add(1)) < s.Count; ++ran)
            (*s.Task)(i);
        if (ran == 0)
            return;
        std::lock_guard<std::mutex> hold(s.Lock);
        s.Ran += ran;
        if (s.Ran == s.Count)
            s.AllRun.notify_all();
    };
    const size_t helpers = std::min(count, static_cast<size_t>(MaxThreads)) - (count > 0);
    for (size_t h = 0; h < helpers; ++h)
        Post([share, take] { take(*share); });
    take(*share);
    std::unique_lock<std::mutex> hold(share->Lock);
    share->AllRun.wait(hold, [&] { return share->Ran == share->Count; });
}

void TWorkerPool::Serve() {
    // A worker woken for a task does not take the processor from the thread that handed it out:
    // that thread has more tasks to hand out, and the work waits on it, not on this one.
    const sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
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
