#include "memo/MemoLoader.h"

#include <QAction>
#include <algorithm>
#include <stdexcept>

#include "app/Dialogs.h"
#include "app/FileGrid.h"
#include "app/Guard.h"
#include "app/IdleHook.h"
#include "filelist/FileList.h"
#include "memo/MemoReader.h"
#include "nav/CurrentDir.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileSearch.h"
#include "settings/IniFile.h"

TMemoLoader::TMemoLoader(TFileList& list, const TCurrentDir& dir, TFileGrid& grid, QAction& logical,
                         TIdleHook& idle, TDialogs& dialogs)
    : List(list), Dir(dir), Grid(grid), LogicalItem(logical), Idle(idle), Dialogs(dialogs) {}

bool TMemoLoader::Logical() const {
    return LogicalItem.isChecked();
}

void TMemoLoader::ScheduleMemos() {
    if (List.IsEmpty())
        return;
    Row = List.TopRow();
    int rowHeight = Grid.DefaultRowHeight();
    LastRow = List.TopRow() + (rowHeight > 0 ? (Grid.height() - 3) / rowHeight : 0);
    Idle.Set([this](bool& done) { IdleLoadMemo(done); });
}

void TMemoLoader::IdleLoadMemo(bool& done) {
    if (Row > LastRow) {
        Idle.Clear();
        return;
    }
    Guarded(Dialogs, [this] { LoadMemo(Row); });
    ++Row;
    done = false;
}

void TMemoLoader::LoadMemo(int row) {
    if (row >= List.RowCount() || List.IsEmpty())
        return;
    if (!List.Cell(fcMemo, row).empty())
        return;
    const TFileRow& r = List.Row(row);
    const TNativePath path = NativeJoin(Dir.Native, r.Native);
    if (!FileExistsNative(path)) {
        List.SetCell(fcMemo, row, "");
        return;
    }
    bool skipTags = Logical() && IsHtmlFile(r.Name);
    ++Reads;
    // A hand-edited length is kept as it is, but no grid cell can draw a line of gigabytes.
    List.SetCell(fcMemo, row, ReadMemo(path, std::min(Length, MaxShownMemoLength), skipTags));
}

void TMemoLoader::ClearMemos() {
    List.ClearMemos();
}

void TMemoLoader::ClearHtmlMemos() {
    List.ClearMemos([](const std::string& name) { return IsHtmlFile(name); });
}

void TMemoLoader::MMVLogicalClick() {
    LogicalItem.setChecked(!LogicalItem.isChecked());
    ClearHtmlMemos();
    ScheduleMemos();
}

void TMemoLoader::MMCLengthClick() {
    std::string text =
        Dialogs.InputBox(Sjis("コメント表示長"), Sjis("カラム数："), std::to_string(Length));
    int length = 0;
    if (!TryStrToInt(text, length)) {
        std::string message = Sjis("'%s' は整数ではありません");
        message.replace(message.find("%s"), 2, text);
        throw std::runtime_error(message);
    }
    length = std::clamp(length, 32, 255);
    if (length == Length)
        return;
    Length = length;
    ClearMemos();
    ScheduleMemos();
}

void TMemoLoader::FileGridTopLeftChanged() {
    ScheduleMemos();
}
