/*
 * Measures a folder's full listing and its refresh, and checks the rows in the same rounds, so
 * that a fast but wrong result fails. BenchListing takes three measurements in turn over one
 * folder: the scan against find, a refresh with nothing changed, and a refresh after a change.
 * Each round starts from a new list; the refresh rounds scan it, mark its memos and only then
 * refresh it. The last measurement alters the folder on disk and has to put it back before the
 * next round scans it.
 */
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <unordered_map>

#include "BenchClock.h"
#include "BenchItems.h"
#include "BenchWorkers.h"
#include "FolderChange.h"
#include "filelist/FileList.h"

namespace {

const bool Ascending = false;
const bool SizeFirst = false;

std::string Label(const std::string& what, int count) {
    return what + " " + SizeLabel(count);
}

// Nine rounds up to 10,000 files, five up to 100,000, three above. Both comparisons are strict, so
// exactly 100,000 files take five. The counts are odd, which gives the median a middle timing.
int Runs(int count) {
    return count > LargeCount ? 3 : count > SmallCount ? 5 : 9;
}

// The full listing, timed: the reference of a refresh, taken in the same round.
std::unique_ptr<TFileList> Scan(const std::string& dir, std::vector<double>& times) {
    // Built before the clock starts, so the figure holds the scan alone.
    auto list = std::make_unique<TFileList>(BenchWorkers());
    const double start = Now();
    list->ScanDirectory(TNativePath(dir), "*.*", SizeFirst, Ascending);
    times.push_back(Now() - start);
    return list;
}

// Each memo is made from its own row, so that comparing it with Marker again after a refresh tells
// a kept memo from a lost or misplaced one.
void MarkMemos(TFileList& list) {
    for (int i = 0; i < list.RowCount(); ++i)
        list.SetCell(fcMemo, i, Marker(list.Row(i)));
}

// Item 1: the listing against find doing the same work (read the folder, stat, format a line).
void BenchScan(TBenchRun& run, const std::string& dir, int count) {
    const std::vector<std::string> find = {"/usr/bin/find", dir, "-maxdepth", "1",
                                           "-type",         "f", "-printf",   "%f %s %T@\n"};
    TimeCommand(find); // warms the caches for both
    std::vector<double> scans, finds;
    bool rowsOk = true;
    for (int r = 0; r < Runs(count); ++r) {
        finds.push_back(TimeCommand(find));
        auto list = std::make_unique<TFileList>(BenchWorkers());
        const double start = Now();
        list->ScanDirectory(TNativePath(dir), "*.*", SizeFirst, Ascending);
        scans.push_back(Now() - start);
        // After a failed round the later ones are still timed, but their rows are no longer looked
        // at.
        rowsOk = rowsOk && list->FileCount() == count && IsSorted(*list);
    }
    run.Table.Check(Label("scan rows", count), rowsOk, "every file listed once, in name order");
    run.Table.Ratio(Label("scan", count), Median(scans), "ms", Median(finds), "peer: find", 1.5);
}

// Item 2: nothing changed, so nothing may change in the list.
void BenchRefreshUnchanged(TBenchRun& run, const std::string& dir, int count) {
    std::vector<double> times, scans;
    bool kept = true;
    for (int r = 0; r < Runs(count); ++r) {
        auto list = Scan(dir, scans);
        MarkMemos(*list);
        struct : TFileListObserver {
            int Changes = 0;
            void AboutToReset() override { ++Changes; }
            void RowsAboutToBeInserted(int, int) override { ++Changes; }
            void RowsAboutToBeRemoved(int, int) override { ++Changes; }
            void RowsChanged(int, int) override { ++Changes; }
        } events;
        // Attached after the scan and the marking, so that only what the refresh reports is
        // counted.
        list->SetObserver(&events);
        const double start = Now();
        list->RefreshList(TNativePath(dir), "*.*", SizeFirst, Ascending);
        times.push_back(Now() - start);
        kept = kept && events.Changes == 0 && list->FileCount() == count;
        // Runs after the time is taken, and stops at the first memo that differs.
        for (int i = 0; kept && i < list->RowCount(); ++i)
            kept = list->Row(i).Memo == Marker(list->Row(i));
    }
    run.Table.Check(Label("refresh unchanged rows", count), kept,
                    "no row changed, every memo kept");
    run.Table.Ratio(Label("refresh unchanged", count), Median(times), "ms", Median(scans),
                    "own scan", 2);
}

// Item 3: rows of vanished files go, new files come in, changed ones lose their memos, and the
// memos of every other row stay.
void BenchRefreshChanged(TBenchRun& run, const std::string& dir, int count) {
    TFolderChange change(run.Maker, dir, run.Root + "/stash", count);
    std::vector<double> times, scans;
    bool ok = true;
    for (int r = 0; r < Runs(count); ++r) {
        auto list = Scan(dir, scans);
        MarkMemos(*list);
        // Copied before the refresh changes the rows, so that Verify can be given the state from
        // before.
        std::unordered_map<std::string, std::string> infos;
        for (int i = 0; i < list->RowCount(); ++i)
            infos[list->Row(i).Native] = list->Row(i).Info;
        // The call stands before ok so that it runs even after a failed round; the other way
        // round, && would skip it. The same holds for Verify and Undo below.
        ok = change.Apply() && ok;
        const double start = Now();
        list->RefreshList(TNativePath(dir), "*.*", SizeFirst, Ascending);
        times.push_back(Now() - start);
        ok = change.Verify(*list, infos, count) && ok;
        // The next round's scan and Apply start from the folder as it was generated, so the change
        // is undone within the round.
        ok = change.Undo() && ok;
    }
    run.Table.Check(Label("refresh 1% changed rows", count), ok,
                    "gone, new, changed rows right; other memos kept");
    run.Table.Ratio(Label("refresh 1% changed", count), Median(times), "ms", Median(scans),
                    "own scan", 2);
}

} // namespace

void BenchListing(TBenchRun& run, const std::string& folder, int count) {
    const std::string dir = run.Root + "/" + folder;
    BenchScan(run, dir, count);
    BenchRefreshUnchanged(run, dir, count);
    BenchRefreshChanged(run, dir, count);
}
