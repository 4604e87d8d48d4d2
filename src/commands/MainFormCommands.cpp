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
    TStartCode code;
    {
        TWaitCursor wait;
        code = nativePath.empty() ? StartProgram(editor, path)
                                  : StartProgramNative(editor, nativePath);
    }
    RestoreDefaultCursor();
    if (code == TStartCode::Started)
        return true;
    Dialogs().ShowMessage(Sjis("エディタを起動できません (Code:") +
                          std::to_string(static_cast<int>(code)) + ")");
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
    std::string chosen;
    if (Dialogs().OpenFile(setup, chosen) && !chosen.empty())
        Editor = chosen;
}

void TMainForm::MMCNameClick() {
    std::string name =
        Dialogs().InputBox(Sjis("ファイル名の設定"), Sjis("新規ファイル名"), NewName);
    if (!name.empty())
        NewName = name;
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

void TMainForm::MMFCreateClick() {
    std::string name = MakeNewFileName(NewName, CurDir);
    if (!Dialogs().Confirm(Sjis("作成ファイル：") + name))
        return;
    LaunchEditor(Editor, CurDir + name);
    SelectNameRow(name);
}

// The new name can already name a file (no sequence marker, or every sequence character taken):
// that file is never copied over, and the command ends with the copy failure's message.
void TMainForm::MMFDuplicateClick() {
    if (List.IsEmpty())
        return;
    std::string fresh = MakeNewFileName(NewName, CurDir);
    TFileRow cur = List.Row(List.Selected());
    if (!Dialogs().Confirm(Sjis("参照ファイル：") + cur.Name + "\r" + Sjis("作成ファイル：") +
                           fresh))
        return;
    std::string target = CurDir + fresh;
    if (FileExists(target) || DirectoryExists(target)) {
        Dialogs().ShowMessage(Sjis("コピーできません"));
        return;
    }
    CopyFileNoReplaceNative(NativeJoin(CurDirNative, cur.Native), DosToNative(target));
    LaunchEditor(Editor, target);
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
    std::string fresh =
        Dialogs().InputBox(Sjis("ファイル名の変更"), Sjis("リネームファイル："), cur.Name);
    if (CompareNames(fresh, cur.Name) == 0)
        return;
    if (fresh.empty() ||
        !MoveFileNative(NativeJoin(CurDirNative, cur.Native), DosToNative(fresh))) {
        Dialogs().ShowMessage(Sjis("リネームできません"));
        return;
    }
    int row = RowOfFile(List, cur, MMVOrder->isChecked());
    if (row >= 0)
        DeleteRow(row);
    SelectNameRow(fresh);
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

TOpenDialogSetup TargetDialog(const std::string& title, const std::string& name) {
    TOpenDialogSetup setup;
    setup.Title = title;
    setup.Filter = Sjis(AllFilesFilter);
    setup.FilterIndex = 1;
    setup.FileName = name;
    return setup;
}

} // namespace

void TMainForm::MMFCopyClick() {
    if (List.IsEmpty())
        return;
    TFileRow cur = List.Row(List.Selected());
    std::string target;
    if (!Dialogs().OpenFile(TargetDialog(Sjis("コピー先"), cur.Name), target))
        return;
    if (CompareNames(target, CurDir + cur.Name) == 0)
        return;
    if (!CopyFileNative(NativeJoin(CurDirNative, cur.Native), DosToNative(target)))
        Dialogs().ShowMessage(Sjis("コピーできません"));
}

void TMainForm::MMFMoveClick() {
    if (List.IsEmpty())
        return;
    TFileRow cur = List.Row(List.Selected());
    std::string target;
    if (!Dialogs().OpenFile(TargetDialog(Sjis("移動先"), cur.Name), target))
        return;
    if (CompareNames(target, CurDir + cur.Name) == 0)
        return;
    if (!MoveFileNative(NativeJoin(CurDirNative, cur.Native), DosToNative(target))) {
        Dialogs().ShowMessage(Sjis("移動できません"));
        return;
    }
    int row = RowOfFile(List, cur, MMVOrder->isChecked());
    if (row >= 0)
        DeleteRow(row);
}
