/*
 * Runs a callable on a worker thread, hands its exception to the thread that joins it, and counts
 * progress in an atomic. Run stores the failure before it sets Finished, and Finish joins before
 * it reads Failure, so Failure needs no lock. The test hooks are shared by all jobs and counters,
 * under one mutex.
 */
#include "platform/BackgroundJob.h"

#include <mutex>
#include <system_error>
#include <utility>

namespace {

// The hooks are set by tests between jobs; a worker copies the one it runs under the lock.
std::mutex HookLock;
std::function<void()> StartHook;
std::function<void(int)> StepHook;
std::atomic<bool> HasStepHook{false};

} // namespace

TBackgroundJob::TBackgroundJob(std::function<void()> work, std::function<void()> finished)
    : Work(std::move(work)), Wake(std::move(finished)) {
    try {
        Thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        Run(); // no thread to be had: the work runs here, as it did before there were workers
    }
}

TBackgroundJob::~TBackgroundJob() {
    // Not joinable after Finish or after a run on the calling thread. A failure nobody fetched is
    // dropped here.
    if (Thread.joinable())
        Thread.join();
}

void TBackgroundJob::Run() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(HookLock);
        hook = StartHook;
    }
    try {
        if (hook)
            hook();
        Work();
    } catch (...) {
        Failure = std::current_exception();
    }
    // Set before Wake, so that a thread it wakes finds Done true.
    Finished.store(true, std::memory_order_release);
    if (Wake)
        Wake();
}

void TBackgroundJob::Finish() {
    if (Thread.joinable())
        Thread.join();
    // The exchange empties Failure, so a second Finish returns normally.
    if (Failure)
        std::rethrow_exception(std::exchange(Failure, nullptr));
}

void TBackgroundJob::SetStartHookForTest(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(HookLock);
    StartHook = std::move(hook);
}

void TProgressCount::Add() {
    const int count = Count.fetch_add(1, std::memory_order_relaxed) + 1;
    // Spares Add the lock while no hook is set.
    if (!HasStepHook.load(std::memory_order_acquire))
        return;
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> lock(HookLock);
        hook = StepHook;
    }
    if (hook)
        hook(count);
}

void TProgressCount::SetStepHookForTest(std::function<void(int count)> hook) {
    std::lock_guard<std::mutex> lock(HookLock);
    HasStepHook.store(static_cast<bool>(hook), std::memory_order_release);
    StepHook = std::move(hook);
}
