#include "filelist/ListCommands.h"

#include <algorithm>
#include <memory>

#include "filelist/CompareNames.h"
#include "filelist/FileList.h"
#include "filelist/ListFilter.h"
#include "gui/Application.h"
#include "gui/BusyWork.h"
#include "gui/Dialogs.h"
#include "gui/WaitCursor.h"
#include "memo/MemoScheduler.h"
#include "nav/CurrentDir.h"
#include "platform/Cp932.h"
#include "platform/SubDirs.h"
#include "platform/Task.h"
#include "settings/Settings.h"

TListCommands::TListCommands(TFileList& list, const TCurrentDir& dir, TSettings& settings,
                             TDialogs& dialogs, TMemoScheduler& memos, TFolderWatch& watch,
                             TCaptionSink caption)
    : List(list), Dir(dir), Settings(settings), Dialogs(dialogs), Memos(memos),
      Caption(std::move(caption)), Watch(&watch) {}

const std::string& TListCommands::FindMask() const {
    return Settings.FindMask();
}

void TListCommands::SetFindMask(std::string mask) {
    Settings.SetFindMask(std::move(mask));
}

bool TListCommands::Descending() const {
    return Settings.Descend();
}

bool TListCommands::TimeFirst() const {
    return Settings.TimeFirst();
}

void TListCommands::ClearList() {
    List.ClearList();
}

int TListCommands::AppendEntry(const TFoundFile& found) {
    return List.AppendEntry(found, TimeFirst());
}

int TListCommands::MergeEntry(const TFoundFile& found) {
    return List.MergeEntry(found, TimeFirst(), Descending());
}

int TListCommands::DeleteRow(int row) {
    return List.DeleteRow(row);
}

int TListCommands::FindRow(const std::string& name) const {
    return List.FindRow(name, Descending());
}

void TListCommands::SortRows() {
    List.SortRows(Descending());
}

void TListCommands::ReverseRows() {
    List.ReverseRows();
}

// What a scan works on, its own: a scan that is left ends on its worker unseen.
struct TListCommands::TScanJob {
    explicit TScanJob(TWorkerPool& workers) : Built(workers) {}
    TNativePath Dir;
    std::string Mask;
    bool TimeFirst = false, Descending = false, WithSubDirs = false;
    TFileList Built;
    std::vector<TSubDir> SubDirs;
    // Its own watch, set on its worker: a scan left on a slow folder holds up no other.
    std::unique_ptr<TFolderWatch> Watch;
};

TListCommands::~TListCommands() = default;

// The folder is read on a worker while the window shows the cleared list and the caption counts
// the files found so far; the rows come in one step, sorted, once the listing is complete. A scan
// that is left leaves the list empty and asks for the folder to be listed again once the input
// that left it has been handled, unless that lists a folder itself.
bool TListCommands::ScanDirectory(std::vector<TSubDir>* subdirs) {
    TWaitCursor wait;
    PendingSelection.clear();
    List.BeginUpdate();
    List.ClearList();
    List.Select(0);
    List.SetTopRow(0);
    List.EndUpdate();
    UpdateCaption();
    auto job = std::make_shared<TScanJob>(List.Workers());
    job->Dir = Dir.Native;
    job->Mask = FindMask();
    job->TimeFirst = TimeFirst();
    job->Descending = Descending();
    job->WithSubDirs = subdirs != nullptr;
    // A watch set afresh drops what it reported so far: the folder list learns it from this
    // read, or else from a read of its own.
    FolderNames.clear();
    FoldersLost = subdirs == nullptr;
    ScanLeft = false;
    bool listed = false;
    {
        // The rows stay as they are (cleared) until the listing's come in one step.
        const TFileList::TReadLease lease = List.Lease();
        listed = RunLeavable(
            [job](TTaskContext& task) {
                // Set before the folder is read, so that every change after the reading is
                // reported: the names' at once, the files' beside the reading, before any file
                // is looked at.
                job->Watch = std::make_unique<TFolderWatch>();
                job->Watch->Watch(job->Dir, false);
                task.StopIfCancelled();
                job->Built.ScanDirectory(
                    job->Dir, job->Mask, job->TimeFirst, job->Descending, [&] { task.Step(); },
                    job->WithSubDirs ? &job->SubDirs : nullptr, nullptr,
                    [&job] { job->Watch->WatchContents(); });
                if (job->WithSubDirs)
                    SortSubDirs(job->SubDirs);
            },
            [this](int found) { ShowCount(found); });
    }
    if (!listed) {
        ListingLeft();
        return false;
    }
    Watch->SetOnChange({});
    OwnWatch = std::move(job->Watch);
    Watch = OwnWatch.get();
    Watch->SetOnChange(Wake);
    if (Wake)
        Wake(); // what changed while the folder was read
    if (subdirs)
        subdirs->swap(job->SubDirs);
    if (Filter && Filter->On()) {
        if (!Filter->Search(job->Built)) {
            ListingLeft();
            return false;
        }
    } else {
        List.TakeRows(job->Built);
    }
    UpdateCaption();
    return true;
}

void TListCommands::ListingLeft() {
    FoldersLost = true;
    ScanLeft = true;
    UpdateCaption();
    if (Relist)
        Relist();
}

// Only the names the watch reported are looked at, where they tell everything; else the folder is
// read again. Either way on a worker, as a lookup may wait for a slow disk. The folder list's
// subdirectories follow from the same report.
bool TListCommands::RefreshList(std::vector<TSubDir>* subdirs) {
    TWaitCursor wait;
    const bool timeFirst = TimeFirst(), descending = Descending();
    const std::string mask = FindMask();
    // Taking a report costs in proportion to the names in it, and one that can't be complete sets
    // the watch afresh, which takes long on a big folder: only "nothing changed" is asked here.
    TFolderWatch::TChanges changes;
    changes.Complete = Watch->Quiet();
    bool foldersChanged = false;
    const bool foldersDue = subdirs && (FoldersLost || !FolderNames.empty());
    // The merged rows are made on the worker too: the GUI thread only swaps them in.
    TFileList::TMergedRows merged;
    if (!List.InLineAfter(changes) || foldersDue) {
        // The plan and the merge read the rows on the worker.
        const TFileList::TReadLease lease = List.Lease();
        RunBusy([&] {
            changes = Watch->TakeChanges();
            NoteFolderChanges(changes);
            TRefreshPlan plan =
                List.PlanResync(Dir.Native, changes, mask, descending, subdirs && FoldersLost);
            if (Filter)
                Filter->Sieve(plan);
            if (subdirs)
                foldersChanged = SyncSubDirs(*subdirs, plan);
            merged = List.MergeRefresh(std::move(plan), timeFirst, descending);
        });
    } else {
        merged = List.MergeRefresh({}, timeFirst, descending);
    }
    List.TakeMerged(std::move(merged));
    UpdateCaption();
    SelectPendingFile();
    return foldersChanged;
}

bool TListCommands::SelectPendingFile() {
    if (PendingSelection.empty())
        return false;
    const int row = FindRow(PendingSelection);
    if (row < 0)
        return false;
    List.Select(row);
    PendingSelection.clear();
    return true;
}

void TListCommands::SetWatchWake(std::function<void()> wake) {
    Wake = std::move(wake);
    Watch->SetOnChange(Wake);
}

TFolderWatch::TChanges TListCommands::TakeSomeChanges(std::size_t most) {
    TFolderWatch::TChanges changes = Watch->TakeSome(most);
    if (changes.Complete)
        NoteFolderChanges(changes);
    return changes;
}

void TListCommands::NoteFolderChanges(const TFolderWatch::TChanges& changes) {
    if (!changes.Complete) {
        FoldersLost = true;
        FolderNames.clear();
    } else if (!FoldersLost) {
        FolderNames.insert(FolderNames.end(), changes.Names.begin(), changes.Names.end());
    }
}

// On the worker: the changed names alone where the reports tell them, else the whole folder, from
// the plan's read of it when it made one.
bool TListCommands::SyncSubDirs(std::vector<TSubDir>& subdirs, TRefreshPlan& plan) {
    bool changed = false;
    if (FoldersLost) {
        std::vector<TSubDir> read;
        bool ok = plan.SubDirsRead;
        if (ok)
            read.swap(plan.SubDirs);
        else
            ok = SearchSubDirs(Dir.Native, read);
        if (ok) {
            SortSubDirs(read);
            changed = read.size() != subdirs.size() ||
                      !std::equal(read.begin(), read.end(), subdirs.begin(),
                                  [](const TSubDir& a, const TSubDir& b) {
                                      return a.Native == b.Native && a.Name == b.Name;
                                  });
            subdirs.swap(read);
            FoldersLost = false;
        }
    } else if (UpdateSubDirs(Dir.Native, FolderNames, subdirs)) {
        SortSubDirs(subdirs);
        changed = true;
    }
    // What changes from now on is in the next report, or that report is incomplete.
    FolderNames.clear();
    return changed;
}

void TListCommands::UpdateCaption() {
    ShowCount(List.FileCount());
}

void TListCommands::ShowCount(int count) {
    Caption(ApplicationTitle() + " - " + Dir.Dos.Str() + FindMask() +
            (Filter ? Filter->CaptionPart() : std::string()) + "  (" + std::to_string(count) +
            " Files)");
}

void TListCommands::MMVMaskClick() {
    std::string answer =
        Dialogs.InputBox(Sjis("ファイルマスクの変更"), Sjis("検索マスク:"), FindMask());
    if (CompareNames(answer, FindMask()) != 0) {
        SetFindMask(answer);
        if (ScanDirectory())
            Memos.ScheduleMemos();
    }
}

void TListCommands::MMVOrderClick() {
    Settings.SetDescend(!Settings.Descend());
    ReverseRows();
    Memos.ScheduleMemos();
}

void TListCommands::ReorderInfo() {
    List.ReorderInfo(TimeFirst());
}

void TListCommands::MMVTimeClick() {
    Settings.SetTimeFirst(!Settings.TimeFirst());
    ReorderInfo();
    Memos.ScheduleMemos();
}

// A name not listed yet has its insertion point current now, or the last row when it sorts after
// every row, and the file's own row once a re-synchronisation lists it.
void TListCommands::SelectNameRow(const std::string& name) {
    int r = FindRow(name);
    int target = r >= 0 ? r : ~r;
    PendingSelection.clear();
    if (r < 0)
        PendingSelection = name;
    if (target >= List.RowCount())
        target = List.RowCount() - 1;
    if (target != List.Selected())
        List.Select(target);
}

int TListCommands::RowOfFile(const TFileRow& file) const {
    return List.RowOfFile(file.Name, file.Native, Descending());
}
