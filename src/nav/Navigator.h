#pragma once
#include <string>

class QTabBar;
class TDialogs;
class TDirListBox;
class TListCommands;
class TMemoScheduler;
class TSettings;
struct TCurrentDir;

// The left pane's choice of the listed directory: the drive tabs, the directory list, the current
// directory that every other part joins names to, and the start-up path.
class TNavigator {
public:
    // settings hold the start-up path.
    TNavigator(TCurrentDir& dir, QTabBar& tabs, TDirListBox& dirList, TDialogs& dialogs,
               TListCommands& listing, TMemoScheduler& memos, TSettings& settings);

    const std::string& InitPath() const;
    void SetInitPath(std::string path);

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
    TSettings& Settings;
};
