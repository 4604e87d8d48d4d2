#pragma once
#include <string>

#include "memo/MemoPrefetch.h"
#include "memo/MemoScheduler.h"

class TDialogs;
class TFileGrid;
class TFileList;
class TIdleHook;
class TSettings;
struct TCurrentDir;

// Fills the memo column lazily: the visible rows only, one file per idle call, so that input is
// handled between two files; unhooked from the idle event once the visible rows are done. The
// files are read ahead on workers, so that no idle call waits long for a slow disk. Also the
// commands that change what a memo looks like (logical display, memo length) and the grid's scroll.
class TMemoLoader : public TMemoScheduler {
public:
    // settings hold the memo length and the logical display flag.
    TMemoLoader(TFileList& list, const TCurrentDir& dir, TFileGrid& grid, TSettings& settings,
                TIdleHook& idle, TDialogs& dialogs);

    int MemoLength() const;
    void SetMemoLength(int length);
    bool Logical() const;
    // The next row the loader fills and the last of its range.
    int MemoRow() const { return Row; }
    int MemoLastRow() const { return LastRow; }
    // Files read for memos so far (tests watch that nothing is read twice).
    long MemoReads() const;

    void ScheduleMemos() override;
    void IdleLoadMemo(bool& done);
    // Fills one row's memo at once, reading the file here.
    void LoadMemo(int row);
    void ClearMemos();
    void ClearHtmlMemos();
    void MMVLogicalClick();
    void MMCLengthClick();
    void FileGridTopLeftChanged();

private:
    friend class TMainFormProbe; // tests set the next row

    TMemoPrefetch::TRequest RequestOf(int row) const;
    void AskForRange();
    bool InstallMemo(int row);

    TFileList& List;
    const TCurrentDir& Dir;
    TFileGrid& Grid;
    TSettings& Settings;
    TIdleHook& Idle;
    TDialogs& Dialogs;
    int Row = 0;
    int LastRow = 0;
    long Reads = 0;
    bool Asked = false; // the range's files were asked for
    TMemoPrefetch Prefetch;
};
