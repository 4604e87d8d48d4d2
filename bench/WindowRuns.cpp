/*
 * Drives one window process through a fixed sequence of commands, judges the answers, and turns
 * the figures of several runs into table lines. RunWindow goes from start-up through the optional
 * parts of the plan to quit, and the order matters because a step starts from the list, mask and
 * folder the one before it left behind. The answers gather in one TWindowRun, whose Ok and Failure
 * carry the verdict on to CheckRuns. The figure functions then pick answers through member
 * pointers and reduce them to medians over the runs.
 */
#include "WindowRuns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "BenchClock.h"
#include "FolderChange.h"

namespace {

// One frame at 60 Hz.
constexpr double LatenessGoal = 0.016;
// The window shows what the input that leaves a scan asked for within this.
constexpr double LeavingGoal = 0.100;
// Between switching away and back: time enough for a change to be noticed.
constexpr useconds_t AwayMicroseconds = 500000;
constexpr int ChurnSeconds = 3;
// From a save to its memo shown.
constexpr double SaveGoal = 0.6;

std::string Number(int n) {
    return std::to_string(n);
}

// An answer came, with every file listed, the visible memos filled, no box and in time.
bool Good(const TFigures& f, int rows) {
    // A missing key counts as a wrong value, so an empty answer already fails at "answered".
    auto is = [&f](const char* key, double value) {
        const auto it = f.find(key);
        return it != f.end() && it->second == value;
    };
    return is("answered", 1) && is("rows", rows) && is("memos", 1) && is("boxes", 0) &&
           is("timeout", 0) && is("failed", 0);
}

// Holds only a reference, so the separate instances in RunWindow, Actions, LiveActions and Leaving
// work on the same Ok and Failure; the result must outlive them.
class TRunSteps {
public:
    TRunSteps(TWindowRun& result) : Result(result) {}

    // Keeps the answer and notes the first one that is wrong.
    void Note(TFigures& into, TFigures answer, int rows, const std::string& step) {
        // Stored even when it is wrong or an earlier step failed. Once Ok is false, Failure is
        // left alone here, so the step that broke first stays named. An empty answer adds no
        // figures to it, just the step's name.
        into = std::move(answer);
        if (Result.Ok && !Good(into, rows)) {
            Result.Ok = false;
            Result.Failure = step;
            for (const char* key : {"rows", "memos", "boxes", "timeout", "failed"})
                if (into.count(key))
                    Result.Failure +=
                        " " + std::string(key) + "=" + Number(static_cast<int>(into.at(key)));
        }
    }

private:
    TWindowRun& Result;
};

// While the window is shown and another program is active: a save, then a folder that changes
// all the time.
void LiveActions(TWindowProcess& window, TWindowRun& r, int rows) {
    TRunSteps steps(r);
    const std::string all = " " + Number(rows);
    window.Ask("leave", "left");
    TFigures settled;
    // Undoing the folder change has just altered the files again; without this wait, the update
    // for that could fall into the timing of the save.
    steps.Note(settled, window.Ask("settle" + all, "settled"), rows, "settle");
    steps.Note(r.Saved, window.Ask("save" + all, "saved"), rows, "save");
    steps.Note(r.Churned, window.Ask("churn " + Number(ChurnSeconds) + all, "churned"), rows,
               "changes 100 a second");
}

void Actions(TBenchRun& run, const TWindowPlan& plan, TWindowProcess& window, TWindowRun& r) {
    TRunSteps steps(r);
    const int rows = plan.Rows;
    const std::string all = " " + Number(rows);
    window.Ask("leave", "left");
    usleep(AwayMicroseconds);
    steps.Note(r.Activated0, window.Ask("activate" + all, "activated"), rows, "activate");
    // One name in five ends in .htm.
    steps.Note(r.MaskIn, window.Ask("mask *.htm " + Number(rows / 5), "masked"), rows / 5,
               "mask *.htm");
    // Brings the full list back, since the steps below expect all rows again; the second "time"
    // command likewise reverts the first.
    steps.Note(r.MaskOut, window.Ask("mask *.*" + all, "masked"), rows, "mask *.*");
    steps.Note(r.TimeOn, window.Ask("time" + all, "toggled"), rows, "date first");
    steps.Note(r.TimeOff, window.Ask("time" + all, "toggled"), rows, "size first");
    steps.Note(r.Dialog, window.Ask("copy" + all, "dialog"), rows, "file dialog");
    TFolderChange change(run.Maker, run.Root + "/" + plan.Folder, run.Root + "/stash", rows);
    window.Ask("leave", "left");
    // Made while the window is switched away from, so that the return to it has a changed folder
    // to deal with. The result is only kept here, so that the answer is still taken and Undo still
    // runs when the change failed.
    const bool changed = change.Apply();
    usleep(AwayMicroseconds);
    steps.Note(r.Activated1, window.Ask("activate" + all, "activated"), rows, "activate 1%");
    // Undo stands first because || would skip it after a failed Apply if the operands were
    // swapped.
    if (!change.Undo() || !changed) {
        r.Ok = false;
        r.Failure = "the folder change";
    }
    if (plan.Live)
        LiveActions(window, r, rows);
}

// From the folder, which lies right below the root: to the root, then the folder's scan left by
// each input in turn (the mask command leaves it for the same folder, one name in five).
void Leaving(const TWindowPlan& plan, TWindowProcess& window, TWindowRun& r) {
    // An "abandon" has to start at the root, where no files are listed, hence the 0 rows. Leaving
    // by the parent folder ends there by itself, but the mask command stays in the folder, so a
    // second "parent" is needed before the last scan. The close box comes last because the window
    // is gone after it.
    TRunSteps steps(r);
    const std::string folder = plan.Folder;
    steps.Note(r.Up, window.Ask("parent 0", "parent"), 0, "parent folder");
    steps.Note(r.LeftByParent, window.Ask("abandon " + folder + " parent 0", "abandoned"), 0,
               "leaving by the parent folder");
    steps.Note(
        r.LeftByMask,
        window.Ask("abandon " + folder + " mask *.htm " + Number(plan.Rows / 5), "abandoned"),
        plan.Rows / 5, "leaving by the mask command");
    steps.Note(r.UpAgain, window.Ask("parent 0", "parent"), 0, "parent folder again");
    steps.Note(r.LeftByClose, window.Ask("abandon " + folder + " close 0", "abandoned"), 0,
               "leaving by the close box");
    // An answer can pass Note although the scan was over before the input came, and its time would
    // then say nothing about leaving a scan. The count test guards at(), which throws on a missing
    // key.
    for (const TFigures* f : {&r.LeftByParent, &r.LeftByMask, &r.LeftByClose})
        if (r.Ok && (!f->count("left_while_busy") || f->at("left_while_busy") != 1)) {
            r.Ok = false;
            r.Failure = "a scan to leave (it ended before the input)";
        }
}

} // namespace

TWindowRun RunWindow(TBenchRun& run, const TWindowPlan& plan) {
    // Each run starts from the defaults, as the first start of the program does.
    unlink((run.Root + "/app/vellitor.INI").c_str());
    TWindowRun r;
    TRunSteps steps(r);
    TWindowProcess window(run.WindowBench, {run.Root, plan.Folder, Number(plan.Rows)}, plan.Env);
    r.Spawned = window.Spawned();
    // The later steps build on a complete first listing, so without one the run ends here and no
    // further command is sent.
    steps.Note(r.Started, window.Answer("started"), plan.Rows, "start");
    if (!r.Ok)
        return r;
    if (plan.Idle) {
        r.Idle = window.Ask("idle 3", "idle");
        if (!r.Idle.count("idle_calls") || r.Idle.at("idle_calls") != 0) {
            r.Ok = false;
            r.Failure = "idle";
        }
    }
    // Whatever this callback asks of the window, it has to leave all rows listed if Actions
    // follows, whose first activation expects them.
    if (plan.Between)
        plan.Between(window);
    if (plan.Actions)
        Actions(run, plan, window, r);
    if (plan.Leaving && r.Ok)
        Leaving(plan, window, r);
    // Finish is reached only once "quit" was answered, as it would otherwise wait for a process
    // that may not be ending. An earlier Failure is kept, being nearer to the cause.
    if (window.Ask("quit", "quit").empty() || !window.Finish()) {
        r.Ok = false;
        if (r.Failure.empty())
            r.Failure = "quit";
    }
    return r;
}

bool CheckRuns(TBenchRun& run, const std::vector<TWindowRun>& runs, const std::string& label) {
    std::string failure;
    for (const TWindowRun& r : runs)
        if (!r.Ok && failure.empty())
            failure = r.Failure;
    run.Table.Check("window runs " + label, failure.empty(),
                    failure.empty() ? "all rows listed, visible memos filled, no box"
                                    : "failed at: " + failure);
    return failure.empty();
}

double MedianOf(const std::vector<TWindowRun>& runs, TFigures TWindowRun::*answer,
                const std::string& key) {
    // Runs without the figure are left out of the median; -1 means that no run had it.
    std::vector<double> values;
    for (const TWindowRun& r : runs) {
        const TFigures& f = r.*answer;
        if (f.count(key))
            values.push_back(f.at(key));
    }
    return values.empty() ? -1 : Median(values);
}

void LatenessFigures(TBenchRun& run, const std::vector<TWindowRun>& runs,
                     const std::string& label) {
    // Takes the larger lateness of the two answers in each run first, then the median: runs of (4,
    // 9), (6, 5) and (12, 3) ms give 9, 6 and 12, so 9 ms. A missing figure enters as -1 and loses
    // to a measured one. Actions with a single answer name it twice.
    auto worst = [&runs](TFigures TWindowRun::*a, TFigures TWindowRun::*b) {
        std::vector<double> values;
        for (const TWindowRun& r : runs)
            values.push_back(std::max((r.*a).count("lateness") ? (r.*a).at("lateness") : -1,
                                      (r.*b).count("lateness") ? (r.*b).at("lateness") : -1));
        return Median(values);
    };
    const struct {
        const char* Name;
        TFigures TWindowRun::*First;
        TFigures TWindowRun::*Second;
    } actions[] = {
        {"start-up", &TWindowRun::Started, &TWindowRun::Started},
        {"activation 0% changed", &TWindowRun::Activated0, &TWindowRun::Activated0},
        {"activation 1% changed", &TWindowRun::Activated1, &TWindowRun::Activated1},
        {"mask change", &TWindowRun::MaskIn, &TWindowRun::MaskOut},
        {"date-first toggle", &TWindowRun::TimeOn, &TWindowRun::TimeOff},
        {"file dialog", &TWindowRun::Dialog, &TWindowRun::Dialog},
        {"100 changes a second", &TWindowRun::Churned, &TWindowRun::Churned},
    };
    // The first run stands for all, which supposes that they share one plan; without churn answers
    // the line is dropped.
    const bool live = !runs.empty() && !runs[0].Churned.empty();
    for (const auto& a : actions)
        if (a.First != &TWindowRun::Churned || live)
            run.Table.Ratio(std::string("lateness ") + a.Name + " " + label,
                            worst(a.First, a.Second), "ms", LatenessGoal, "one frame", 1);
    char shown[64];
    std::snprintf(shown, sizeof shown, "shown after %.2f ms, then its folder listed",
                  MedianOf(runs, &TWindowRun::Dialog, "shown") * 1000);
    run.Table.Info("file dialog " + label, MedianOf(runs, &TWindowRun::Dialog, "time"), "ms",
                   shown);
}

void LiveFigures(TBenchRun& run, const std::vector<TWindowRun>& runs, const std::string& label) {
    run.Table.Ratio("live update: save to memo shown " + label,
                    MedianOf(runs, &TWindowRun::Saved, "time"), "ms", SaveGoal, "goal", 1);
    // An update at most every 0.5 s from the trigger to the answer (the action and its tail of
    // 200 ms), the first one included.
    bool ok = !runs.empty(), first = true;
    double seen = 0, allowed = 0;
    for (const TWindowRun& r : runs) {
        const TFigures& f = r.Churned;
        if (!f.count("updates") || !f.count("time")) {
            ok = false;
            continue;
        }
        // For a time of 3.4 s: 3.6 / 0.5 is 7.2, rounded down to 7, plus the first update makes 8.
        const double most = std::floor((f.at("time") + 0.2) / 0.5) + 1;
        ok = ok && f.at("updates") >= 1 && f.at("updates") <= most;
        // Keeps the run nearest to its limit, or furthest over it: 7 of 8 beats 5 of 8. The flag
        // lets the first run in, since the starting 0 - 0 would otherwise beat every run below its
        // limit.
        if (first || f.at("updates") - most > seen - allowed) {
            seen = f.at("updates");
            allowed = most;
            first = false;
        }
    }
    char detail[96];
    std::snprintf(detail, sizeof detail, "%.0f seen, at most %.0f allowed (closest run)", seen,
                  allowed);
    run.Table.Check("live updates under 100 changes a second " + label, ok, detail);
}

void LeavingFigures(TBenchRun& run, const std::vector<TWindowRun>& runs, const std::string& label) {
    const struct {
        const char* Name;
        TFigures TWindowRun::*Answer;
    } ways[] = {
        {"the parent folder", &TWindowRun::LeftByParent},
        {"the mask command", &TWindowRun::LeftByMask},
        {"the close box", &TWindowRun::LeftByClose},
    };
    for (const auto& w : ways) {
        run.Table.Ratio(std::string("scan left by ") + w.Name + " " + label,
                        MedianOf(runs, w.Answer, "input_to_shown"), "ms", LeavingGoal,
                        "goal: 100 ms", 1);
        run.Table.Ratio(std::string("lateness leaving by ") + w.Name + " " + label,
                        MedianOf(runs, w.Answer, "lateness"), "ms", LatenessGoal, "one frame", 1);
    }
    // Here the medians come first and then the larger one, unlike in LatenessFigures: (4, 9), (6,
    // 5) and (12, 3) ms have medians 6 and 5, so 6 ms is shown.
    run.Table.Ratio("lateness parent folder " + label,
                    std::max(MedianOf(runs, &TWindowRun::Up, "lateness"),
                             MedianOf(runs, &TWindowRun::UpAgain, "lateness")),
                    "ms", LatenessGoal, "one frame", 1);
}
