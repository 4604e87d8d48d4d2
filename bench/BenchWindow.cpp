/*
 * Measures the window program's start-up, idleness, peak memory and lateness. BenchWindow
 * alternates runs on the empty and the large folder, and during each large run a callback takes a
 * headless scan and refresh, so that both sides are timed under like conditions. The start, idle,
 * activation and lateness figures follow only when CheckRuns accepts both groups, because several
 * of them subtract one group from the other. The huge folder comes last, and only when Huge is
 * set.
 */
#include <algorithm>
#include <cstdio>
#include <memory>

#include "BenchClock.h"
#include "BenchItems.h"
#include "WindowRuns.h"
#include "filelist/FileList.h"

namespace {

constexpr int Runs = 3;
constexpr int HugeRuns = 1;
constexpr int ProbeBlockMs = 200;

// The headless listing and refresh of the folder the window shows, timed while the window waits.
struct THeadlessTimes {
    std::vector<double> Scans, Refreshes;

    // The refresh works on the list just scanned, so it finds nothing to change as long as the
    // folder stays as it is.
    void Take(const std::string& dir) {
        auto list = std::make_unique<TFileList>();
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

void StartFigures(TBenchRun& run, const std::vector<TWindowRun>& empty,
                  const std::vector<TWindowRun>& large, const THeadlessTimes& headless) {
    std::vector<double> qtStarts, starts;
    for (const TWindowRun& r : empty)
        qtStarts.push_back(r.Startup());
    for (const TWindowRun& r : large)
        starts.push_back(r.Startup());
    // Qt's share is taken off the start before comparing: a start of 0.30 s, 0.20 s of it Qt's,
    // against a scan of 0.08 s gives 0.10 / 0.08 = 1.25, within the goal of 1.5.
    const double qt = Median(qtStarts), window = Median(starts), scan = Median(headless.Scans);
    char ratio[64];
    std::snprintf(ratio, sizeof ratio, "%.3f x scan 100k", window / scan);
    run.Table.Info("window start empty (Qt start-up)", qt, "ms", "start to idle, empty folder");
    run.Table.Info("window start 100k", window, "ms", ratio);
    run.Table.Ratio("window start 100k minus Qt start-up", window - qt, "ms", scan, "scan 100k",
                    1.5);
}

// An idle program sleeps in one wait: no CPU, and no wake-ups but the one that ends the wait.
void IdleFigures(TBenchRun& run, const std::vector<TWindowRun>& empty,
                 const std::vector<TWindowRun>& large) {
    // Runs on both folders are pooled, three of each, and judged by the worst, so that a single
    // busy run is not hidden by a median.
    std::vector<double> cpu = Values(large, &TWindowRun::Idle, "idle_cpu"),
                        switches = Values(large, &TWindowRun::Idle, "idle_switches");
    for (double v : Values(empty, &TWindowRun::Idle, "idle_cpu"))
        cpu.push_back(v);
    for (double v : Values(empty, &TWindowRun::Idle, "idle_switches"))
        switches.push_back(v);
    // Serves as the reference for both idle figures: over 5 s of waiting, the goals allow 5 ms of
    // CPU and 5 wake-ups.
    const double wall = MedianOf(large, &TWindowRun::Idle, "idle_wall");
    run.Table.Ratio("window idle CPU (worst of 6 runs)", Max(cpu), "ms", wall, "idle wall time",
                    0.001);
    run.Table.Ratio("window idle wake-ups (worst of 6 runs)", Max(switches), "", wall,
                    "idle seconds", 1);
    // The figures are in KiB, hence the 1024: 30,000 KiB more than the empty window is 30.7 MB,
    // within the 40 MB budget.
    const double peak = (MedianOf(large, &TWindowRun::Idle, "hwm_kib") -
                         MedianOf(empty, &TWindowRun::Idle, "hwm_kib")) *
                        1024;
    run.Table.Ratio("window peak memory 100k minus empty", peak, "MB", 40e6, "budget", 1);
}

void HugeWindow(TBenchRun& run, const std::string& folder) {
    std::vector<TWindowRun> runs;
    for (int r = 0; r < HugeRuns; ++r)
        runs.push_back(RunWindow(run, {folder, HugeCount, {}, false, true, {}}));
    if (CheckRuns(run, runs, SizeLabel(HugeCount)))
        LatenessFigures(run, runs, SizeLabel(HugeCount));
}

} // namespace

// The window on an empty folder is Qt's own start-up and memory; what the listing adds on top of
// it is measured against the headless listing, taken while the same run's window waits.
void BenchWindow(TBenchRun& run, const std::string& emptyFolder, const std::string& largeFolder,
                 const std::string& hugeFolder) {
    std::vector<TWindowRun> empty, large;
    THeadlessTimes headless;
    // Stays -1, and so fails CheckProbe, unless the window answers with a lateness.
    double probeLateness = -1;
    for (int r = 0; r < Runs; ++r) {
        TWindowPlan emptyPlan{emptyFolder, 0, {}, true, false, {}};
        // Only the first empty run holds the GUI thread on purpose; one such test is enough to
        // judge the probe.
        if (r == 0)
            emptyPlan.Between = [&probeLateness](TWindowProcess& window) {
                const TFigures f = window.Ask("block " + std::to_string(ProbeBlockMs), "blocked");
                probeLateness = f.count("lateness") ? f.at("lateness") : -1;
            };
        empty.push_back(RunWindow(run, emptyPlan));
        const std::string dir = run.Root + "/" + largeFolder;
        // headless is captured by reference, as it gathers the times of all rounds; dir is copied
        // into the callback.
        large.push_back(RunWindow(
            run, {largeFolder, LargeCount, {}, true, true, [&headless, dir](TWindowProcess&) {
                      headless.Take(dir);
                  }}));
    }
    CheckProbe(run, probeLateness);
    const bool emptyOk = CheckRuns(run, empty, "empty");
    // CheckRuns stands left of && so that the large runs are checked even when the empty ones have
    // failed.
    if (CheckRuns(run, large, SizeLabel(LargeCount)) && emptyOk) {
        StartFigures(run, empty, large, headless);
        IdleFigures(run, empty, large);
        // The goal is a twentieth of a headless refresh: with a RefreshList of 40 ms, activating
        // the window may take 2 ms.
        run.Table.Ratio("activation unchanged 100k",
                        MedianOf(large, &TWindowRun::Activated0, "time"), "ms",
                        Median(headless.Refreshes), "RefreshList", 0.05);
        LatenessFigures(run, large, SizeLabel(LargeCount));
    }
    if (run.Huge)
        HugeWindow(run, hugeFolder);
}
