#include "memo/MemoPrefetch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

#include "memo/MemoReader.h"
#include "platform/DosPath.h"
#include "platform/FileSearch.h"

namespace {

// As the loader read a row's file itself: nothing at the name (or a folder) leaves the memo empty.
TMemoPrefetch::TResult ReadOne(const TNativePath& path, const TMemoPrefetch::TRequest& file) {
    TMemoPrefetch::TResult result;
    try {
        result.Missing = !FileExistsNative(path);
        if (!result.Missing) {
            TShownMemo memo = ReadShownMemo(path, file.Limit, file.SkipTags, file.Size);
            result.Memo = std::move(memo.Memo);
            result.Written = std::move(memo.Written);
        }
    } catch (...) {
        result.Failure = std::current_exception();
    }
    return result;
}

} // namespace

struct TMemoPrefetch::TState {
    struct TEntry {
        TRequest File;
        bool Started = false;
        bool Done = false;
        TResult Result;
    };

    std::mutex Lock;
    std::condition_variable Changed; // a result came
    TNativePath Dir;
    std::deque<TEntry> Entries; // in request order
    std::function<void()> Ready;
    bool Stopping = false;
    bool NoPool = false; // no worker could be had: the loader reads the files itself
    long Reads = 0;

    // The lock must be held, and the pointer is good only until Entries changes.
    TEntry* Find(const TRequest& file) {
        for (TEntry& e : Entries)
            if (e.File == file)
                return &e;
        return nullptr;
    }

    // The lock is held. The request may have been dropped meanwhile; then the result goes too.
    void Store(const TRequest& file, TResult result) {
        if (!result.Missing)
            ++Reads;
        // Looked up afresh, as Request may have swapped the entries during the read.
        if (TEntry* entry = Find(file); entry && entry->Started && !entry->Done) {
            entry->Done = true;
            entry->Result = std::move(result);
        }
        Changed.notify_all();
    }

    // One task of the worker pool: the first request not started yet, so that they start in order.
    static void ReadNext(const std::shared_ptr<TState>& state, TTaskContext& task) {
        std::unique_lock<std::mutex> lock(state->Lock);
        auto next = std::find_if(state->Entries.begin(), state->Entries.end(),
                                 [](const TEntry& e) { return !e.Started; });
        if (state->Stopping || next == state->Entries.end())
            return;
        next->Started = true;
        const TRequest file = next->File;
        const TNativePath path = NativeJoin(state->Dir, file.Native);
        lock.unlock();
        task.Begin(file.Native); // the pool's end stops here: then no result comes
        TResult result = ReadOne(path, file);
        lock.lock();
        state->Store(file, std::move(result));
        // Under the lock, so that no call comes once the prefetch is gone.
        if (state->Ready)
            state->Ready();
    }
};

TMemoPrefetch::TMemoPrefetch(TTaskPool& pool, std::function<void()> ready)
    : Pool(pool), State(std::make_shared<TState>()) {
    State->Ready = std::move(ready);
}

TMemoPrefetch::~TMemoPrefetch() {
    // Waits for a Ready call in progress, but not for a read. Tasks yet to start see Stopping and
    // return.
    std::lock_guard<std::mutex> lock(State->Lock);
    State->Stopping = true;
    State->Ready = nullptr;
}

void TMemoPrefetch::Request(const TNativePath& dir, const std::vector<TRequest>& files) {
    std::lock_guard<std::mutex> lock(State->Lock);
    if (!(dir == State->Dir)) {
        State->Dir = dir;
        State->Entries.clear();
    }
    std::deque<TState::TEntry> kept;
    int fresh = 0;
    for (const TRequest& file : files) {
        if (TState::TEntry* entry = State->Find(file); entry && entry->Started) {
            kept.push_back(std::move(*entry));
        } else {
            kept.push_back({file, false, false, {}});
            ++fresh;
        }
    }
    // Reads under way of files no longer wanted end unseen.
    State->Entries.swap(kept);
    for (int i = 0; i < fresh && !State->NoPool; ++i) {
        try {
            Pool.Start({}, [state = State](TTaskContext& task) { TState::ReadNext(state, task); });
        } catch (const std::system_error&) {
            State->NoPool = true;
        }
    }
}

bool TMemoPrefetch::Take(const TRequest& file, TResult& result, int waitMs) {
    std::unique_lock<std::mutex> lock(State->Lock);
    if (TState::TEntry* entry = State->Find(file); entry && !entry->Started && State->NoPool) {
        // Claimed before unlocking, so that a task posted earlier does not read the file too.
        // waitMs does not bound this read.
        entry->Started = true;
        const TNativePath path = NativeJoin(State->Dir, file.Native);
        lock.unlock();
        TResult read = ReadOne(path, file);
        lock.lock();
        State->Store(file, std::move(read));
    }
    // A dropped entry ends the wait too. With waitMs 10, a result after 3 ms is taken then; one
    // after 15 ms stays for a later call.
    auto done = [&] {
        TState::TEntry* entry = State->Find(file);
        return !entry || entry->Done;
    };
    if (waitMs > 0)
        State->Changed.wait_for(lock, std::chrono::milliseconds(waitMs), done);
    for (auto e = State->Entries.begin(); e != State->Entries.end(); ++e) {
        if (e->File == file && e->Done) {
            result = std::move(e->Result);
            // Each result is handed out once; a later request for the file reads it again.
            State->Entries.erase(e);
            return true;
        }
    }
    return false;
}

bool TMemoPrefetch::Requested(const TRequest& file) const {
    std::lock_guard<std::mutex> lock(State->Lock);
    return State->Find(file) != nullptr;
}

long TMemoPrefetch::Reads() const {
    std::lock_guard<std::mutex> lock(State->Lock);
    return State->Reads;
}
