#include <cstdio>

#include "app/Dialogs.h"
#include "app/FileGrid.h"
#include "app/MainForm.h"
#include "app/WaitCursor.h"
#include "commands/NameTemplate.h"
#include "filelist/CompareNames.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileOps.h"
#include "platform/FileSearch.h"
#include "platform/Process.h"

namespace {

const char* AllFilesFilter = "全てのファイル(*.*)|*.*";

// The row that shows this very file: the same name byte for byte and the same native name. The
// list may have been re-synchronised while a box was open, so the current row may be another file.
int RowOfFile(const TFileList& list, const TFileRow& file, bool descending) {
    int r = list.FindRow(file.Name, descending);
    if (r < 0)
        return -1;
    int first = r, last = r;
    while (first > 0 && CompareNames(list.Cell(fcName, first - 1), file.Name) == 0)
        --first;
    while (last + 1 < list.RowCount() && CompareNames(list.Cell(fcName, last + 1), file.Name) == 0)
        ++last;
    for (int i = first; i <= last; ++i)
        if (list.Row(i).Name == file.Name && list.Row(i).Native == file.Native)
            return i;
    return -1;
}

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
bool IsSource(const TChosenFile& target, const std::string& dos, const std::string& native) {
    return CompareNames(target.Dos, dos) == 0 && CompareNames(target.Native, native) == 0;
}

} // namespace

void TMainForm::ConnectCommandHandlers() {
    OnTriggered(MMFCreate, &TMainForm::MMFCreateClick);
    OnTriggered(MMFDuplicate, &TMainForm::MMFDuplicateClick);
    OnTriggered(MMFEdit, &TMainForm::MMFEditClick);
    OnTriggered(MMFRename, &TMainForm::MMFRenameClick);
    OnTriggered(MMFDelete, &TMainForm::MMFDeleteClick);
    OnTriggered(MMFCopy, &TMainForm::MMFCopyClick);
    OnTriggered(MMFMove, &TMainForm::MMFMoveClick);
    OnTriggered(MMCEditor, &TMainForm::MMCEditorClick);
    OnTriggered(MMCName, &TMainForm::MMCNameClick);
    connect(FileGrid, &TFileGrid::DoubleClicked, this,
            [this] { Guard([this] { FileGridDblClick(); }); });
    connect(FileGrid, &TFileGrid::KeyPressed, this,
            [this](int key) { Guard([&] { FileGridKeyPress(key); }); });
}

bool TMainForm::LaunchEditor(const std::string& editor, const std::string& path,
                             const std::string& nativePath) {
    int code;
    {
        TWaitCursor wait;
        code = nativePath.empty() ? StartProgram(editor, path)
                                  : StartProgramNative(editor, nativePath);
    }
    RestoreDefaultCursor();
    if (code >= 32)
        return true;
    Dialogs().ShowMessage(Sjis("エディタを起動できません (Code:") + std::to_string(code) + ")");
    return false;
}

void TMainForm::FileGridDblClick() {
    if (List.IsEmpty())
        return;
    const TFileRow& cur = List.Row(List.Selected());
    LaunchEditor(Editor, CurDir + cur.Name, NativeJoin(CurDirNative, cur.Native));
}

void TMainForm::FileGridKeyPress(int key) {
    if (key == 13)
        FileGridDblClick();
}

void TMainForm::MMCEditorClick() {
    TOpenDialogSetup setup;
    setup.Title = Sjis("起動エディタ");
    setup.Filter =
        Sjis("実行ファイル(*.exe)|*.exe|PIFファイル(*.PIF)|*.pif|全てのファイル(*.*)|*.*");
    setup.FilterIndex = 1;
    setup.DefaultExt = "exe";
    setup.FileName = Editor;
    TChosenFile chosen;
    if (!Dialogs().OpenFile(setup, chosen) || chosen.Native.empty())
        return;
    // The setting is CP932 text: a path whose CP932 form leads to another file can't be kept.
    if (!SameFileNative(DosToNative(chosen.Dos), chosen.Native)) {
        Dialogs().ShowMessage(
            Sjis("このパスは Shift-JIS で表せないため、エディタに設定できません"));
        return;
    }
    // Quoted, so that a path holding blanks or quotes stays one word when the text is split.
    Editor = QuoteCommandWord(chosen.Dos);
}

// The template is kept in CP932 (in the settings file, and in every name made from it): a typed
// character that CP932 lacks would turn into another one, so the text is refused instead.
void TMainForm::MMCNameClick() {
    const std::string shown = Cp932ToUtf8(NewName);
    std::string name = shown;
    if (!Dialogs().InputQueryUtf8(Sjis("ファイル名の設定"), Sjis("新規ファイル名"), name) ||
        name.empty() || name == shown)
        return;
    if (unsigned code = FirstCharNotInCp932(name)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", code);
        Dialogs().ShowMessage(Sjis("新規ファイル名に Shift-JIS にない文字 (") + hex +
                              Sjis(") は使えません"));
        return;
    }
    NewName = Utf8ToCp932(name);
}

// A name that sorts after every row has no row yet: the last row becomes current now, and the
// file's own row once a re-synchronisation lists it.
void TMainForm::SelectNameRow(const std::string& name) {
    int r = FindRow(name);
    int target = r >= 0 ? r : ~r;
    PendingSelection.clear();
    if (target >= List.RowCount()) {
        PendingSelection = name;
        target = List.RowCount() - 1;
    }
    if (target != List.Selected())
        List.Select(target);
}

// New names are made and reached in the listed folder by its native path: its DOS path may name
// another folder too.
void TMainForm::MMFCreateClick() {
    std::string name = MakeNewFileName(NewName, CurDir, CurDirNative);
    if (!Dialogs().Confirm(Sjis("作成ファイル：") + name))
        return;
    LaunchEditor(Editor, CurDir + name, DosToNativeFrom(CurDirNative, name));
    SelectNameRow(name);
}

// The new name can already name a file (no sequence marker, or every sequence character taken):
// that file is never copied over, and the command ends with the copy failure's message.
void TMainForm::MMFDuplicateClick() {
    if (List.IsEmpty())
        return;
    std::string fresh = MakeNewFileName(NewName, CurDir, CurDirNative);
    TFileRow cur = List.Row(List.Selected());
    if (!Dialogs().Confirm(Sjis("参照ファイル：") + cur.Name + "\r" + Sjis("作成ファイル：") +
                           fresh))
        return;
    std::string target = CurDir + fresh;
    std::string targetNative = DosToNativeFrom(CurDirNative, fresh);
    if (FileExistsNative(targetNative) || DirectoryExistsNative(targetNative)) {
        Dialogs().ShowMessage(Sjis("コピーできません"));
        return;
    }
    CopyFileNoReplaceNative(NativeJoin(CurDirNative, cur.Native), targetNative);
    LaunchEditor(Editor, target, targetNative);
    SelectNameRow(fresh);
}

void TMainForm::MMFEditClick() {
    if (List.IsEmpty())
        return;
    TFileRow cur = List.Row(List.Selected());
    if (!Dialogs().Confirm(Sjis("編集ファイル：") + cur.Name))
        return;
    LaunchEditor(Editor, CurDir + cur.Name, NativeJoin(CurDirNative, cur.Native));
}

void TMainForm::MMFRenameClick() {
    if (List.IsEmpty())
        return;
    TFileRow cur = List.Row(List.Selected());
    // The box holds the name as the list shows it, and the new name is taken as typed.
    const std::string shown = NativeNameToShownUtf8(cur.Native);
    std::string fresh = shown;
    Dialogs().InputQueryUtf8(Sjis("ファイル名の変更"), Sjis("リネームファイル："), fresh);
    if (CompareNames(fresh, shown) == 0)
        return;
    const std::string target = TypedPathToNative(fresh, CurDirNative);
    if (target.empty() || !MoveFileNative(NativeJoin(CurDirNative, cur.Native), target)) {
        Dialogs().ShowMessage(Sjis("リネームできません"));
        return;
    }
    int row = RowOfFile(List, cur, MMVOrder->isChecked());
    if (row >= 0)
        DeleteRow(row);
    SelectNameRow(ListedName(fresh));
    RefreshList();
    ScheduleMemos();
}

void TMainForm::MMFDeleteClick() {
    if (List.IsEmpty())
        return;
    TFileRow cur = List.Row(List.Selected());
    if (!Dialogs().Confirm(Sjis("削除ファイル：") + cur.Name))
        return;
    if (!DeleteFileNative(NativeJoin(CurDirNative, cur.Native))) {
        Dialogs().ShowMessage(Sjis("削除できません"));
        return;
    }
    int row = RowOfFile(List, cur, MMVOrder->isChecked());
    if (row >= 0)
        DeleteRow(row);
}

namespace {

TOpenDialogSetup TargetDialog(const std::string& title, const std::string& name,
                              const std::string& native) {
    TOpenDialogSetup setup;
    setup.Title = title;
    setup.Filter = Sjis(AllFilesFilter);
    setup.FilterIndex = 1;
    setup.FileName = name;
    setup.FileNameNative = native;
    return setup;
}

} // namespace

void TMainForm::MMFCopyClick() {
    if (List.IsEmpty())
        return;
    TFileRow cur = List.Row(List.Selected());
    const std::string source = NativeJoin(CurDirNative, cur.Native);
    TChosenFile target;
    if (!Dialogs().OpenFile(TargetDialog(Sjis("コピー先"), cur.Name, source), target))
        return;
    if (IsSource(target, CurDir + cur.Name, source))
        return;
    if (!CopyFileNative(source, target.Native))
        Dialogs().ShowMessage(Sjis("コピーできません"));
}

void TMainForm::MMFMoveClick() {
    if (List.IsEmpty())
        return;
    TFileRow cur = List.Row(List.Selected());
    const std::string source = NativeJoin(CurDirNative, cur.Native);
    TChosenFile target;
    if (!Dialogs().OpenFile(TargetDialog(Sjis("移動先"), cur.Name, source), target))
        return;
    if (IsSource(target, CurDir + cur.Name, source))
        return;
    if (!MoveFileNative(source, target.Native)) {
        Dialogs().ShowMessage(Sjis("移動できません"));
        return;
    }
    int row = RowOfFile(List, cur, MMVOrder->isChecked());
    if (row >= 0)
        DeleteRow(row);
}
