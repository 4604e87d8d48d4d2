#include <cstdio>

#include "BenchClock.h"
#include "BenchItems.h"
#include "WindowRuns.h"

namespace {

constexpr int Runs = 3;
constexpr int DelayMicroseconds = 5000;

} // namespace

// Every open, stat and read under the folder, and every 64th entry read there, waits 5 ms first,
// as on a network share without an attribute cache. The window on an empty folder, under the
// same preload, is Qt's own start-up; the reference is a status call of each file in turn.
void BenchSlowMount(TBenchRun& run, const std::string& emptyFolder, const std::string& folder) {
    const std::string label = "slow " + SizeLabel(SlowCount);
    if (run.SlowFs.empty()) {
        for (const char* figure : {"window runs", "lateness (every action)", "listing"})
            run.Table.Skip(std::string(figure) + " " + label,
                           "the slow-mount library is not there (../shared/tools/slowfs/)");
        return;
    }
    const std::string dir = run.Root + "/" + folder;
    const std::vector<std::string> env = {"LD_PRELOAD=" + run.SlowFs, "SLOWFS_PREFIX=" + dir,
                                          "SLOWFS_US=" + std::to_string(DelayMicroseconds)};
    std::vector<TWindowRun> empty, slow;
    std::vector<double> stats;
    for (int r = 0; r < Runs; ++r) {
        empty.push_back(RunWindow(run, {emptyFolder, 0, env, false, false, {}}));
        slow.push_back(
            RunWindow(run, {folder, SlowCount, env, false, true, [&](TWindowProcess&) {
                                stats.push_back(TimeCommand({run.Minimal, "-s", dir}, env));
                            }}));
    }
    // Were the calls slowed at all, the reference would be far below this.
    const double statFloor = SlowCount * DelayMicroseconds / 1e6;
    char detail[96];
    std::snprintf(detail, sizeof detail, "%d status calls took %.2f s, at least %.2f s", SlowCount,
                  Median(stats), statFloor);
    run.Table.Check("slow mount in effect", Median(stats) >= statFloor, detail);
    const bool emptyOk = CheckRuns(run, empty, "empty under the preload");
    if (!CheckRuns(run, slow, label) || !emptyOk)
        return;
    LatenessFigures(run, slow, label);
    std::vector<double> qtStarts, starts;
    for (const TWindowRun& r : empty)
        qtStarts.push_back(r.Startup());
    for (const TWindowRun& r : slow)
        starts.push_back(r.Startup());
    run.Table.Ratio("listing " + label + " minus Qt start-up", Median(starts) - Median(qtStarts),
                    "ms", Median(stats), "stat one by one", 0.25);
}
