/*
 * Runs batches on a worker pool, hands them back in the order they were pushed, and works out how
 * large the next should be. A batch leaves Waiting by a single compare-exchange, so just one of
 * the worker, PopOldest and the destructor gets it. TPace takes no part in this and only turns
 * measured times into a batch size.
 */
#include "platform/OrderedCalls.h"

#include <algorithm>

namespace OrderedCallsParts {

void TBatch::Run() noexcept {
    const auto start = TPace::TClock::now();
    try {
        WorkOnAll();
    } catch (...) {
        Failure = std::current_exception();
    }
    Seconds = std::chrono::duration<double>(TPace::TClock::now() - start).count();
}

TBatchQueue::TBatchQueue(TWorkerPool& pool) : Pool(pool), Signal(std::make_shared<TSignal>()) {}

// Drops first and waits second, so no waiting batch can start meanwhile. The task of a dropped
// batch finds it no longer Waiting and does nothing.
TBatchQueue::~TBatchQueue() {
    for (const auto& batch : Queue) {
        int waiting = TBatch::Waiting;
        batch->State.compare_exchange_strong(waiting, TBatch::Dropped);
    }
    std::unique_lock<std::mutex> hold(Signal->Lock);
    for (const auto& batch : Queue)
        Signal->Finished.wait(hold, [&] { return batch->State != TBatch::Running; });
}

void TBatchQueue::RunAndSignal(TBatch& batch, TSignal& signal) {
    batch.Run();
    {
        // The state changes under the lock so that a waiter can't miss the notification between
        // testing the state and falling asleep.
        std::lock_guard<std::mutex> hold(signal.Lock);
        batch.State = TBatch::Finished;
    }
    signal.Finished.notify_all();
}

void TBatchQueue::Push(std::shared_ptr<TBatch> batch) {
    Queue.push_back(batch);
    // The task keeps the batch and the signal alive: the caller may have taken the batch over and
    // gone long before a worker comes to it.
    Pool.Post([batch = std::move(batch), signal = Signal] {
        int waiting = TBatch::Waiting;
        if (batch->State.compare_exchange_strong(waiting, TBatch::Running))
            RunAndSignal(*batch, *signal);
    });
}

std::shared_ptr<TBatch> TBatchQueue::PopOldest(bool wait) {
    if (Queue.empty())
        return nullptr;
    std::shared_ptr<TBatch> batch = Queue.front();
    if (wait) {
        int waiting = TBatch::Waiting;
        // Working on it here means a pool busy with other tasks can't hold up the caller.
        if (batch->State.compare_exchange_strong(waiting, TBatch::Running)) {
            RunAndSignal(*batch, *Signal);
        } else {
            std::unique_lock<std::mutex> hold(Signal->Lock);
            Signal->Finished.wait(hold, [&] { return batch->State == TBatch::Finished; });
        }
    } else if (batch->State != TBatch::Finished) {
        return nullptr;
    }
    Queue.pop_front();
    return batch;
}

bool TPace::CalledSerially() {
    ++SerialCalls;
    // Counted from construction, so time between the calls is included.
    const double spent = std::chrono::duration<double>(TClock::now() - Start).count();
    // A few calls tell what a call takes, unless one alone took long (a slow mount): the next
    // ones are not left to wait their turn.
    if (spent < SerialFor || (SerialCalls < MinSerialCalls && spent < SlowCall))
        return false;
    PerCall = spent / static_cast<double>(SerialCalls);
    Resize();
    return true;
}

void TPace::Took(size_t count, double seconds) {
    // A batch that failed on its first item has no time per call to offer.
    if (count == 0)
        return;
    Batches[NextBatch] = seconds / static_cast<double>(count);
    NextBatch = (NextBatch + 1) % Recent;
    Resize();
}

void TPace::Resize() {
    double perCall = 0;
    for (double batch : Batches)
        if (batch > 0 && (perCall <= 0 || batch < perCall))
            perCall = batch;
    // Until a batch has been timed, the serial measurement stands in.
    if (perCall <= 0)
        perCall = PerCall;
    const double calls = perCall > 0 ? TimeOfBatch / perCall : static_cast<double>(LargestBatch);
    // Compared as doubles before the cast, which a huge quotient would overflow. With the default
    // settings, calls of 1 ms give batches of 1, and calls of 1 µs reach the limit of 256.
    Size = calls >= static_cast<double>(LargestBatch)
               ? LargestBatch
               : std::max<size_t>(1, static_cast<size_t>(calls));
}

} // namespace OrderedCallsParts
