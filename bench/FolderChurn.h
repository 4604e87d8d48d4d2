#pragma once
#include <atomic>
#include <string>
#include <thread>
#include <vector>

// A folder that changes all the time, as a log folder does: on a thread of its own, rate changes
// a second for a number of seconds, every other one a file written again with its own text and
// every other one a file renamed to its name with "_" added, or back. Every file has its own name
// and text again at the end.
class TFolderChurn {
public:
    TFolderChurn(std::string dir, std::vector<std::string> names, double seconds, int rate);
    ~TFolderChurn();
    TFolderChurn(const TFolderChurn&) = delete;
    TFolderChurn& operator=(const TFolderChurn&) = delete;

    bool Done() const { return Ended.load(); }
    // Changes made, and whether each of them succeeded.
    int Changes() const { return Made.load(); }
    bool Ok() const { return !Failed.load(); }

private:
    void Run(double seconds, int rate);
    void Rewrite(const std::string& name);
    void Rename(const std::string& from, const std::string& to);

    std::string Dir;
    std::vector<std::string> Names;
    std::atomic<bool> Ended{false}, Failed{false};
    std::atomic<int> Made{0};
    std::thread Worker;
};
