#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "filelist/FileListObserver.h"
#include "filelist/NativeIndex.h"
#include "platform/FileSearch.h"
#include "platform/FolderWatch.h"

// One row of the list as a copy: three CP932 cells, the native name that reaches the listed file
// even when its name has characters CP932 lacks, and the size and time the info text shows.
struct TFileRow {
    std::string Name;
    std::string Info;
    std::string Memo;
    std::string Native;
    int64_t Size = 0;
    uint32_t Time = 0;
};

enum TFileColumn { fcName = 0, fcInfo = 1, fcMemo = 2 };

// What a re-synchronisation changes in a list, found without changing it (on another thread while
// the list is shown) and applied in one step.
struct TRefreshPlan {
    struct TNewStamp {
        int Row;
        TFoundFile Found; // the size and time the row takes
    };
    std::vector<TNewStamp> Stamps; // listed files whose info text changed
    std::vector<int> Gone;         // rows whose files vanished, ascending
    std::vector<TFoundFile> Fresh; // files not listed yet, in the order they were found
    bool Shared = false;           // the list holds shared files after it (SharedFiles)
    // The folder's subdirectories, when asked for and the whole folder was read for the plan.
    bool SubDirsRead = false;
    std::vector<TSubDir> SubDirs;
};

// The file list: rows (never fewer than one; an empty list is one row of empty cells, and emptiness
// is always tested by row 0's name), the selected row, the top visible row. Knows nothing of
// widgets: a view follows it through the notifications below. The listing's status calls, the
// export's memo reads and the sort of many rows run on the workers it is given, which outlive it.
class TFileList {
public:
    explicit TFileList(TWorkerPool& workers);
    TWorkerPool& Workers() const { return *Pool; }

    // The view that follows the list (none by default); see TFileListObserver for what it hears.
    void SetObserver(TFileListObserver* observer) { Observer = observer; }
    void BeginUpdate();
    void EndUpdate();

    // Held while work under way reads the rows on a worker (a refresh's plan) or will replace
    // them (a scan): any change of rows or cells meanwhile is a fault and throws
    // std::logic_error. The view's place (selection, top row) is not the rows and may move.
    class TReadLease {
    public:
        explicit TReadLease(TFileList& list);
        ~TReadLease();
        TReadLease(const TReadLease&) = delete;
        TReadLease& operator=(const TReadLease&) = delete;

    private:
        TFileList* List;
    };
    [[nodiscard]] TReadLease Lease() { return TReadLease(*this); }
    bool Leased() const { return Readers > 0; }

    int RowCount() const { return static_cast<int>(Rows.size()); }
    bool IsEmpty() const { return Rows[0].NameLength == 0; }
    // The number of files: 0 for the empty list.
    int FileCount() const { return IsEmpty() ? 0 : RowCount(); }
    TFileRow Row(int row) const;
    // A row as the listing found it: name, native name, size and time (no info text, no memo);
    // cheap, for many rows.
    TFoundFile Found(int row) const;
    // The info text is made when asked for, in the layout last given (ReorderInfo and the listing
    // calls); an empty name has none.
    std::string Cell(int col, int row) const;
    // Names and memos; the info text follows from the size and time and is not set.
    void SetCell(int col, int row, std::string value);
    // A memo with its text as the window shows it (UTF-8, TShownMemo::Written); an empty written
    // text is the memo's own, and then costs nothing.
    void SetShownMemo(int row, std::string memo, const std::string& written);
    // The memo cell as the window shows it, in UTF-8.
    std::string ShownMemo(int row) const;

    int Selected() const { return SelectedRow; }
    // Moves the selection (0 .. RowCount-1) and scrolls it into view.
    void Select(int row);
    int TopRow() const { return Top; }
    // Scrolls; clamped to the rows. The observer hears when it moved.
    void SetTopRow(int row);
    // How many rows the view shows whole (for scrolling a selection into view).
    void SetVisibleRows(int rows);
    int VisibleRows() const { return Visible; }

    void ClearList();
    int AppendEntry(const TFoundFile& found, bool timeFirst);
    // Updates or inserts one found file at its sorted place. Among rows whose names CompareNames
    // holds equal, the one matching byte for byte (name and native name) is updated; when none
    // does, the file gets a row of its own after them.
    int MergeEntry(const TFoundFile& found, bool timeFirst, bool descending);
    int DeleteRow(int row);
    // Binary search: the row, or the bitwise NOT of the insertion point; -1 for the empty list.
    int FindRow(const std::string& name, bool descending) const;
    // The row that holds this very file (the same name and native name), -1 when none does.
    int RowOfFile(const std::string& name, const std::string& native, bool descending) const;
    // Stable sort by name in the given direction; rows moved along permutation cycles.
    void SortRows(bool descending);
    // Reverses the rows; the same file stays selected.
    void ReverseRows();

    // The full listing of a native directory with a mask; onFound runs after each file appended.
    // Fails as the search does (FindFiles) when not every file could be listed. subdirs, when
    // given, gets the directory's subdirectories as FindFiles finds them. memos, when given, gives
    // each row its memo, read with the file's status.
    TResult ScanDirectory(const TNativePath& nativeDir, const std::string& mask, bool timeFirst,
                          bool descending, const std::function<void()>& onFound = {},
                          std::vector<TSubDir>* subdirs = nullptr,
                          const TReadAlong* memos = nullptr,
                          const std::function<void()>& first = {});
    // Re-synchronises with the directory: vanished files go, new ones are merged in, changed ones
    // get their new info text and an empty memo. onStep runs after each file merged and after the
    // sweep.
    void RefreshList(const TNativePath& nativeDir, const std::string& mask, bool timeFirst,
                     bool descending, const std::function<void()>& onStep = {});
    // RefreshList in two steps: the plan reads the directory and the rows and changes nothing, so
    // it may run on another thread while nothing changes the rows; ApplyRefresh then changes them.
    // subdirs asks for the folder's subdirectories from the same read.
    TRefreshPlan PlanRefresh(const TNativePath& nativeDir, const std::string& mask, bool descending,
                             const std::function<void()>& onStep = {}, bool subdirs = false) const;
    // MergeRefresh and TakeMerged.
    void ApplyRefresh(TRefreshPlan plan, bool timeFirst, bool descending);
    // The rows a plan leaves, made apart from this list and changing nothing, so that it may run
    // on the thread that made the plan, while nothing changes the rows; TakeMerged then makes
    // them this list's in one step that costs in proportion to the changes, not to the rows.
    struct TMergedRows;
    TMergedRows MergeRefresh(TRefreshPlan plan, bool timeFirst, bool descending) const;
    void TakeMerged(TMergedRows merged);
    // The plan of RefreshList from the native names of the entries changed since the list was
    // last in line with the directory, looking at those alone. False when they can't tell it
    // exactly: new names that CompareNames holds equal (the search's order decides between
    // them), or a link or a file of several names among them.
    bool PlanChanges(const TNativePath& nativeDir, const std::vector<std::string>& changed,
                     const std::string& mask, bool descending, TRefreshPlan& plan) const;
    // The plan of RefreshList given what a watch of the directory reported since the list was last
    // in line with it: from the changed names alone where they tell it, else by PlanRefresh.
    TRefreshPlan PlanResync(const TNativePath& nativeDir, const TFolderWatch::TChanges& changes,
                            const std::string& mask, bool descending, bool subdirs = false) const;
    // True when the report leaves nothing to look at.
    bool InLineAfter(const TFolderWatch::TChanges& changes) const {
        return changes.Complete && changes.Names.empty() && !Shared;
    }
    // True when a listed file may change without a change of its name being reported: a link,
    // or a file with other names (as the last scan or refresh found them).
    bool SharedFiles() const { return Shared; }
    // The rows of a list built apart (a scan on another thread) become this list's in one reset;
    // built is left empty. The selection and the top row stay within the rows.
    void TakeRows(TFileList& built);

    // Appends files after the last row, as AppendEntry, heard of as one insertion.
    void AppendEntries(const std::vector<TFoundFile>& found, bool timeFirst);
    // This list's rows become another's (a list no view follows), this one left empty, in one
    // reset.
    void GiveRows(TFileList& to);
    // Room for as many rows and names as other holds, so that a list growing a batch at a time
    // toward that size never moves them all at once.
    void ReserveLike(const TFileList& other);

    // Shows every info text in the layout timeFirst selects. No row changes; the view hears that
    // every info cell did.
    void ReorderInfo(bool timeFirst);
    // Empties memo cells: all of them, or those of rows whose name passes the test.
    void ClearMemos(const std::function<bool(const std::string& name)>& which = {});
    // Tells one listing from another: a new number each time the rows are all replaced, so that
    // what was asked for one listing is never taken for a row of another.
    uint64_t Listing() const { return ListingNumber; }

private:
    // A row as stored: the name and the native name as slices of Bytes (the native name shares the
    // name's bytes when they are the same), size and time as numbers, the memo as a slot of Memos
    // (0 for none: most rows have none). Plain data, so rows move as bytes.
    struct TStoredRow {
        uint32_t NameAt = 0;
        uint32_t NameLength = 0;
        uint32_t NativeAt = 0;
        uint32_t NativeLength = 0;
        int64_t Size = 0;
        uint32_t Time = 0;
        uint32_t Memo = 0;
    };

public:
    // What MergeRefresh makes: the rows whole when rows come or go, else only the new stamps.
    struct TMergedRows {
        std::vector<TRefreshPlan::TNewStamp> Stamps; // when no row comes or goes
        bool Replaced = false;                       // Rows replace the list's rows
        std::vector<TStoredRow> Rows;
        std::size_t KeptRows = 1; // the rows left of the list's own, at least one
        // The new rows' names: appended to the list's bytes, or, when Compacted, all of them.
        std::vector<char> Bytes;
        bool Compacted = false;
        std::size_t FreedBytes = 0;       // name bytes of the rows gone
        std::vector<uint32_t> FreedMemos; // memo slots of the rows gone or changed
        bool Shared = false;
        bool TimeFirst = false;
        // The list it was made from, which must be unchanged when it is taken.
        uint64_t Listing = 0;
        std::size_t BytesAt = 0;
        std::size_t RowsAt = 0;
    };

private:
    void RefuseWhileLeased() const;
    // Announce before and report after each change of rows; CellsChanged after a change of cells.
    void AboutToChangeRows();
    void RowsReplaced();
    void InsertRowAt(int at, const TStoredRow& row);
    void CellsChanged(int first, int last);
    void KeepSelectionInRows();
    void KeepSelectionWithin(int rows);
    void MergeRows(TRefreshPlan& plan, bool descending, TMergedRows& merged) const;
    void CompactMerged(TMergedRows& merged, const std::vector<bool>& isFresh) const;
    void SetLayout(bool timeFirst);

    std::string_view NameOf(std::size_t row) const;
    std::string_view NativeOf(std::size_t row) const;
    std::string_view MemoOf(std::size_t row) const;
    bool IsSameFile(std::size_t row, const TFoundFile& found) const;
    int FindIn(int count, std::string_view name, bool descending) const;
    int MatchRow(int count, const TFoundFile& found, bool descending, int& insertAt) const;
    TNativeIndex IndexByNative(int count) const;
    int MatchIndexed(const TNativeIndex& index, int count, const TFoundFile& found,
                     bool descending) const;
    std::vector<int> SortedOrder(bool descending) const;

    // Rows, names and memos are kept as the storage below; these keep it consistent.
    TStoredRow MakeRow(const TFoundFile& found, bool bulk = false);
    // Appends a batch's files as rows, unsorted; memos: each takes its read-along as its memo.
    void AppendFound(TFoundBatch& batch, bool memos);
    void StoreName(TStoredRow& row, std::string_view name, std::string_view native, bool bulk);
    uint32_t AddBytes(std::string_view first, std::string_view second, bool bulk);
    void ForgetBytes(const TStoredRow& row);
    void CompactBytes();
    void TrimStorage();
    void ReserveRows(std::size_t more);
    void ReserveForFolder(uint64_t folderSize);
    void FreeAside(std::vector<TStoredRow> rows, std::vector<char> bytes,
                   std::vector<std::string> memos);
    bool StoreStamp(std::size_t row, const TFoundFile& found);
    void SetMemo(TStoredRow& row, std::string text, std::string_view written = {});
    void ForgetRow(TStoredRow& row);

    TWorkerPool* Pool;
    std::vector<TStoredRow> Rows;
    std::vector<char> Bytes; // names and native names of every row, side by side
    std::size_t Garbage = 0; // bytes no row refers to any more
    // A memo, or a memo, a NUL and its written text when it has one (a memo holds no NUL).
    std::vector<std::string> Memos;
    std::vector<uint32_t> FreeMemos; // slots of Memos free for reuse
    bool TimeFirst = false;
    int SelectedRow = 0;
    int Top = 0;
    int Visible = 1;
    TFileListObserver* Observer = nullptr;
    int UpdateDepth = 0;
    bool ResetAnnounced = false;
    int ChangedFirst = -1; // cells changed inside an update, when no reset is announced
    int ChangedLast = -1;
    bool SelectionPending = false;
    bool TopPending = false;
    bool Shared = false;
    uint64_t ListingNumber = 0;
    int Readers = 0; // leases held
};
