#include <cstdio>

#include "BenchClock.h"
#include "BenchItems.h"
#include "WindowRuns.h"

namespace {

constexpr int Runs = 3;
constexpr int DelayMicroseconds = 5000;

} // namespace

// Every open, stat and read under the folder, and every 64th entry read there, waits 5 ms first,
// as on a network share without an attribute cache (the project's own preload). The window on an
// empty folder, under the same preload, is Qt's own start-up; the limit is a status call of each
// file over as many threads as the machine has, under the same preload.
void BenchSlowMount(TBenchRun& run, const std::string& emptyFolder, const std::string& folder) {
    const std::string label = "slow " + SizeLabel(SlowCount);
    const std::string dir = run.Root + "/" + folder;
    const std::vector<std::string> env = {"LD_PRELOAD=" + run.SlowMount, "SLOWMOUNT_DIR=" + dir,
                                          "SLOWMOUNT_US=" + std::to_string(DelayMicroseconds)};
    std::vector<TWindowRun> empty, slow;
    std::vector<double> stats, oneByOne;
    for (int r = 0; r < Runs; ++r) {
        empty.push_back(RunWindow(run, {emptyFolder, 0, env, false, false, {}}));
        slow.push_back(
            RunWindow(run, {folder, SlowCount, env, false, true,
                            [&](TWindowProcess&) {
                                stats.push_back(TimeCommand(
                                    {run.Minimal, "-s", "-t", std::to_string(Cores()), dir}, env));
                                if (r == 0)
                                    oneByOne.push_back(TimeCommand({run.Minimal, "-s", dir}, env));
                            },
                            true}));
    }
    // Were the calls slowed at all, one after another would take at least this.
    const double statFloor = SlowCount * DelayMicroseconds / 1e6;
    char detail[96];
    std::snprintf(detail, sizeof detail, "%d status calls in turn took %.2f s, at least %.2f s",
                  SlowCount, Median(oneByOne), statFloor);
    run.Table.Check("slow mount in effect", Median(oneByOne) >= statFloor, detail);
    const bool emptyOk = CheckRuns(run, empty, "empty under the preload");
    if (!CheckRuns(run, slow, label) || !emptyOk)
        return;
    LatenessFigures(run, slow, label);
    LeavingFigures(run, slow, label);
    std::vector<double> qtStarts, starts;
    for (const TWindowRun& r : empty)
        qtStarts.push_back(r.Startup());
    for (const TWindowRun& r : slow)
        starts.push_back(r.Startup());
    const double listing = Median(starts) - Median(qtStarts);
    run.Table.Ratio("listing " + label + " minus Qt start-up", listing, "ms", Median(stats),
                    "limit, status, " + std::to_string(Cores()) + " threads", 1.3);
    run.Table.Compared("listing " + label + " minus Qt start-up", listing, "ms", Median(oneByOne),
                       "limit, status, one thread");
}
