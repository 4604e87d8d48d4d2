#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "BenchClock.h"
#include "BenchItems.h"
#include "BenchWorkers.h"
#include "WindowRuns.h"
#include "filelist/FileList.h"

namespace {

constexpr int Runs = 3;
constexpr int HugeRuns = 1;
constexpr int ProbeBlockMs = 200;

constexpr double BytesPerRowGoal = 100;

// The headless listing and refresh of the folder the window shows, and the limit of its status
// calls over as many threads as the machine has, timed while the window waits.
struct THeadlessTimes {
    std::vector<double> Scans, Refreshes, Stats;

    void Take(const TBenchRun& run, const std::string& dir) {
        Stats.push_back(TimeCommand({run.Minimal, "-s", "-t", std::to_string(Cores()), dir}));
        auto list = std::make_unique<TFileList>(BenchWorkers());
        double start = Now();
        list->ScanDirectory(TNativePath(dir), "*.*", false, false);
        Scans.push_back(Now() - start);
        start = Now();
        list->RefreshList(TNativePath(dir), "*.*", false, false);
        Refreshes.push_back(Now() - start);
    }
};

// The member pointer picks which of a run's figure sets to search. Runs without the key are left
// out, so the result can be shorter than runs, or empty.
std::vector<double> Values(const std::vector<TWindowRun>& runs, TFigures TWindowRun::*answer,
                           const std::string& key) {
    std::vector<double> values;
    for (const TWindowRun& r : runs)
        if ((r.*answer).count(key))
            values.push_back((r.*answer).at(key));
    return values;
}

// -1 for no values makes Ratio report a missing figure as over, where 0 would look perfect.
double Max(const std::vector<double>& v) {
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

// The probe must see a GUI thread held on purpose as late as it was held.
void CheckProbe(TBenchRun& run, double lateness) {
    const double held = ProbeBlockMs / 1000.0;
    char detail[96];
    std::snprintf(detail, sizeof detail, "GUI thread held %d ms, probe saw %.1f ms late",
                  ProbeBlockMs, lateness * 1000);
    // With 200 ms held, readings from 188 to 250 ms pass; the -1 of a missing answer fails.
    run.Table.Check("lateness probe", lateness >= held - 0.012 && lateness <= held + 0.05, detail);
}

double StartupOf(const std::vector<TWindowRun>& runs) {
    std::vector<double> starts;
    for (const TWindowRun& r : runs)
        starts.push_back(r.Startup());
    return Median(starts);
}

double HwmOf(const std::vector<TWindowRun>& runs) {
    return MedianOf(runs, &TWindowRun::Idle, "hwm_kib") * 1024;
}

// From the process spawned to the first screenful of memos shown, less Qt's own start-up.
double FirstScreenful(const std::vector<TWindowRun>& runs, double qt) {
    return StartupOf(runs) - qt;
}

void StartFigures(TBenchRun& run, const std::vector<TWindowRun>& runs, double qt,
                  const THeadlessTimes& headless, int rows) {
    const std::string size = SizeLabel(rows);
    const double window = FirstScreenful(runs, qt);
    run.Table.Ratio("first screenful " + size + " minus Qt", window, "ms", Median(headless.Stats),
                    "limit, status, " + std::to_string(Cores()) + " threads", 1.3);
    if (!headless.Scans.empty())
        run.Table.Compared("first screenful " + size + " minus Qt", window, "ms",
                           Median(headless.Scans), "own scan, headless");
}

// What the rows cost in resident memory: the peak of the window less that of an empty one.
void MemoryFigures(TBenchRun& run, const std::vector<TWindowRun>& runs, double emptyHwm, int rows) {
    const double hwm = HwmOf(runs);
    run.Table.Ratio("window resident per row " + SizeLabel(rows), (hwm - emptyHwm) / rows, "B",
                    BytesPerRowGoal, "goal", 1);
    run.Table.Info("window peak resident " + SizeLabel(rows), hwm, "MB", "VmHWM");
}

// An idle program sleeps in one wait: no CPU, and no wake-ups but the one that ends the wait.
void IdleFigures(TBenchRun& run, const std::vector<TWindowRun>& empty,
                 const std::vector<TWindowRun>& large) {
    std::vector<double> cpu = Values(large, &TWindowRun::Idle, "idle_cpu"),
                        switches = Values(large, &TWindowRun::Idle, "idle_switches");
    for (double v : Values(empty, &TWindowRun::Idle, "idle_cpu"))
        cpu.push_back(v);
    for (double v : Values(empty, &TWindowRun::Idle, "idle_switches"))
        switches.push_back(v);
    const double wall = MedianOf(large, &TWindowRun::Idle, "idle_wall");
    run.Table.Ratio("window idle CPU (worst of 6 runs)", Max(cpu), "ms", wall, "idle wall time",
                    0.001);
    run.Table.Ratio("window idle wake-ups (worst of 6 runs)", Max(switches), "", wall,
                    "idle seconds", 1);
}

// The first screenful's growth from 100k to 1M rows, as an exponent of n.
void GrowthFigure(TBenchRun& run, double large, double huge) {
    const double exponent = large > 0 && huge > 0 ? std::log10(huge / large) : -1;
    run.Table.Ratio("first screenful growth 100k to 1M", exponent, "", 1, "exponent of n, linear",
                    1.02);
}

// Returns the first screenful's time, or -1.
double HugeWindow(TBenchRun& run, const std::string& folder, double qt, double emptyHwm) {
    std::vector<TWindowRun> runs;
    THeadlessTimes headless;
    const std::string dir = run.Root + "/" + folder;
    for (int r = 0; r < HugeRuns; ++r)
        runs.push_back(RunWindow(
            run, {folder, HugeCount, {}, true, true, [&headless, &run, dir](TWindowProcess&) {
                      headless.Stats.push_back(
                          TimeCommand({run.Minimal, "-s", "-t", std::to_string(Cores()), dir}));
                  }}));
    if (!CheckRuns(run, runs, SizeLabel(HugeCount)))
        return -1;
    StartFigures(run, runs, qt, headless, HugeCount);
    MemoryFigures(run, runs, emptyHwm, HugeCount);
    LatenessFigures(run, runs, SizeLabel(HugeCount));
    return FirstScreenful(runs, qt);
}

} // namespace

// The window on an empty folder is Qt's own start-up and memory; what the listing adds on top of
// it is measured against the headless listing, taken while the same run's window waits.
void BenchWindow(TBenchRun& run, const std::string& emptyFolder, const std::string& largeFolder,
                 const std::string& hugeFolder) {
    std::vector<TWindowRun> empty, large;
    THeadlessTimes headless;
    double probeLateness = -1;
    for (int r = 0; r < Runs; ++r) {
        TWindowPlan emptyPlan{emptyFolder, 0, {}, true, false, {}};
        if (r == 0)
            emptyPlan.Between = [&probeLateness](TWindowProcess& window) {
                const TFigures f = window.Ask("block " + std::to_string(ProbeBlockMs), "blocked");
                probeLateness = f.count("lateness") ? f.at("lateness") : -1;
            };
        empty.push_back(RunWindow(run, emptyPlan));
        const std::string dir = run.Root + "/" + largeFolder;
        TWindowPlan largePlan{
            largeFolder, LargeCount,
            {},          true,
            true,        [&headless, &run, dir](TWindowProcess&) { headless.Take(run, dir); }};
        largePlan.Live = true;
        large.push_back(RunWindow(run, largePlan));
    }
    CheckProbe(run, probeLateness);
    const bool emptyOk = CheckRuns(run, empty, "empty");
    const bool largeOk = CheckRuns(run, large, SizeLabel(LargeCount));
    if (!emptyOk)
        return;
    const double qt = StartupOf(empty), emptyHwm = HwmOf(empty);
    run.Table.Info("window start empty (Qt start-up)", qt, "ms", "start to idle, empty folder");
    double largeStart = -1;
    if (largeOk) {
        StartFigures(run, large, qt, headless, LargeCount);
        largeStart = FirstScreenful(large, qt);
        IdleFigures(run, empty, large);
        MemoryFigures(run, large, emptyHwm, LargeCount);
        run.Table.Ratio("activation unchanged 100k",
                        MedianOf(large, &TWindowRun::Activated0, "time"), "ms",
                        Median(headless.Refreshes), "own full refresh", 0.05);
        LatenessFigures(run, large, SizeLabel(LargeCount));
        LiveFigures(run, large, SizeLabel(LargeCount));
    }
    if (run.Huge)
        GrowthFigure(run, largeStart, HugeWindow(run, hugeFolder, qt, emptyHwm));
}
