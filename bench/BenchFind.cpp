#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

#include "BenchClock.h"
#include "BenchItems.h"
#include "BenchWorkers.h"
#include "WindowRuns.h"
#include "filelist/FileList.h"
#include "memo/FindText.h"
#include "memo/MemoSearch.h"

namespace {

constexpr int WarmRuns = 7;
constexpr int ColdRuns = 5;
constexpr int WindowRuns = 3;
constexpr double FirstMatchGoal = 0.1;
constexpr double FrameGoal = 0.016;
// A word of one of the generated lines, typed in capitals: ASCII letters in either case.
const char* const Typed = "INVOICE";

// The window's search of a folder it lists: every file's name, then its text.
class TSearch {
public:
    explicit TSearch(const std::string& dir) : Dir(dir) {
        List.ScanDirectory(TNativePath(dir), "*.*", false, false);
    }

    // Seconds for the whole search; found gets the native names of the files found.
    double Time(std::set<std::string>* found = nullptr) {
        const double start = Now();
        const TFolder folder{TNativePath(Dir)};
        const TFindText text(Typed);
        Found = 0;
        FindInFiles(
            BenchWorkers(), folder, List.IsEmpty() ? 0 : static_cast<size_t>(List.RowCount()), text,
            true,
            [this](size_t i) {
                TFoundFile f = List.Found(static_cast<int>(i));
                return TSearchFile{std::move(f.Name), std::move(f.Native), f.Size};
            },
            [this, found](size_t i) {
                ++Found;
                if (found)
                    found->insert(List.Found(static_cast<int>(i)).Native);
            });
        return Now() - start;
    }
    int Matches() const { return Found; }

private:
    std::string Dir;
    TFileList List{BenchWorkers()};
    int Found = 0;
};

std::vector<std::string> Peer(const std::string& dir) {
    return {"/usr/bin/rg", "-l", "-F", "-i", Typed, dir};
}

// Both must find the same files, and some but not all.
bool CheckSameFiles(TBenchRun& run, TSearch& search, const std::string& dir, int count) {
    std::set<std::string> own, peer;
    search.Time(&own);
    std::string listed;
    const bool ran = RunCommand(Peer(dir), {}, &listed) >= 0;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);)
        peer.insert(line.substr(line.rfind('/') + 1));
    const bool ok = ran && own == peer && !own.empty() && static_cast<int>(own.size()) < count;
    char detail[128];
    std::snprintf(detail, sizeof detail, "%zu files found, rg -l lists %zu%s", own.size(),
                  peer.size(), ran ? "" : " (rg did not run: scripts/install-deps.sh installs it)");
    run.Table.Check("find " + std::string(Typed) + " " + SizeLabel(count) + " same files as rg", ok,
                    detail);
    return ok;
}

double Worst(const std::vector<TFigures>& answers, const std::string& key) {
    double worst = -1;
    for (const TFigures& f : answers)
        worst = std::max(worst, f.count(key) ? f.at(key) : -1);
    return worst;
}

} // namespace

// The search as the window makes it of the files it lists, against ripgrep listing the files
// that hold the text (a process of its own, walking the folder); taken in turns. Returns how many
// files hold the text, -1 when the two disagree. Cold: each run after the page cache was dropped,
// where it may be (root); else warm, saying why.
int BenchFind(TBenchRun& run, const std::string& folder, int count, bool cold) {
    const std::string dir = run.Root + "/" + folder;
    TSearch search(dir);
    if (!CheckSameFiles(run, search, dir, count))
        return -1;
    const bool dropped = cold && DropPageCache();
    const std::string name = "find in memos " + SizeLabel(count) + (dropped ? " cold" : " warm");
    if (cold && !dropped)
        std::printf("%s: the page cache can't be dropped here (not root?): taken warm\n",
                    name.c_str());
    std::vector<double> own, peer;
    for (int r = 0; r < (cold ? ColdRuns : WarmRuns); ++r) {
        peer.push_back(!dropped || DropPageCache() ? TimeCommand(Peer(dir)) : -1);
        own.push_back(!dropped || DropPageCache() ? search.Time() : -1);
    }
    // The goal is set at 100k; a larger folder is shown for what it is.
    if (count > LargeCount)
        run.Table.Compared(name, Median(own), "ms", Median(peer), "peer: rg -l -F -i");
    else
        run.Table.Ratio(name, Median(own), "ms", Median(peer), "peer: rg -l -F -i", 1.0);
    return search.Matches();
}

// In the window: from the command (its box answered at once) to the first file found in the
// list, and the GUI thread's lateness until every file found is listed.
void BenchFindWindow(TBenchRun& run, const std::string& folder, int count, int matches) {
    const std::string label = SizeLabel(count);
    std::vector<TFigures> answers;
    std::vector<TWindowRun> runs;
    const std::string command = std::string("find ") + Typed + " " + std::to_string(matches);
    for (int r = 0; r < (count > LargeCount ? 1 : WindowRuns); ++r)
        runs.push_back(RunWindow(
            run, {folder, count, {}, false, false, [&answers, &command](TWindowProcess& window) {
                      answers.push_back(window.Ask(command, "found"));
                  }}));
    bool ok = CheckRuns(run, runs, "find " + label) && !answers.empty();
    std::vector<double> shown;
    for (const TFigures& f : answers) {
        ok = ok && f.count("rows") && f.at("rows") == matches && f.count("timeout") &&
             f.at("timeout") == 0 && f.count("shown") && f.at("shown") > 0;
        shown.push_back(f.count("shown") ? f.at("shown") : -1);
    }
    run.Table.Check("find in the window " + label, ok,
                    std::to_string(matches) + " files found listed, in time");
    run.Table.Ratio("find first match shown " + label, ok ? Median(shown) : -1, "ms",
                    FirstMatchGoal, "goal", 1);
    run.Table.Ratio("lateness find " + label, ok ? Worst(answers, "lateness") : -1, "ms", FrameGoal,
                    "one frame", 1);
    if (ok)
        run.Table.Info("find whole in the window " + label, Median([&] {
                           std::vector<double> t;
                           for (const TFigures& f : answers)
                               t.push_back(f.at("time"));
                           return t;
                       }()),
                       "ms", "until every file found is listed");
}
