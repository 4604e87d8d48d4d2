#include <QTabBar>

#include "app/Dialogs.h"
#include "app/DirListBox.h"
#include "app/MainForm.h"
#include "app/QtText.h"
#include "nav/AddBackslash.h"
#include "platform/AsciiText.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/InOutError.h"

int TMainForm::BuildDriveTabs() {
    std::string current = GetCurrentDir();
    char c = current.empty() ? '\0' : AsciiUpper(current[0]);
    int result = -1;
    SettingTab = true;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        int type = GetDriveType(std::string(1, letter) + ":\\");
        if (type == dtUnknown || type == dtNoRootDir)
            continue;
        int index = DrvTabs->addTab(QString(QChar(letter)) + ":");
        if (letter == c)
            result = index;
    }
    SettingTab = false;
    return result;
}

int TMainForm::FindDriveTab(const std::string& path) const {
    if (path.empty())
        return -1;
    QChar c = QChar(AsciiUpper(path[0]));
    for (int i = 0; i < DrvTabs->count(); ++i)
        if (DrvTabs->tabText(i).startsWith(c))
            return i;
    return -1;
}

void TMainForm::DrvTabsChange() {
    char old = DirList->Drive();
    int index = DrvTabs->currentIndex();
    if (index < 0)
        return;
    try {
        DirList->SetDrive(DrvTabs->tabText(index).at(0).toLatin1());
    } catch (const EInOutError&) {
        Dialogs().ShowErrorMessage(
            Sjis("ドライブを変更できません。\r\rカレントドライブに移します。"));
        SelectTab(FindDriveTab(GetCurrentDir()));
        if (old)
            DirList->SetDrive(old);
    }
}

void TMainForm::DirListChange() {
    CurDir = AddBackslash(DirList->Directory());
    CurDirNative = DirList->DirectoryNative();
    ScanDirectory();
    ScheduleMemos();
}

void TMainForm::MMCPathClick() {
    std::string s = InitPath.empty() ? AddBackslash(GetCurrentDir()) : InitPath;
    if (!Dialogs().InputQuery(Sjis("検索パスの設定"), Sjis("標準検索パス"), s) || s.empty())
        return;
    s = AddBackslash(ExpandFileName(s));
    if (SameAsciiText(s, InitPath))
        return;
    InitPath = s;
    SelectTab(FindDriveTab(InitPath));
    try {
        DirList->SetDirectory(InitPath);
    } catch (const EInOutError&) {
        // The tab goes back to the drive that is still listed, so tabs, list and listing agree;
        // the path stays stored, as the user set it.
        SelectTab(FindDriveTab(CurDir));
        throw;
    }
}

// A start-up path that can't be entered is reported once; the program then lists the current
// directory, so it still ends up listed, hooked and with its help file.
void TMainForm::EnterInitPath() {
    if (InitPath.empty())
        return;
    SelectTab(FindDriveTab(InitPath));
    try {
        DirList->SetDirectory(InitPath);
    } catch (const EInOutError& e) {
        ShowException(e);
        SelectTab(FindDriveTab(DirList->Directory()));
    }
}
