#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Paths.h"
#include "platform/WorkerPool.h"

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
