#include "commands/FileCommands.h"

#include <QApplication>
#include <QProgressDialog>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include "commands/DefaultEditor.h"
#include "commands/NameTemplate.h"
#include "filelist/CompareNames.h"
#include "filelist/FileList.h"
#include "filelist/ListCommands.h"
#include "gui/BusyWork.h"
#include "gui/Dialogs.h"
#include "gui/QtText.h"
#include "gui/WaitCursor.h"
#include "memo/MemoScheduler.h"
#include "nav/CurrentDir.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/ErrorText.h"
#include "platform/FileOps.h"
#include "platform/FileSearch.h"
#include "platform/Process.h"
#include "platform/Task.h"
#include "settings/Settings.h"

namespace {

const char* AllFilesFilter = "全てのファイル(*.*)|*.*";
// When no editor was chosen and none is installed: what the user can do about it.
const char* NoEditorText =
    "エディタを起動できません\r"
    "テキストエディタが見つかりません。テキストエディタをインストールするか、\r"
    "設定 → 起動エディタ でエディタを選んでください";

// The code of the first character of a UTF-8 text that CP932 can't hold as it is, 0 when there is
// none (a twin such as U+301C, which CP932 keeps as U+FF5E, counts).
unsigned FirstCharNotInCp932(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string ch = utf8.substr(i, length);
        i += length;
        if (lead < 0x80 || Cp932ToUtf8(Utf8ToCp932(ch)) == ch)
            continue;
        unsigned code = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; k < ch.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(ch[k]) & 0x3F);
        return code ? code : 0xFFFD;
    }
    return 0;
}

// The name the list gives a file renamed to a typed text; a text with a folder part names no row.
std::string ListedName(const std::string& typedUtf8) {
    return typedUtf8.find_first_of("\\/") == std::string::npos ? NativeNameToCp932(typedUtf8)
                                                               : Utf8ToCp932(typedUtf8);
}

// The chosen target is the source itself when its name is the same ignoring case; of two names
// with one CP932 form, only the native path tells which one was chosen.
bool IsSource(const TChosenFile& target, const TDosPath& dos, const TNativePath& native) {
    return CompareNames(target.Dos.Str(), dos.Str()) == 0 &&
           CompareNames(target.Native.Str(), native.Str()) == 0;
}

// A file operation on a worker while the window keeps answering: a copy of a large file, or to a
// slow disk, takes as long as it takes.
template <typename F> TResult OffTheGuiThread(F operation) {
    TResult done;
    RunBusy([&] { done = operation(); });
    return done;
}

// A copy or a move, which may take long on a large file: a progress window shows how far it is
// (once it takes a while) and its cancel button stops it, the target left as it was (ECANCELED).
template <typename F> TResult CopyShowingProgress(F operation) {
    constexpr int Steps = 1000;
    struct TShown {
        std::atomic<int64_t> Copied{0}, Size{0};
    };
    auto shown = std::make_shared<TShown>();
    QProgressDialog window(ToQt(Sjis("コピーしています...")), ToQt(Sjis("キャンセル")), 0, Steps,
                           QApplication::activeWindow());
    window.setObjectName("copyProgress");
    window.setWindowModality(Qt::WindowModal);
    window.setMinimumDuration(500);
    window.setAutoReset(false);
    window.setAutoClose(false);
    window.setValue(0);
    QObject::connect(&window, &QProgressDialog::canceled, [] { CancelBusy(); });
    TResult done;
    RunAnswering(
        &window,
        [&done, &operation, shown](TTaskContext& task) {
            done = operation([&task, shown](int64_t copied, int64_t size) {
                shown->Copied = copied;
                shown->Size = size;
                try {
                    task.Step();
                } catch (const TTaskCancelled&) {
                    return false;
                }
                return true;
            });
        },
        [&window, shown](int) {
            const int64_t size = shown->Size;
            if (size > 0 && !window.wasCanceled())
                window.setValue(static_cast<int>(shown->Copied * Steps / size));
        });
    return done;
}

// Stopped at the user's word: nothing to report.
bool Cancelled(TResult result) {
    return !result && result.Error() == ECANCELED;
}

// A command's failure: its own text, then the file it was about and the system's reason below.
std::string FailureText(const char* what, const std::string& file, TResult failed) {
    return FailureMessage(Sjis(what), file, failed.Error());
}

// The two files of a copy, a move or a rename, for its failure's message.
std::string FromTo(const std::string& from, const std::string& to) {
    return from + Sjis(" → ") + to;
}

} // namespace

TFileCommands::TFileCommands(TFileList& list, TListCommands& listing, const TCurrentDir& dir,
                             TDialogs& dialogs, TMemoScheduler& memos, TSettings& settings,
                             TDateClock clock)
    : List(list), Listing(listing), Dir(dir), Dialogs(dialogs), Memos(memos), Settings(settings),
      Clock(std::move(clock)) {}

const std::string& TFileCommands::NewName() const {
    return Settings.NewName();
}

void TFileCommands::SetNewName(std::string name) {
    Settings.SetNewName(std::move(name));
}

const std::string& TFileCommands::Editor() const {
    return Settings.Editor();
}

void TFileCommands::SetEditor(std::string editor) {
    Settings.SetEditor(std::move(editor));
}

bool TFileCommands::LaunchEditor(const std::string& editor, const TDosPath& path,
                                 const TNativePath& nativePath) {
    // An editor the user did not choose is looked for at each start, so one installed later is
    // found.
    const bool exists = nativePath.Empty() ? FileExists(path) : FileExistsNative(nativePath);
    const std::string command = editor.empty() ? DefaultEditor(!exists) : editor;
    if (command.empty()) {
        Dialogs.ShowMessage(Sjis(NoEditorText));
        return false;
    }
    TStartCode code;
    {
        TWaitCursor wait;
        code = nativePath.Empty() ? StartProgram(command, path)
                                  : StartProgramNative(command, nativePath);
    }
    RestoreDefaultCursor();
    if (code == TStartCode::Started)
        return true;
    Dialogs.ShowMessage(Sjis("エディタを起動できません (Code:") +
                        std::to_string(static_cast<int>(code)) + ")");
    return false;
}

void TFileCommands::FileGridDblClick() {
    if (List.IsEmpty())
        return;
    const TFileRow& cur = List.Row(List.Selected());
    LaunchEditor(Editor(), Dir.Dos + cur.Name, NativeJoin(Dir.Native, cur.Native));
}

void TFileCommands::FileGridKeyPress(int key) {
    if (key == 13)
        FileGridDblClick();
}

void TFileCommands::MMCEditorClick() {
    TOpenDialogSetup setup;
    setup.Title = Sjis("起動エディタ");
    setup.Filter =
        Sjis("実行ファイル(*.exe)|*.exe|PIFファイル(*.PIF)|*.pif|全てのファイル(*.*)|*.*");
    setup.FilterIndex = 1;
    setup.DefaultExt = "exe";
    setup.FileName = TDosPath(Editor().empty() ? DefaultEditor() : Editor());
    TChosenFile chosen;
    if (!Dialogs.OpenFile(setup, chosen) || chosen.Native.Empty())
        return;
    // The setting is CP932 text: a path whose CP932 form leads to another file can't be kept.
    if (!SameFileNative(DosToNative(chosen.Dos), chosen.Native)) {
        Dialogs.ShowMessage(Sjis("このパスは Shift-JIS で表せないため、エディタに設定できません"));
        return;
    }
    // Quoted, so that a path holding blanks or quotes stays one word when the text is split.
    SetEditor(QuoteCommandWord(chosen.Dos.Str()));
}

// The template is kept in CP932 (in the settings file, and in every name made from it): a typed
// character that CP932 lacks would turn into another one, so the text is refused instead.
void TFileCommands::MMCNameClick() {
    const std::string shown = Cp932ToUtf8(NewName());
    std::string name = shown;
    if (!Dialogs.InputQueryUtf8(Sjis("ファイル名の設定"), Sjis("新規ファイル名"), name) ||
        name.empty() || name == shown)
        return;
    if (unsigned code = FirstCharNotInCp932(name)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", code);
        Dialogs.ShowMessage(Sjis("新規ファイル名に Shift-JIS にない文字 (") + hex +
                            Sjis(") は使えません"));
        return;
    }
    SetNewName(Utf8ToCp932(name));
}

// New names are made and reached in the listed folder by its native path: its DOS path may name
// another folder too.
void TFileCommands::MMFCreateClick() {
    std::string name = MakeNewFileName(NewName(), Clock(), Dir.Dos, Dir.Native);
    if (!Dialogs.Confirm(Sjis("作成ファイル：") + name))
        return;
    LaunchEditor(Editor(), Dir.Dos + name, DosToNativeFrom(Dir.Native, name));
    Listing.SelectNameRow(name);
}

// The new name can already name a file (no sequence marker, or every sequence character taken):
// that file is never copied over. A copy that fails ends the command with the copy's message: the
// editor would open an empty file under the new name as if it were the copy.
void TFileCommands::MMFDuplicateClick() {
    if (List.IsEmpty())
        return;
    std::string fresh = MakeNewFileName(NewName(), Clock(), Dir.Dos, Dir.Native);
    TFileRow cur = List.Row(List.Selected());
    if (!Dialogs.Confirm(Sjis("参照ファイル：") + cur.Name + "\r" + Sjis("作成ファイル：") + fresh))
        return;
    const TDosPath target = Dir.Dos + fresh;
    const TNativePath targetNative = DosToNativeFrom(Dir.Native, fresh);
    const std::string files = FromTo((Dir.Dos + cur.Name).Str(), target.Str());
    if (FileExistsNative(targetNative) || DirectoryExistsNative(targetNative)) {
        Dialogs.ShowMessage(FailureText("コピーできません", files, TResult::Of(EEXIST)));
        return;
    }
    const TNativePath source = NativeJoin(Dir.Native, cur.Native);
    if (TResult copied = CopyShowingProgress([&](const TCopyProgress& progress) {
            return CopyFileNoReplaceNativeShown(source, targetNative, progress);
        });
        !copied) {
        if (!Cancelled(copied))
            Dialogs.ShowMessage(FailureText("コピーできません", files, copied));
        return;
    }
    LaunchEditor(Editor(), target, targetNative);
    Listing.SelectNameRow(fresh);
}

void TFileCommands::MMFEditClick() {
    if (List.IsEmpty())
        return;
    TFileRow cur = List.Row(List.Selected());
    if (!Dialogs.Confirm(Sjis("編集ファイル：") + cur.Name))
        return;
    LaunchEditor(Editor(), Dir.Dos + cur.Name, NativeJoin(Dir.Native, cur.Native));
}

void TFileCommands::MMFRenameClick() {
    if (List.IsEmpty())
        return;
    TFileRow cur = List.Row(List.Selected());
    // The box holds the name as the list shows it, and the new name is taken as typed.
    const std::string shown = NativeNameToShownUtf8(cur.Native);
    std::string fresh = shown;
    Dialogs.InputQueryUtf8(Sjis("ファイル名の変更"), Sjis("リネームファイル："), fresh);
    if (CompareNames(fresh, shown) == 0)
        return;
    const TNativePath target = TypedPathToNative(fresh, Dir.Native);
    const TNativePath source = NativeJoin(Dir.Native, cur.Native);
    const TResult moved = target.Empty()
                              ? TResult::Of(EINVAL)
                              : OffTheGuiThread([&] { return MoveFileNative(source, target); });
    if (!moved) {
        Dialogs.ShowMessage(FailureText(
            "リネームできません", FromTo((Dir.Dos + cur.Name).Str(), Utf8ToCp932(fresh)), moved));
        return;
    }
    DropRowOf(cur);
    Listing.SelectNameRow(ListedName(fresh));
    Listing.RefreshList();
    Memos.ScheduleMemos();
}

void TFileCommands::MMFDeleteClick() {
    if (List.IsEmpty())
        return;
    TFileRow cur = List.Row(List.Selected());
    if (!Dialogs.Confirm(Sjis("削除ファイル：") + cur.Name))
        return;
    const TNativePath path = NativeJoin(Dir.Native, cur.Native);
    if (TResult deleted = OffTheGuiThread([&] { return DeleteFileNative(path); }); !deleted) {
        Dialogs.ShowMessage(FailureText("削除できません", (Dir.Dos + cur.Name).Str(), deleted));
        return;
    }
    DropRowOf(cur);
}

namespace {

TOpenDialogSetup TargetDialog(const std::string& title, const std::string& name,
                              const TNativePath& native) {
    TOpenDialogSetup setup;
    setup.Title = title;
    setup.Filter = Sjis(AllFilesFilter);
    setup.FilterIndex = 1;
    setup.FileName = TDosPath(name);
    setup.FileNameNative = native;
    return setup;
}

} // namespace

// The selected file and the target the user chose for it; false for an empty list, a cancelled
// dialog or the file itself chosen.
bool TFileCommands::ChooseTarget(const std::string& title, TFileRow& cur, TNativePath& source,
                                 TChosenFile& target) {
    if (List.IsEmpty())
        return false;
    cur = List.Row(List.Selected());
    source = NativeJoin(Dir.Native, cur.Native);
    return Dialogs.OpenFile(TargetDialog(title, cur.Name, source), target) &&
           !IsSource(target, Dir.Dos + cur.Name, source);
}

void TFileCommands::DropRowOf(const TFileRow& file) {
    int row = Listing.RowOfFile(file);
    if (row >= 0)
        Listing.DeleteRow(row);
}

void TFileCommands::MMFCopyClick() {
    TFileRow cur;
    TNativePath source;
    TChosenFile target;
    if (!ChooseTarget(Sjis("コピー先"), cur, source, target))
        return;
    if (TResult copied = CopyShowingProgress([&](const TCopyProgress& progress) {
            return CopyFileNativeShown(source, target.Native, progress);
        });
        !copied && !Cancelled(copied))
        Dialogs.ShowMessage(FailureText(
            "コピーできません", FromTo((Dir.Dos + cur.Name).Str(), target.Dos.Str()), copied));
}

void TFileCommands::MMFMoveClick() {
    TFileRow cur;
    TNativePath source;
    TChosenFile target;
    if (!ChooseTarget(Sjis("移動先"), cur, source, target))
        return;
    if (TResult moved = CopyShowingProgress([&](const TCopyProgress& progress) {
            return MoveFileNativeShown(source, target.Native, progress);
        });
        !moved) {
        if (Cancelled(moved))
            return;
        Dialogs.ShowMessage(FailureText(
            "移動できません", FromTo((Dir.Dos + cur.Name).Str(), target.Dos.Str()), moved));
        return;
    }
    DropRowOf(cur);
}
