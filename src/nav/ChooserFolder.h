#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Paths.h"
#include "platform/Task.h"

// Native names in two blocks of memory, whatever their number: cheap to hand between threads and
// to free.
class TNameList {
public:
    size_t Size() const { return Ends.size(); }
    std::string_view At(size_t i) const {
        const uint32_t start = i == 0 ? 0 : Ends[i - 1];
        return std::string_view(Bytes).substr(start, Ends[i] - start);
    }
    void Add(std::string_view name) {
        Bytes.append(name);
        Ends.push_back(static_cast<uint32_t>(Bytes.size()));
    }
    void Reserve(size_t names, size_t bytes) {
        Ends.reserve(names);
        Bytes.reserve(bytes);
    }

private:
    std::string Bytes;
    std::vector<uint32_t> Ends;
};

// What the chooser lists of one folder, each list in the program's name order.
struct TChooserListing {
    TNameList Files;     // the plain files the patterns take
    TNameList Folders;   // ".." (but at the root), then the subfolders
    bool Failed = false; // the folder or its files could not be read
};

// Reads a native folder for the chooser: names and file status only, no file is opened. Hidden
// files and folders (names that start with '.') are listed only when hidden is set. The status
// calls may run on workers.
TChooserListing ReadChooserFolder(TWorkerPool& workers, const TNativePath& dir,
                                  const std::vector<std::string>& patterns, bool hidden = false);

// The chooser's reading of its folder as a task of the pool. A new start cancels the read under
// way: its result is freed on its worker and never taken.
class TChooserReading {
public:
    explicit TChooserReading(TTaskPool& pool) : Pool(pool) {}
    ~TChooserReading() { Drop(); }
    TChooserReading(const TChooserReading&) = delete;
    TChooserReading& operator=(const TChooserReading&) = delete;

    // wake runs on the worker once the read is done; the owner then calls Take on its own thread.
    void Start(const TNativePath& dir, std::vector<std::string> patterns, bool hidden,
               std::function<void()> wake);
    void Drop();
    bool Busy() const { return Current != nullptr; }
    // The result of the last read started, once it is done; null before.
    std::unique_ptr<TChooserListing> Take();

private:
    struct TRead {
        std::atomic<bool> Done{false};
        std::unique_ptr<TChooserListing> Result;
    };
    TTaskPool& Pool;
    TTaskHandle Task;
    std::shared_ptr<TRead> Current;
};
