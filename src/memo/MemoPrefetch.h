#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Task.h"

// Memos read ahead on the worker pool for the rows the idle loader is about to fill, so that no
// read waits on the GUI thread for a slow disk; the loader takes them one per idle call, in row
// order. A read is asked for once: a request already read or being read is not read again.
class TMemoPrefetch {
public:
    // One file whose memo is wanted, with what its memo depends on.
    struct TRequest {
        std::string Native; // the native name in the folder
        int64_t Size = 0;   // the file as listed: a read of an older state does not count
        uint32_t Time = 0;
        int Limit = 0;
        bool SkipTags = false;
        uint64_t Listing = 0; // the listing the row belongs to: no read fills a row of another
        bool operator==(const TRequest&) const = default;
    };
    struct TResult {
        bool Missing = false; // no file at the name (or a folder): the memo stays empty
        std::string Memo;
        std::string Written;        // the memo as written (TShownMemo::Written)
        std::exception_ptr Failure; // what the read threw, to be rethrown where it is installed
    };

    // ready runs on a worker whenever a result comes in (to wake the GUI thread's idle loader);
    // the reads are tasks of pool, each begun on the file's native name.
    TMemoPrefetch(TTaskPool& pool, std::function<void()> ready);
    // Leaves reads still under way to end on their own (the pool's end waits for them). No ready
    // comes after it.
    ~TMemoPrefetch();
    TMemoPrefetch(const TMemoPrefetch&) = delete;
    TMemoPrefetch& operator=(const TMemoPrefetch&) = delete;

    // The files to read next, in order, in the folder dir: requests not started yet give way to
    // these, and results not among them are dropped.
    void Request(const TNativePath& dir, const std::vector<TRequest>& files);
    // The result for a file of the last request, taken out; waits up to waitMs while it is read.
    // False when it is not there (yet).
    bool Take(const TRequest& file, TResult& result, int waitMs);
    // True when the file is asked for, being read or read.
    bool Requested(const TRequest& file) const;
    // Files read so far.
    long Reads() const;

private:
    struct TState;
    TTaskPool& Pool;
    std::shared_ptr<TState> State;
};
