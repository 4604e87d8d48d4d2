#pragma once
#include <string>

class QTabBar;
class TDialogs;
class TDirListBox;
class TListCommands;
class TMemoScheduler;
struct TCurrentDir;

// The left pane's choice of the listed directory: the drive tabs, the directory list, the current
// directory that every other part joins names to, and the start-up path.
class TNavigator {
public:
    TNavigator(TCurrentDir& dir, QTabBar& tabs, TDirListBox& dirList, TDialogs& dialogs,
               TListCommands& listing, TMemoScheduler& memos);

    const std::string& InitPath() const { return StartPath; }
    void SetInitPath(std::string path) { StartPath = std::move(path); }

    int BuildDriveTabs();
    int FindDriveTab(const std::string& path) const;
    // Selects a tab as the program does: no tab-change event.
    void SelectTab(int index);
    void DrvTabsChange();
    void DirListChange();
    // Brings the listing and the folder list's subdirectories up to date with the folder.
    void RefreshList();
    void MMCPathClick();
    // The start-up path's drive and directory at creation; a path that can't be entered is
    // reported once and the current directory stays listed.
    void EnterInitPath();

private:
    TCurrentDir& Dir;
    QTabBar& Tabs;
    TDirListBox& DirList;
    TDialogs& Dialogs;
    TListCommands& Listing;
    TMemoScheduler& Memos;
    std::string StartPath;
};
