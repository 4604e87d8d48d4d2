#pragma once
#include <string>

#include "BenchTable.h"
#include "FolderMaker.h"

// What the items share: the temporary root with its generated folders, the programs measured and
// the table.
struct TBenchRun {
    std::string Root;        // native temporary directory
    std::string WindowBench; // the window program
    std::string Lister;      // vellitor-list
    std::string Minimal;     // the minimal listing loop in C
    std::string SlowMount;   // the slow-mount preload library
    bool Huge = false;       // the million-file folder too
    TFolderMaker Maker;
    TBenchTable Table;
};

constexpr int SmallCount = 10000;
constexpr int LargeCount = 100000;
constexpr int HugeCount = 1000000;
constexpr int SlowCount = 3000;

// "2k", "100k", "1M".
std::string SizeLabel(int count);
// The machine's cores, and the names of the limits measured over as many threads or processes.
int Cores();
std::string LimitThreads();
std::string LimitProcesses();

// Full listing against find, refresh of an unchanged and of a changed folder.
void BenchListing(TBenchRun& run, const std::string& folder, int count);
// Comparisons and time of sorting shuffled rows: those of a folder, and count rows made up.
void BenchSort(TBenchRun& run, const std::string& folder);
void BenchSortMadeUp(TBenchRun& run, int count);
// Matching made-up names against masks that take every part of each name.
void BenchMask(TBenchRun& run, int count);
// The heap a full listing holds, per row.
void BenchMemory(TBenchRun& run, const std::string& folder, int count);
// Memo reading against a bare read, and a large file against a small one.
void BenchMemos(TBenchRun& run, const std::string& folder);
// vellitor-list as a whole process against the limit loops, warm and cold.
void BenchLister(TBenchRun& run, const std::string& folder, int count);
void BenchListerCold(TBenchRun& run, const std::string& folder, int count);
// The find in memos of a listed folder against ripgrep, warm or cold; returns the files found,
// -1 when they are not ripgrep's.
int BenchFind(TBenchRun& run, const std::string& folder, int count, bool cold);
// The find in the window: the first file found shown, the lateness until all are.
void BenchFindWindow(TBenchRun& run, const std::string& folder, int count, int matches);
// Drops the page cache, where the run may; false where it can't.
bool DropPageCache();
// The window's start-up, idle CPU and memory, and the GUI thread's lateness in its actions.
void BenchWindow(TBenchRun& run, const std::string& emptyFolder, const std::string& largeFolder,
                 const std::string& hugeFolder);
// The window over a slow mount: its lateness, and its listing against status calls one after
// another.
void BenchSlowMount(TBenchRun& run, const std::string& emptyFolder, const std::string& folder);
