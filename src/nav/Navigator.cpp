/*
 * Keeps the drive tabs, the directory list and the shared current directory in step. A tab change
 * sets the list's drive; a change of the directory list is copied into the current directory,
 * which is then scanned and has its memos scheduled. Tabs set from code have their signals
 * blocked, so they don't come back as a user's choice. A directory that can't be entered arrives
 * as an exception, after which a tab is selected again.
 */
#include "nav/Navigator.h"

#include <QSignalBlocker>
#include <QTabBar>

#include "filelist/ListCommands.h"
#include "gui/Dialogs.h"
#include "gui/DirListBox.h"
#include "memo/MemoScheduler.h"
#include "nav/CurrentDir.h"
#include "platform/AddBackslash.h"
#include "platform/AsciiText.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/InOutError.h"
#include "settings/Settings.h"

TNavigator::TNavigator(TCurrentDir& dir, QTabBar& tabs, TDirListBox& dirList, TDialogs& dialogs,
                       TListCommands& listing, TMemoScheduler& memos, TSettings& settings)
    : Dir(dir), Tabs(tabs), DirList(dirList), Dialogs(dialogs), Listing(listing), Memos(memos),
      Settings(settings) {}

const std::string& TNavigator::InitPath() const {
    return Settings.InitPath();
}

void TNavigator::SetInitPath(std::string path) {
    Settings.SetInitPath(std::move(path));
}

int TNavigator::BuildDriveTabs() {
    const std::string current = GetCurrentDir().Str();
    char c = current.empty() ? '\0' : AsciiUpper(current[0]);
    int result = -1;
    const QSignalBlocker quiet(Tabs);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        int type = GetDriveType(TDosPath(std::string(1, letter) + ":\\"));
        if (type == dtUnknown || type == dtNoRootDir)
            continue;
        // Drives that don't exist get no tab, so an index is no letter offset: with only C and D
        // present, C is 0 and D is 1.
        int index = Tabs.addTab(QString(QChar(letter)) + ":");
        if (letter == c)
            result = index;
    }
    return result;
}

int TNavigator::FindDriveTab(const std::string& path) const {
    if (path.empty())
        return -1;
    QChar c = QChar(AsciiUpper(path[0]));
    for (int i = 0; i < Tabs.count(); ++i)
        if (Tabs.tabText(i).startsWith(c))
            return i;
    return -1;
}

void TNavigator::SelectTab(int index) {
    const QSignalBlocker quiet(Tabs);
    // Qt ignores an index out of range, so the -1 of FindDriveTab leaves the selected tab as it
    // is.
    Tabs.setCurrentIndex(index);
}

void TNavigator::DrvTabsChange() {
    char old = DirList.Drive();
    int index = Tabs.currentIndex();
    if (index < 0)
        return;
    try {
        DirList.SetDrive(Tabs.tabText(index).at(0).toLatin1());
    } catch (const EInOutError&) {
        Dialogs.ShowErrorMessage(
            Sjis("ドライブを変更できません。\r\rカレントドライブに移します。"));
        SelectTab(FindDriveTab(GetCurrentDir().Str()));
        if (old)
            DirList.SetDrive(old);
    }
}

void TNavigator::DirListChange() {
    // Both forms are set before the scan and the memo scheduling, so that neither runs with the
    // previous folder in the shared Dir.
    Dir.Dos = AddBackslash(DirList.Directory());
    Dir.Native = DirList.DirectoryNative();
    // One read of the folder gives the listing and the folder list's subdirectories.
    std::vector<TSubDir> subdirs;
    // Asked once before the scan, so that the same answer decides whether subdirectories are
    // collected and whether they are shown.
    const bool collect = DirList.SubDirsPending();
    if (!Listing.ScanDirectory(collect ? &subdirs : nullptr)) {
        DirList.ReadSubDirsLater(); // left: what left it comes next
        return;
    }
    if (collect)
        DirList.ShowSubDirs(Dir.Native, subdirs);
    Memos.ScheduleMemos();
}

void TNavigator::RefreshList() {
    // The folder list's subdirectories can only be updated when they are loaded and belong to the
    // listed folder; otherwise the listing alone is refreshed.
    if (DirList.SubDirsPending() || !(DirList.DirectoryNative() == Dir.Native)) {
        Listing.RefreshList();
        return;
    }
    std::vector<TSubDir> subdirs = DirList.SubDirs();
    if (Listing.RefreshList(&subdirs))
        DirList.UpdateSubDirs(Dir.Native, subdirs);
}

void TNavigator::MMCPathClick() {
    std::string s = InitPath().empty() ? AddBackslash(GetCurrentDir()).Str() : InitPath();
    if (!Dialogs.InputQuery(Sjis("検索パスの設定"), Sjis("標準検索パス"), s) || s.empty())
        return;
    // Expanded and ended in a backslash before the comparison, so that a path typed without its
    // last backslash still equals the stored one.
    s = AddBackslash(ExpandFileName(TDosPath(s))).Str();
    if (SameAsciiText(s, InitPath()))
        return;
    SetInitPath(s);
    SelectTab(FindDriveTab(s));
    try {
        DirList.SetDirectory(TDosPath(s));
    } catch (const EInOutError&) {
        // The tab goes back to the drive that is still listed, so tabs, list and listing agree;
        // the path stays stored, as the user set it.
        SelectTab(FindDriveTab(Dir.Dos.Str()));
        throw;
    }
}

void TNavigator::EnterInitPath() {
    const std::string path = InitPath();
    if (path.empty())
        return;
    SelectTab(FindDriveTab(path));
    try {
        DirList.SetDirectory(TDosPath(path));
    } catch (const EInOutError& e) {
        Dialogs.ShowError(e.what());
        // The directory list is asked, not Dir, since in this class Dir gets its value only in
        // DirListChange. Unlike in MMCPathClick the exception ends here.
        SelectTab(FindDriveTab(DirList.Directory().Str()));
    }
}
