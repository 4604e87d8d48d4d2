#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/WorkerPool.h"

// Asks work under way to stop. Copies share one flag: whoever holds a copy may ask, the work looks.
class TCancelToken {
public:
    TCancelToken() : Flag(std::make_shared<std::atomic<bool>>(false)) {}
    void Cancel() const { Flag->store(true, std::memory_order_release); }
    bool Cancelled() const { return Flag->load(std::memory_order_acquire); }

private:
    std::shared_ptr<std::atomic<bool>> Flag;
};

// Thrown by work that stops because it was asked to; its task then ends as cancelled.
struct TTaskCancelled {};

class TTaskPool;

// What a task's work sees of its task: whether to stop, and a count to raise as it goes (read at
// any time by the thread that started it).
class TTaskContext {
public:
    bool Cancelled() const { return Token.Cancelled(); }
    // Throws TTaskCancelled once the task is cancelled.
    void StopIfCancelled() const;
    // One more step done (a file found, a block copied); stops a cancelled task.
    void Step(int count = 1);
    int Progress() const { return Count.load(std::memory_order_relaxed); }
    // The work begins on one named thing (a file): tests hold it back there; stops a cancelled
    // task.
    void Begin(const std::string& what);

private:
    friend class TTaskPool;
    friend class TTaskHandle;
    TCancelToken Token;
    std::atomic<int> Count{0};
    std::function<void(const std::string&)> StartHook;
    std::function<void(int)> StepHook;
};

// One task on the pool, as its starter holds it.
class TTaskHandle {
public:
    TTaskHandle() = default;
    bool Valid() const { return State != nullptr; }
    void Cancel() const;
    bool Cancelled() const;
    bool Done() const;
    int Progress() const;
    // Waits until the work has ended and rethrows what it threw (once); a cancelled task throws
    // TTaskCancelled.
    void Finish();

private:
    friend class TTaskPool;
    struct TState;
    std::shared_ptr<TState> State;
};

// The program's workers: one pool of threads sized to the machine, made by the program's start
// and shut down at its end (what still runs is asked to stop and waited for). The calls that wait
// on the file system in batches (TOrderedCalls) and the sort of a large list run on the same
// threads (Workers).
class TTaskPool {
public:
    using TWork = std::function<void(TTaskContext&)>;
    // Tests pace the workers with these: Start runs before each named task's work with its name,
    // and at each Begin; Step after each step with the new count.
    struct THooks {
        std::function<void(const std::string& name)> Start;
        std::function<void(int count)> Step;
    };

    // Enough calls in flight for a network mount or a disk's queue (TWorkerPool::CallsInFlight),
    // and two threads a core; threads start only as work comes.
    static int MachineThreads();

    explicit TTaskPool(int threads = MachineThreads());
    TTaskPool(const TTaskPool&) = delete;
    TTaskPool& operator=(const TTaskPool&) = delete;
    ~TTaskPool();

    // Runs work on a worker (name, when not empty, names it for the start hook); finished runs
    // there too once the work has ended (cancelled or not), to wake whoever waits. With no thread
    // to be had, both run here.
    TTaskHandle Start(std::string name, TWork work, std::function<void()> finished = {});
    // Cancels every task not ended yet and waits for them; later starts are cancelled at once.
    void Shutdown();
    // The same, waiting no longer than bound: false when a task has not ended by then (a call on
    // a mount that stopped answering), and the pool must then be left to end with the process.
    bool Shutdown(std::chrono::milliseconds bound);
    TWorkerPool& Workers() { return Pool; }
    void SetStartHook(std::function<void(const std::string& name)> hook);
    void SetStepHook(std::function<void(int count)> hook);

private:
    void Run(const std::shared_ptr<TTaskHandle::TState>& state);
    void CancelAll(); // with Lock held

    std::mutex Lock;
    THooks Hooks;
    std::set<std::shared_ptr<TTaskHandle::TState>> Live;
    std::condition_variable Ended;
    bool Stopped = false;
    TWorkerPool Pool; // last: its destructor joins the threads
};
