#include <algorithm>
#include <cstdio>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchClock.h"
#include "BenchItems.h"

extern char** environ;

namespace {

constexpr double IdleSeconds = 3;

using TFigures = std::map<std::string, double>;

// One run of the window program; empty when it failed. The start-up counts from the moment the
// process is spawned, so loading Qt's libraries is part of it.
TFigures RunWindow(const TBenchRun& run, const std::string& folder) {
    // Each run starts from the defaults, as the first start of the program does.
    unlink((run.Root + "/app/vellitor.INI").c_str());
    const std::string idle = std::to_string(IdleSeconds);
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const char* argv[] = {run.WindowBench.c_str(), run.Root.c_str(), folder.c_str(), idle.c_str(),
                          nullptr};
    const double spawned = Now();
    pid_t pid;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string output;
    char buffer[512];
    for (ssize_t n; rc == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    TFigures figures;
    std::istringstream words(output);
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos)
            figures[word.substr(0, eq)] = std::stod(word.substr(eq + 1));
    }
    if (figures.count("listed_at"))
        figures["startup"] = figures["listed_at"] - spawned;
    return figures;
}

struct TWindowRuns {
    std::vector<double> Startup, Peak, IdleCpu, IdleWall, Switches;
    bool Ok = true;

    void Add(const TFigures& f, int rows) {
        for (const char* key : {"startup", "rows", "memos", "boxes", "idle_cpu", "idle_wall",
                                "idle_switches", "idle_calls", "hwm_kib"})
            Ok = Ok && f.count(key) > 0;
        if (!Ok || f.at("rows") != rows || f.at("memos") != 1 || f.at("boxes") != 0 ||
            f.at("idle_calls") != 0) {
            Ok = false;
            return;
        }
        Startup.push_back(f.at("startup"));
        Peak.push_back(f.at("hwm_kib") * 1024);
        IdleCpu.push_back(f.at("idle_cpu"));
        IdleWall.push_back(f.at("idle_wall"));
        Switches.push_back(f.at("idle_switches"));
    }
};

double Max(const std::vector<double>& v) {
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

} // namespace

// Items 6 and 7. The window on an empty folder is Qt's own start-up and memory; what the listing
// adds on top of it is measured against the headless listing.
void BenchWindow(TBenchRun& run, const std::string& emptyFolder, const std::string& largeFolder) {
    TWindowRuns empty, large;
    for (int r = 0; r < 3; ++r) {
        empty.Add(RunWindow(run, emptyFolder), 0);
        large.Add(RunWindow(run, largeFolder), LargeCount);
    }
    run.Table.Check("window runs", empty.Ok && large.Ok,
                    "all rows listed, visible memos filled, no box, loader unhooked");
    if (!empty.Ok || !large.Ok)
        return;
    const double qt = Median(empty.Startup);
    const double window = Median(large.Startup);
    char ratio[64];
    std::snprintf(ratio, sizeof ratio, "%.3f x scan 100k", window / run.Scan100k);
    run.Table.Info("window start empty (Qt start-up)", qt, "ms", "start to idle, empty folder");
    run.Table.Info("window start 100k", window, "ms", ratio);
    run.Table.Ratio("window start 100k minus Qt start-up", window - qt, "ms", run.Scan100k,
                    "scan 100k", 1.5);
    // An idle program sleeps in one wait: no CPU, and no wake-ups but the one that ends the wait.
    std::vector<double> cpu = large.IdleCpu, switches = large.Switches;
    cpu.insert(cpu.end(), empty.IdleCpu.begin(), empty.IdleCpu.end());
    switches.insert(switches.end(), empty.Switches.begin(), empty.Switches.end());
    run.Table.Ratio("window idle CPU (worst of 6 runs)", Max(cpu), "ms", Median(large.IdleWall),
                    "idle wall time", 0.001);
    run.Table.Ratio("window idle wake-ups (worst of 6 runs)", Max(switches), "",
                    Median(large.IdleWall), "idle seconds", 1);
    run.Table.Ratio("window peak memory 100k minus empty", Median(large.Peak) - Median(empty.Peak),
                    "MB", 40e6, "budget", 1);
}
