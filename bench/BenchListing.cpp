#include <cstdio>
#include <memory>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "BenchClock.h"
#include "BenchItems.h"
#include "filelist/CompareNames.h"
#include "filelist/FileList.h"

namespace {

const bool Ascending = false;
const bool SizeFirst = false;

std::string Label(const std::string& what, int count) {
    return what + " " + std::to_string(count / 1000) + "k";
}

int Runs(int count) {
    return count > SmallCount ? 5 : 9;
}

bool IsSorted(const TFileList& list) {
    for (int i = 1; i < list.RowCount(); ++i)
        if (CompareNames(list.Row(i - 1).Name, list.Row(i).Name) > 0)
            return false;
    return true;
}

std::unique_ptr<TFileList> Scan(const std::string& dir) {
    auto list = std::make_unique<TFileList>();
    list->ScanDirectory(TNativePath(dir), "*.*", SizeFirst, Ascending);
    return list;
}

std::string Marker(const TFileRow& row) {
    return "memo of " + row.Native;
}

void MarkMemos(TFileList& list) {
    for (int i = 0; i < list.RowCount(); ++i)
        list.SetCell(fcMemo, i, Marker(list.Row(i)));
}

// Item 1: the listing against find doing the same work (read the folder, stat, format a line).
void BenchScan(TBenchRun& run, const std::string& dir, int count, double& scanTime) {
    const std::vector<std::string> find = {"/usr/bin/find", dir, "-maxdepth", "1",
                                           "-type",         "f", "-printf",   "%f %s %T@\n"};
    TimeCommand(find); // warms the caches for both
    std::vector<double> scans, finds;
    bool rowsOk = true;
    for (int r = 0; r < Runs(count); ++r) {
        finds.push_back(TimeCommand(find));
        auto list = std::make_unique<TFileList>();
        const double start = Now();
        list->ScanDirectory(TNativePath(dir), "*.*", SizeFirst, Ascending);
        scans.push_back(Now() - start);
        rowsOk = rowsOk && list->FileCount() == count && IsSorted(*list);
    }
    scanTime = Median(scans);
    run.Table.Check(Label("scan rows", count), rowsOk, "every file listed once, in name order");
    run.Table.Ratio(Label("scan", count), scanTime, "ms", Median(finds), "find", 1.5);
}

// Item 2: nothing changed, so nothing may change in the list.
void BenchRefreshUnchanged(TBenchRun& run, const std::string& dir, int count, double scanTime) {
    std::vector<double> times;
    bool kept = true;
    for (int r = 0; r < Runs(count); ++r) {
        auto list = Scan(dir);
        MarkMemos(*list);
        struct : TFileListObserver {
            int Changes = 0;
            void AboutToReset() override { ++Changes; }
            void RowsAboutToBeInserted(int, int) override { ++Changes; }
            void RowsAboutToBeRemoved(int, int) override { ++Changes; }
            void RowsChanged(int, int) override { ++Changes; }
        } events;
        list->SetObserver(&events);
        const double start = Now();
        list->RefreshList(TNativePath(dir), "*.*", SizeFirst, Ascending);
        times.push_back(Now() - start);
        kept = kept && events.Changes == 0 && list->FileCount() == count;
        for (int i = 0; kept && i < list->RowCount(); ++i)
            kept = list->Row(i).Memo == Marker(list->Row(i));
    }
    run.Table.Check(Label("refresh unchanged rows", count), kept,
                    "no row changed, every memo kept");
    run.Table.Ratio(Label("refresh unchanged", count), Median(times), "ms", scanTime, "scan", 2);
}

// 1% of the files each removed, added and changed; the folder is put back afterwards.
class TFolderChange {
public:
    TFolderChange(TBenchRun& run, const std::string& dir, int count)
        : Run(run), Dir(dir), Stash(run.Root + "/stash"), Step(100) {
        for (int i = 0; i < count; i += Step) {
            Removed.push_back(TFolderMaker::Name(i, ""));
            Changed.push_back(TFolderMaker::Name(i + Step / 2, ""));
            ChangedIndex.push_back(i + Step / 2);
            Added.push_back(TFolderMaker::Name(i / Step, "new"));
        }
    }

    bool Apply() {
        bool ok = true;
        for (const std::string& name : Removed)
            ok = rename((Dir + "/" + name).c_str(), (Stash + "/" + name).c_str()) == 0 && ok;
        for (const std::string& name : Changed)
            ok = Append(Dir + "/" + name) && ok;
        for (size_t i = 0; i < Added.size(); ++i)
            ok = Run.Maker.Make(Dir + "/" + Added[i], static_cast<int>(i), "new") && ok;
        return ok;
    }

    bool Undo() {
        bool ok = true;
        for (const std::string& name : Removed)
            ok = rename((Stash + "/" + name).c_str(), (Dir + "/" + name).c_str()) == 0 && ok;
        for (size_t i = 0; i < Changed.size(); ++i)
            ok = Run.Maker.Make(Dir + "/" + Changed[i], ChangedIndex[i], "") && ok;
        for (const std::string& name : Added)
            ok = unlink((Dir + "/" + name).c_str()) == 0 && ok;
        return ok;
    }

    // Removed rows gone, added rows in with empty memos, changed rows with a new info text and an
    // empty memo, every other row as it was.
    bool Verify(const TFileList& list, const std::unordered_map<std::string, std::string>& infos,
                int count) const {
        if (list.FileCount() != count || !IsSorted(list))
            return false;
        const std::unordered_set<std::string> added(Added.begin(), Added.end());
        const std::unordered_set<std::string> changed(Changed.begin(), Changed.end());
        size_t seenAdded = 0;
        for (int i = 0; i < list.RowCount(); ++i) {
            const TFileRow& row = list.Row(i);
            const auto old = infos.find(row.Native);
            if (added.count(row.Native)) {
                ++seenAdded;
                if (!row.Memo.empty() || old != infos.end())
                    return false;
            } else if (old == infos.end()) {
                return false;
            } else if (changed.count(row.Native)) {
                if (!row.Memo.empty() || row.Info == old->second)
                    return false;
            } else if (row.Memo != Marker(row) || row.Info != old->second) {
                return false;
            }
        }
        return seenAdded == Added.size();
    }

private:
    static bool Append(const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "ab");
        if (!f)
            return false;
        const bool ok = std::fputs("\r\nappended line", f) >= 0;
        return std::fclose(f) == 0 && ok;
    }

    TBenchRun& Run;
    std::string Dir, Stash;
    int Step;
    std::vector<std::string> Removed, Changed, Added;
    std::vector<int> ChangedIndex;
};

// Item 3: rows of vanished files go, new files come in, changed ones lose their memos, and the
// memos of every other row stay.
void BenchRefreshChanged(TBenchRun& run, const std::string& dir, int count, double scanTime) {
    TFolderChange change(run, dir, count);
    std::vector<double> times;
    bool ok = true;
    for (int r = 0; r < Runs(count); ++r) {
        auto list = Scan(dir);
        MarkMemos(*list);
        std::unordered_map<std::string, std::string> infos;
        for (int i = 0; i < list->RowCount(); ++i)
            infos[list->Row(i).Native] = list->Row(i).Info;
        ok = change.Apply() && ok;
        const double start = Now();
        list->RefreshList(TNativePath(dir), "*.*", SizeFirst, Ascending);
        times.push_back(Now() - start);
        ok = change.Verify(*list, infos, count) && ok;
        ok = change.Undo() && ok;
    }
    run.Table.Check(Label("refresh 1% changed rows", count), ok,
                    "gone, new, changed rows right; other memos kept");
    run.Table.Ratio(Label("refresh 1% changed", count), Median(times), "ms", scanTime, "scan", 2);
}

} // namespace

void BenchListing(TBenchRun& run, const std::string& folder, int count, double& scanTime) {
    const std::string dir = run.Root + "/" + folder;
    BenchScan(run, dir, count, scanTime);
    BenchRefreshUnchanged(run, dir, count, scanTime);
    BenchRefreshChanged(run, dir, count, scanTime);
}
