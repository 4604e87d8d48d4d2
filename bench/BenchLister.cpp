#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "BenchClock.h"
#include "BenchItems.h"

namespace {

constexpr int WarmRuns = 7;
constexpr int ColdRuns = 5;

// The loop must see every file, and read as much of each as a memo may need.
void CheckMinimal(TBenchRun& run, const std::vector<std::string>& loop, int count,
                  const std::string& label) {
    std::string output;
    RunCommand(loop, {}, &output);
    long files = -1, bytes = -1;
    std::sscanf(output.c_str(), "files=%ld bytes=%ld", &files, &bytes);
    run.Table.Check(label + " " + SizeLabel(count), files == count && bytes > files * 128,
                    "getdents64, fstatat, openat, pread 4K, close: " + std::to_string(files) +
                        " files");
}

struct TListerCommands {
    std::vector<std::string> Lister, Threads, Processes, OneThread;

    TListerCommands(const TBenchRun& run, const std::string& dir)
        : Lister{run.Lister, dir}, Threads{run.Minimal, "-t", std::to_string(Cores()), dir},
          Processes{run.Minimal, "-p", std::to_string(Cores()), dir}, OneThread{run.Minimal, dir} {}
};

struct TListerTimes {
    std::vector<double> Lister, Threads, Processes, OneThread;

    // In turns, so that a change of the machine's load moves every figure alike.
    void Take(const TListerCommands& c, bool (*before)()) {
        auto timed = [before](const std::vector<std::string>& command) {
            return before() ? TimeCommand(command) : -1;
        };
        Threads.push_back(timed(c.Threads));
        Lister.push_back(timed(c.Lister));
        Processes.push_back(timed(c.Processes));
        OneThread.push_back(timed(c.OneThread));
    }
};

bool Nothing() {
    return true;
}

void Report(TBenchRun& run, const std::string& name, const TListerTimes& t) {
    const double lister = Median(t.Lister);
    run.Table.Ratio(name, lister, "ms", Median(t.Threads), LimitThreads(), 1.0);
    run.Table.Compared(name, lister, "ms", Median(t.Processes), LimitProcesses());
    run.Table.Compared(name, lister, "ms", Median(t.OneThread), "limit, one thread");
}

} // namespace

// Written-back pages first: only clean ones can be dropped.
bool DropPageCache() {
    sync();
    const int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, "3\n", 2) == 2;
    return close(fd) == 0 && ok;
}

int Cores() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

std::string LimitThreads() {
    return "limit, " + std::to_string(Cores()) + " threads";
}

std::string LimitProcesses() {
    return "limit, " + std::to_string(Cores()) + " processes";
}

// Both as whole processes, timed alike and taken in turns; vellitor-list writes its list to
// /dev/null.
void BenchLister(TBenchRun& run, const std::string& folder, int count) {
    const TListerCommands c(run, run.Root + "/" + folder);
    CheckMinimal(run, c.Threads, count, "limit loop, threads");
    CheckMinimal(run, c.Processes, count, "limit loop, processes");
    TimeCommand(c.Threads);
    TimeCommand(c.Lister);
    TListerTimes t;
    for (int r = 0; r < WarmRuns; ++r)
        t.Take(c, Nothing);
    Report(run, "vellitor-list " + SizeLabel(count) + " warm", t);
}

// Read from the disk, each run after the page cache was dropped. Where it can't be dropped (not
// root), the figures are taken warm and say why.
void BenchListerCold(TBenchRun& run, const std::string& folder, int count) {
    const TListerCommands c(run, run.Root + "/" + folder);
    const bool cold = DropPageCache();
    const std::string name = "vellitor-list " + SizeLabel(count) + (cold ? " cold" : " warm");
    if (!cold)
        std::printf("%s: the page cache can't be dropped here (not root?): taken warm\n",
                    name.c_str());
    TListerTimes t;
    for (int r = 0; r < ColdRuns; ++r)
        t.Take(c, cold ? DropPageCache : Nothing);
    Report(run, name, t);
}
