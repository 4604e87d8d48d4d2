#pragma once
#include <functional>
#include <string>
#include <vector>

#include "BenchItems.h"
#include "WindowProcess.h"

// What one run of the window program is to do.
struct TWindowPlan {
    std::string Folder; // below the root
    int Rows = 0;
    std::vector<std::string> Env; // extra variables of the process
    bool Idle = false;            // the idle figures after the start-up
    bool Actions = true;          // activation, mask, date-first toggle, file dialog
    // Runs while the listed window waits, before the actions: references taken in the same run,
    // and commands of its own.
    std::function<void(TWindowProcess& window)> Between;
    // Then scans of Folder left by the parent folder, the mask command and the close box; Folder
    // is right below the root.
    bool Leaving = false;
    bool Live = false; // after the actions, a save and a folder changing all the time
};

// The answers of one run, each empty when it did not come.
struct TWindowRun {
    double Spawned = 0;
    TFigures Started, Idle, Activated0, Activated1, MaskIn, MaskOut, TimeOn, TimeOff, Dialog;
    TFigures Saved, Churned; // with Live
    TFigures Up, UpAgain, LeftByParent, LeftByMask, LeftByClose;
    bool Ok = true;
    std::string Failure; // the first answer that was wrong

    // From the spawning of the process to the listing complete with the visible memos filled.
    double Startup() const { return Started.at("end_at") - Spawned; }
};

TWindowRun RunWindow(TBenchRun& run, const TWindowPlan& plan);

// A check line for the runs, and whether they may be measured.
bool CheckRuns(TBenchRun& run, const std::vector<TWindowRun>& runs, const std::string& label);

// The lateness of each action on one folder: the median over the runs of each run's worst, with
// the goal of one frame (16 ms).
void LatenessFigures(TBenchRun& run, const std::vector<TWindowRun>& runs, const std::string& label);

// The time from a save to its memo shown, against its goal, and that a folder changing all the
// time was followed at most twice a second.
void LiveFigures(TBenchRun& run, const std::vector<TWindowRun>& runs, const std::string& label);
// The leaving figures: from the input that leaves a scan to the window showing the new state,
// with the goal of 100 ms, and the lateness of the same actions.
void LeavingFigures(TBenchRun& run, const std::vector<TWindowRun>& runs, const std::string& label);

// The median of one figure of one answer over the runs.
double MedianOf(const std::vector<TWindowRun>& runs, TFigures TWindowRun::*answer,
                const std::string& key);
