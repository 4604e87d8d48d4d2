#include "memo/MemoLoader.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "filelist/FileList.h"
#include "gui/Dialogs.h"
#include "gui/FileGrid.h"
#include "gui/Guard.h"
#include "gui/GuiTasks.h"
#include "gui/IdleHook.h"
#include "memo/MemoReader.h"
#include "nav/CurrentDir.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileSearch.h"
#include "settings/IniFile.h"
#include "settings/NarrowDigits.h"
#include "settings/Settings.h"

namespace {

// The longest an idle call waits for a memo being read: a read from a local disk ends well within
// it, and a slow one is taken on a later call.
constexpr int WaitMs = 10;

} // namespace

// A result read ahead wakes the loader: any event ends the idle hook's wait for a message.
TMemoLoader::TMemoLoader(TFileList& list, const TCurrentDir& dir, TFileGrid& grid,
                         TSettings& settings, TIdleHook& idle, TDialogs& dialogs)
    : List(list), Dir(dir), Grid(grid), Settings(settings), Idle(idle), Dialogs(dialogs),
      Prefetch(TaskPool(), [hook = &idle] {
          QMetaObject::invokeMethod(
              hook, [] {}, Qt::QueuedConnection);
      }) {}

int TMemoLoader::MemoLength() const {
    return Settings.MemoLength();
}

void TMemoLoader::SetMemoLength(int length) {
    Settings.SetMemoLength(length);
}

bool TMemoLoader::Logical() const {
    return Settings.Logical();
}

void TMemoLoader::ScheduleMemos() {
    if (List.IsEmpty())
        return;
    Row = List.TopRow();
    int rowHeight = Grid.DefaultRowHeight();
    LastRow = List.TopRow() + (rowHeight > 0 ? (Grid.height() - 3) / rowHeight : 0);
    Asked = false;
    Idle.Set([this](bool& done) { IdleLoadMemo(done); });
}

// The range's files are asked for at the first idle call, once the window has settled on what it
// shows: a range set and replaced before then reads nothing.
void TMemoLoader::IdleLoadMemo(bool& done) {
    if (Row > LastRow) {
        Idle.Clear();
        return;
    }
    if (!std::exchange(Asked, true))
        AskForRange();
    bool filled = true;
    Guarded(Dialogs, [&] { filled = InstallMemo(Row); });
    if (!filled)
        return; // the read's end wakes the loader
    ++Row;
    done = false;
}

long TMemoLoader::MemoReads() const {
    return Reads + Prefetch.Reads();
}

TMemoPrefetch::TRequest TMemoLoader::RequestOf(int row) const {
    const TFileRow r = List.Row(row);
    return {r.Native,      r.Size, r.Time, Settings.MemoLimit(), Logical() && IsHtmlFile(r.Name),
            List.Listing()};
}

void TMemoLoader::AskForRange() {
    std::vector<TMemoPrefetch::TRequest> files;
    const int last = std::min(LastRow, List.RowCount() - 1);
    for (int row = Row; row <= last && !List.IsEmpty(); ++row) {
        if (!List.Cell(fcMemo, row).empty())
            continue;
        TMemoPrefetch::TRequest file = RequestOf(row);
        if (file.Size != 0)
            files.push_back(std::move(file));
    }
    Prefetch.Request(Dir.Native, files);
}

// LoadMemo with the file read ahead: false while it is still being read.
bool TMemoLoader::InstallMemo(int row) {
    if (row >= List.RowCount() || List.IsEmpty())
        return true;
    if (!List.Cell(fcMemo, row).empty())
        return true;
    const TMemoPrefetch::TRequest file = RequestOf(row);
    // A file listed as empty has an empty memo, and is not opened: some of them are no text.
    if (file.Size == 0)
        return true;
    TMemoPrefetch::TResult result;
    if (!Prefetch.Take(file, result, WaitMs)) {
        // The rows moved, or the file changed, since the range was asked for.
        if (!Prefetch.Requested(file))
            AskForRange();
        return false;
    }
    if (result.Failure)
        std::rethrow_exception(result.Failure);
    if (result.Missing)
        List.SetCell(fcMemo, row, {});
    else
        List.SetShownMemo(row, std::move(result.Memo), result.Written);
    return true;
}

void TMemoLoader::LoadMemo(int row) {
    if (row >= List.RowCount() || List.IsEmpty())
        return;
    if (!List.Cell(fcMemo, row).empty())
        return;
    const TFileRow& r = List.Row(row);
    const TNativePath path = NativeJoin(Dir.Native, r.Native);
    if (r.Size == 0 || !FileExistsNative(path)) {
        List.SetCell(fcMemo, row, "");
        return;
    }
    bool skipTags = Logical() && IsHtmlFile(r.Name);
    ++Reads;
    TShownMemo memo = ReadShownMemo(path, Settings.MemoLimit(), skipTags, r.Size);
    List.SetShownMemo(row, std::move(memo.Memo), memo.Written);
}

void TMemoLoader::ClearMemos() {
    List.ClearMemos();
}

void TMemoLoader::ClearHtmlMemos() {
    List.ClearMemos([](const std::string& name) { return IsHtmlFile(name); });
}

void TMemoLoader::MMVLogicalClick() {
    Settings.SetLogical(!Settings.Logical());
    ClearHtmlMemos();
    ScheduleMemos();
}

void TMemoLoader::MMCLengthClick() {
    std::string text =
        Dialogs.InputBox(Sjis("コメント表示長"), Sjis("カラム数："), std::to_string(MemoLength()));
    int length = 0;
    // Digits typed through the input method come full-width.
    if (!TryStrToInt(NarrowDigits(text), length)) {
        std::string message = Sjis("'%s' は整数ではありません");
        message.replace(message.find("%s"), 2, text);
        throw std::runtime_error(message);
    }
    length = TSettings::TypedMemoLength(length);
    if (length == MemoLength())
        return;
    SetMemoLength(length);
    ClearMemos();
    ScheduleMemos();
}

void TMemoLoader::FileGridTopLeftChanged() {
    ScheduleMemos();
}
