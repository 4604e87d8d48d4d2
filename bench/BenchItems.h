#pragma once
#include <string>

#include "BenchTable.h"
#include "FolderMaker.h"

// What the items share: the temporary root with its generated folders, the table, and the full
// listing times that later figures are measured against.
struct TBenchRun {
    std::string Root;        // native temporary directory
    std::string WindowBench; // the window program
    TFolderMaker Maker;
    TBenchTable Table;
    double Scan10k = 0;
    double Scan100k = 0;
};

constexpr int SmallCount = 10000;
constexpr int LargeCount = 100000;

// Items 1 to 3: full listing against find, refresh of an unchanged and of a changed folder.
void BenchListing(TBenchRun& run, const std::string& folder, int count, double& scanTime);
// Item 4: comparisons and time of sorting shuffled rows.
void BenchSort(TBenchRun& run, const std::string& folder);
// Item 5: memo reading against a bare read, and a large file against a small one.
void BenchMemos(TBenchRun& run, const std::string& folder);
// Items 6 and 7: the window's start-up, idle CPU and memory, in separate processes.
void BenchWindow(TBenchRun& run, const std::string& emptyFolder, const std::string& largeFolder);
