#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/WorkerPool.h"

// The pieces of TOrderedCalls that do not depend on the item type.
namespace OrderedCallsParts {

// Items worked on together, as one task of the pool.
class TBatch {
public:
    enum TState : int { Waiting, Running, Finished, Dropped };

    virtual ~TBatch() = default;
    // Works on every item; a failure is kept for the thread that delivers the batch.
    void Run() noexcept;
    std::atomic<int> State{Waiting};
    std::exception_ptr Failure;
    double Seconds = 0; // how long Run took

protected:
    virtual void WorkOnAll() = 0;
};

// The batches handed to the pool and not yet delivered, oldest first. Only the calling thread
// touches the queue; workers only run batches and say so.
class TBatchQueue {
public:
    explicit TBatchQueue(TWorkerPool& pool);
    TBatchQueue(const TBatchQueue&) = delete;
    TBatchQueue& operator=(const TBatchQueue&) = delete;
    // Drops the batches no worker has begun and waits for those being worked on.
    ~TBatchQueue();

    size_t Size() const { return Queue.size(); }
    void Push(std::shared_ptr<TBatch> batch);
    // The oldest batch once it is finished: worked on here when no worker has begun it yet, else
    // waited for. With wait false only an oldest batch that is finished already; null for none.
    std::shared_ptr<TBatch> PopOldest(bool wait);

private:
    struct TSignal {
        std::mutex Lock;
        std::condition_variable Finished;
    };
    static void RunAndSignal(TBatch& batch, TSignal& signal);

    TWorkerPool& Pool;
    std::shared_ptr<TSignal> Signal;
    std::deque<std::shared_ptr<TBatch>> Queue;
};

// When to leave the calling thread and how many items a batch takes: the calls run one after
// another until they have taken a while, then in batches sized to take about BatchTime each.
class TPace {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr double SerialTime = 2e-3;
    static constexpr size_t MinSerialCalls = 4;
    static constexpr double SlowCall = 20e-3;
    static constexpr double BatchTime = 0.5e-3;
    static constexpr size_t MaxBatch = 256;

    // Batches of up to maxBatch calls, each taking about batchTime, once the calls on the calling
    // thread took serialTime.
    explicit TPace(double batchTime = BatchTime, size_t maxBatch = MaxBatch,
                   double serialTime = SerialTime)
        : Start(TClock::now()), TimeOfBatch(batchTime), LargestBatch(maxBatch),
          SerialFor(serialTime), Size(maxBatch) {}
    // After one more call on the calling thread: true when the rest are better spread.
    bool CalledSerially();
    // A batch of count items took seconds.
    void Took(size_t count, double seconds);
    size_t BatchSize() const { return Size; }

private:
    // A batch's time is also the time its thread waited for a processor: on a busy machine the
    // calls would seem slow, batches would shrink to one call and the hand-offs would cost more
    // than the calls. The quickest of the last few batches tells what the calls themselves take.
    static constexpr size_t Recent = 16;
    TClock::time_point Start;
    size_t SerialCalls = 0;
    double PerCall = 0;                   // seconds, as measured on the calling thread
    std::array<double, Recent> Batches{}; // seconds a call, of the last batches; 0 for none
    size_t NextBatch = 0;
    double TimeOfBatch;
    size_t LargestBatch;
    double SerialFor;
    size_t Size; // of the next batch: asked for every item, so worked out beforehand
    void Resize();
};

} // namespace OrderedCallsParts

// Runs work(item) and then done(item) for every item added: done on the calling thread, in the
// order the items were added; work on the calling thread too while the calls are quick, and on
// the workers given once they have taken a while (a slow mount, a cold disk, many files), a bounded
// number of batches at a time. work may run on any thread and must touch nothing but its item;
// an exception it throws is raised by the Add or Finish that delivers its item, as one done
// throws is raised right away; either way the remaining items are dropped.
template <class TItem> class TOrderedCalls {
public:
    using TWork = std::function<void(TItem&)>;
    using TDone = std::function<void(TItem&)>;
    // Work on a whole batch at once, for work that goes faster many items together.
    using TWorkAll = std::function<void(TItem* items, size_t count)>;

    TOrderedCalls(TWork work, TDone done, TWorkerPool& pool)
        : TOrderedCalls(std::move(work), std::move(done), nullptr, pool) {}
    // The same, a batch on the pool taken by workAll, which must do what work does to each item;
    // when it throws, none of the batch's items is delivered.
    TOrderedCalls(TWork work, TDone done, TWorkAll workAll, TWorkerPool& pool)
        : Work(std::move(work)), WorkAll(std::move(workAll)), Done(std::move(done)), Queue(pool),
          MaxQueued(8 * static_cast<size_t>(pool.Threads())) {}

    void Add(TItem item) {
        if (!Parallel) {
            Work(item);
            Done(item);
            Parallel = Pace.CalledSerially();
            return;
        }
        if (!Filling) {
            Filling = std::make_shared<TItemBatch>(Work, WorkAll);
            Filling->Items.reserve(Pace.BatchSize());
        }
        Filling->Items.push_back(std::move(item));
        if (Filling->Items.size() >= Pace.BatchSize())
            Post();
        while (auto batch = Queue.PopOldest(false))
            Deliver(*batch);
    }

    // Delivers every item added.
    void Finish() {
        if (Filling)
            Post();
        while (auto batch = Queue.PopOldest(true))
            Deliver(*batch);
    }

private:
    class TItemBatch : public OrderedCallsParts::TBatch {
    public:
        TItemBatch(const TWork& work, const TWorkAll& workAll) : Work(work), WorkAll(workAll) {}
        std::vector<TItem> Items;
        size_t Worked = 0; // the items before a failure

    private:
        void WorkOnAll() override {
            if (WorkAll) {
                WorkAll(Items.data(), Items.size());
                Worked = Items.size();
                return;
            }
            for (; Worked < Items.size(); ++Worked)
                Work(Items[Worked]);
        }
        const TWork& Work;
        const TWorkAll& WorkAll;
    };

    void Post() {
        Queue.Push(std::move(Filling));
        Filling.reset();
        while (Queue.Size() > MaxQueued)
            Deliver(*Queue.PopOldest(true));
    }

    void Deliver(OrderedCallsParts::TBatch& batch) {
        auto& items = static_cast<TItemBatch&>(batch);
        Pace.Took(items.Worked, batch.Seconds);
        for (size_t i = 0; i < items.Worked; ++i)
            Done(items.Items[i]);
        if (batch.Failure)
            std::rethrow_exception(batch.Failure);
    }

    TWork Work;
    TWorkAll WorkAll;
    TDone Done;
    OrderedCallsParts::TPace Pace;
    std::shared_ptr<TItemBatch> Filling;
    OrderedCallsParts::TBatchQueue Queue; // after Work: its destructor waits for the workers
    size_t MaxQueued;
    bool Parallel = false;
};
