#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/FileSearch.h"
#include "platform/FolderWatch.h"

class TDialogs;
class TFileList;
class TListFilter;
class TMemoScheduler;
class TSettings;
struct TRefreshPlan;
struct TCurrentDir;
struct TFileRow;

// The list operations as the window runs them (in the current direction and info layout, with the
// caption following the listing), and the view commands that act on the list as a whole: the file
// mask, reverse order, date first.
class TListCommands {
public:
    using TCaptionSink = std::function<void(const std::string& caption)>;

    // settings hold the mask and the descending and date-first flags; watch follows the listed
    // folder.
    TListCommands(TFileList& list, const TCurrentDir& dir, TSettings& settings, TDialogs& dialogs,
                  TMemoScheduler& memos, TFolderWatch& watch, TCaptionSink caption);
    ~TListCommands();
    TListCommands(const TListCommands&) = delete;
    TListCommands& operator=(const TListCommands&) = delete;

    // Called when a scan was left, to have the folder listed again later.
    void SetRelist(std::function<void()> relist) { Relist = std::move(relist); }
    // A scan was left and none has run since: the list shows nothing of the folder.
    bool Stale() const { return ScanLeft; }
    // The filter the listing and the refresh go through, and the caption shows.
    void SetFilter(TListFilter* filter) { Filter = filter; }
    // A listing or a search was left: the list is empty and the folder is listed again later.
    void ListingLeft();

    const std::string& FindMask() const;
    void SetFindMask(std::string mask);
    bool Descending() const;
    bool TimeFirst() const;

    void ClearList();
    int AppendEntry(const TFoundFile& found);
    int MergeEntry(const TFoundFile& found);
    int DeleteRow(int row);
    int FindRow(const std::string& name) const;
    void SortRows();
    void ReverseRows();
    // subdirs, when given, gets the folder's subdirectories sorted by name, from the same read.
    // False when the scan was left (the list stays empty, subdirs untouched).
    bool ScanDirectory(std::vector<TSubDir>* subdirs = nullptr);
    // subdirs, when given, holds the subdirectories the folder list shows, sorted by name, and is
    // brought up to date with the list; true when it changed.
    bool RefreshList(std::vector<TSubDir>* subdirs = nullptr);
    void UpdateCaption();
    void MMVMaskClick();
    void MMVOrderClick();
    void ReorderInfo();
    void MMVTimeClick();

    // Makes current the row where name is listed or would be inserted; a name not listed yet
    // becomes current once a re-synchronisation lists it.
    void SelectNameRow(const std::string& name);
    // Makes that file current once it is listed; true when it did.
    bool SelectPendingFile();

    // The watch of the listed folder (the last scan's); wake runs on it, and on those of later
    // scans, as TFolderWatch::SetOnChange says, and once when a scan sets a new one.
    TFolderWatch& FolderWatch() const { return *Watch; }
    void SetWatchWake(std::function<void()> wake);
    // Up to most names of the watch's report while it is complete (TFolderWatch::TakeSome), also
    // kept for the folder list.
    TFolderWatch::TChanges TakeSomeChanges(std::size_t most);
    // The row that shows this very file (name and native name), -1 when it is not listed.
    int RowOfFile(const TFileRow& file) const;

private:
    struct TScanJob;

    void ShowCount(int count);
    void NoteFolderChanges(const TFolderWatch::TChanges& changes);
    bool SyncSubDirs(std::vector<TSubDir>& subdirs, TRefreshPlan& plan);

    TFileList& List;
    const TCurrentDir& Dir;
    TSettings& Settings;
    TDialogs& Dialogs;
    TMemoScheduler& Memos;
    TCaptionSink Caption;
    // A new file's name whose row is to become current once a re-synchronisation lists it (its
    // place lay past the last row when it was chosen).
    std::string PendingSelection;
    // The listed folder's changes since it was last in line with the list: the watch of the
    // last scan done (the one given until then).
    TFolderWatch* Watch;
    std::unique_ptr<TFolderWatch> OwnWatch;
    // What the watch reported since the folder list last looked, for its subdirectories: the
    // names, or that they can't tell (then the folder is read again for them).
    std::vector<std::string> FolderNames;
    bool FoldersLost = true;
    std::function<void()> Relist;
    std::function<void()> Wake;
    bool ScanLeft = false;
    TListFilter* Filter = nullptr;
};
