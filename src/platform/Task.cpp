/*
 * Runs named pieces of work on a thread pool and lets the starter watch, cancel and collect them
 * through a handle. Start makes one state, shared by the handle, the posted call and the pool's
 * Live set; Run carries it through work, finished callback and end. Cancelling only sets a token,
 * which the work notices at its next Begin, Step or StopIfCancelled. Failures are kept in the
 * state until Finish rethrows them.
 */
#include "platform/Task.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

struct TTaskHandle::TState {
    std::string Name;
    TTaskPool::TWork Work;
    std::function<void()> Finished;
    TTaskContext Context;
    std::exception_ptr Failure;
    std::atomic<bool> Ended{false};
    bool Taken = false;
};

void TTaskContext::StopIfCancelled() const {
    if (Cancelled())
        throw TTaskCancelled{};
}

void TTaskContext::Begin(const std::string& what) {
    if (StartHook)
        StartHook(what);
    StopIfCancelled();
}

void TTaskContext::Step(int count) {
    // fetch_add gives the count before the addition, so count is added again for the hook.
    const int now = Count.fetch_add(count, std::memory_order_relaxed) + count;
    if (StepHook)
        StepHook(now);
    StopIfCancelled();
}

void TTaskHandle::Cancel() const {
    if (State)
        State->Context.Token.Cancel();
}

bool TTaskHandle::Cancelled() const {
    return State && State->Context.Cancelled();
}

// An empty handle counts as done. The acquire pairs with the release in Run, so whoever sees true
// can also read Failure.
bool TTaskHandle::Done() const {
    return !State || State->Ended.load(std::memory_order_acquire);
}

int TTaskHandle::Progress() const {
    return State ? State->Context.Progress() : 0;
}

// Must not be called from the task's own finished callback: Ended is set only after that returns,
// so the loop would spin forever.
void TTaskHandle::Finish() {
    if (!State)
        return;
    while (!Done())
        std::this_thread::yield(); // the caller was woken by finished: the end is a step away
    // The failure is thrown once; a later call goes on to the cancellation check.
    if (State->Failure && !std::exchange(State->Taken, true))
        std::rethrow_exception(State->Failure);
    if (State->Context.Cancelled())
        throw TTaskCancelled{};
}

int TTaskPool::MachineThreads() {
    // hardware_concurrency may give 0, which the lower bound catches; 40 cores would ask for 80
    // threads and get 64.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(2 * cores, TWorkerPool::CallsInFlight, 64);
}

TTaskPool::TTaskPool(int threads) : Pool(threads) {}

TTaskPool::~TTaskPool() {
    Shutdown();
}

void TTaskPool::SetStartHook(std::function<void(const std::string& name)> hook) {
    std::lock_guard<std::mutex> hold(Lock);
    Hooks.Start = std::move(hook);
}

void TTaskPool::SetStepHook(std::function<void(int count)> hook) {
    std::lock_guard<std::mutex> hold(Lock);
    Hooks.Step = std::move(hook);
}

TTaskHandle TTaskPool::Start(std::string name, TWork work, std::function<void()> finished) {
    auto state = std::make_shared<TTaskHandle::TState>();
    state->Name = std::move(name);
    state->Work = std::move(work);
    state->Finished = std::move(finished);
    {
        std::lock_guard<std::mutex> hold(Lock);
        // A task started after Shutdown is cancelled from the outset: its work is skipped, but
        // finished is still called.
        if (Stopped)
            state->Context.Token.Cancel();
        state->Context.StartHook = Hooks.Start;
        state->Context.StepHook = Hooks.Step;
        // Entered before posting, because Run takes it out again and Shutdown waits for the set to
        // empty.
        Live.insert(state);
    }
    TTaskHandle handle;
    handle.State = state;
    try {
        Pool.Post([this, state] { Run(state); });
    } catch (const std::system_error&) {
        Run(state); // no thread to be had: the work runs here
    }
    return handle;
}

void TTaskPool::Run(const std::shared_ptr<TTaskHandle::TState>& state) {
    try {
        if (!state->Name.empty())
            state->Context.Begin(state->Name);
        state->Context.StopIfCancelled();
        state->Work(state->Context);
    } catch (const TTaskCancelled&) {
        // Work may throw this without anyone having cancelled; setting the token makes Finish
        // report it as cancelled all the same.
        state->Context.Token.Cancel();
    } catch (...) {
        state->Failure = std::current_exception();
    }
    state->Work = nullptr; // what it holds goes on its own thread
    if (state->Finished)
        state->Finished();
    state->Finished = nullptr;
    state->Ended.store(true, std::memory_order_release);
    // Notifying under the lock keeps a waiting Shutdown, and the pool's destruction after it, from
    // going ahead too early.
    std::lock_guard<std::mutex> hold(Lock);
    Live.erase(state);
    Ended.notify_all();
}

void TTaskPool::Shutdown() {
    std::unique_lock<std::mutex> hold(Lock);
    CancelAll();
    Ended.wait(hold, [this] { return Live.empty(); });
}

bool TTaskPool::Shutdown(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> hold(Lock);
    CancelAll();
    // False means some tasks are still running, though cancelled.
    return Ended.wait_for(hold, bound, [this] { return Live.empty(); });
}

// Lock must be held by the caller, as Live and Stopped are shared with Start and Run.
void TTaskPool::CancelAll() {
    Stopped = true;
    for (const auto& state : Live)
        state->Context.Token.Cancel();
}
