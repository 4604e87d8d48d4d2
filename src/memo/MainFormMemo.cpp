/*
 * Fills the memo cells of the rows in view from idle time, one row per call, so that a long list
 * need not be read at once. ScheduleMemos sets the range MemoRow to MemoLastRow and installs the
 * idle handler, which walks it and removes itself past the end. Commands that change how a memo
 * reads empty the affected cells before scheduling, since filled cells are skipped.
 */
#include "app/Dialogs.h"
#include "app/FileGrid.h"
#include "app/IdleHook.h"
#include "app/MainForm.h"
#include "memo/MemoReader.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileSearch.h"
#include "settings/IniFile.h"

#include <algorithm>
#include <stdexcept>

void TMainForm::ScheduleMemos() {
    if (List.IsEmpty())
        return;
    MemoRow = List.TopRow();
    int rowHeight = FileGrid->DefaultRowHeight();
    // The last row is inclusive, so a row cut off at the bottom is covered: with top row 10,
    // height 403 and row height 20 the range is 10 to 30. It may pass the end of the list;
    // LoadMemo ignores such rows.
    MemoLastRow = List.TopRow() + (rowHeight > 0 ? (FileGrid->height() - 3) / rowHeight : 0);
    Idle->Set([this](bool& done) { IdleLoadMemo(done); });
}

void TMainForm::IdleLoadMemo(bool& done) {
    if (MemoRow > MemoLastRow) {
        Idle->Clear();
        return;
    }
    Guard([this] { LoadMemo(MemoRow); });
    ++MemoRow;
    done = false;
}

void TMainForm::LoadMemo(int row) {
    if (row >= List.RowCount() || List.IsEmpty())
        return;
    if (!List.Cell(fcMemo, row).empty())
        return;
    const TFileRow& r = List.Row(row);
    std::string path = NativeJoin(CurDirNative, r.Native);
    if (!FileExistsNative(path)) {
        List.SetCell(fcMemo, row, "");
        return;
    }
    bool skipTags = MMVLogical->isChecked() && IsHtmlFile(r.Name);
    ++MemoReads;
    // A hand-edited length is kept as it is, but no grid cell can draw a line of gigabytes.
    List.SetCell(fcMemo, row, ReadMemo(path, std::min(MemoLength, MaxShownMemoLength), skipTags));
}

void TMainForm::ClearMemos() {
    List.ClearMemos();
}

void TMainForm::ClearHtmlMemos() {
    List.ClearMemos([](const std::string& name) { return IsHtmlFile(name); });
}

void TMainForm::MMVLogicalClick() {
    MMVLogical->setChecked(!MMVLogical->isChecked());
    // The mark affects only how HTML files are read, so other memos stay.
    ClearHtmlMemos();
    ScheduleMemos();
}

void TMainForm::MMCLengthClick() {
    std::string text =
        Dialogs().InputBox(Sjis("コメント表示長"), Sjis("カラム数："), std::to_string(MemoLength));
    int length = 0;
    if (!TryStrToInt(text, length)) {
        std::string message = Sjis("'%s' は整数ではありません");
        message.replace(message.find("%s"), 2, text);
        throw std::runtime_error(message);
    }
    if (length < 32)
        length = 32;
    if (length > 255)
        length = 255;
    // Compared after clamping: entering 10 while the length is 32 changes nothing and keeps the
    // loaded memos.
    if (length == MemoLength)
        return;
    MemoLength = length;
    ClearMemos();
    ScheduleMemos();
}

void TMainForm::FileGridTopLeftChanged() {
    ScheduleMemos();
}
