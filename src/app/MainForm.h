#pragma once
#include <QMainWindow>
#include <QPoint>
#include <array>
#include <memory>
#include <string>

#include "filelist/FileList.h"

class QAction;
class QFrame;
class QMenu;
class QTabBar;
class TDialogs;
class TDirListBox;
class TFileGrid;
class TIdleHook;
class TIniFile;
class TAboutBox;
class TPrintForm;

// What the main window is made with: the boxes it asks through, and the executable path (DOS) that
// places and names the settings and help files.
struct TMainFormEnv {
    TDialogs* Dialogs = nullptr;
    std::string ExePath;
};

// The main window: drive tabs, directory list, file grid and menu. Handlers of each subsystem are
// defined beside it (src/settings, src/filelist, src/memo, src/nav, src/commands, src/output).
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TMainFormEnv env, QWidget* parent = nullptr);
    ~TMainForm() override;

    void SetWindows(TAboutBox* aboutBox, TPrintForm* printForm);
    TPrintForm* PrintWindow() const { return PrintForm; }

    // The window's caption as program text.
    const std::string& Caption() const { return CaptionText; }
    void SetCaption(const std::string& caption);

    // Runs a handler; an error it raises is shown in the standard error box and the loop goes on.
    template <typename F> void Guard(F&& handler);

    // Creation and closing (Part of the application shell).
    void FormCreate();
    void FormClose();
    void AppActivate();
    void MMFExitClick();
    void MMHTopicClick();
    void MMHAboutClick();

    // Settings.
    void LoadWindowSettings();
    void LoadConfig();
    void SaveConfig();
    void SaveWindowSettings();

    // Layout and splitter.
    void FormResize();
    QPoint ToPanelPoint(QWidget* control, QPoint p) const;
    void HitBorder(QPoint p);
    void BasePanelMouseDown(QWidget* control, Qt::MouseButton button, int x, int y);
    void BasePanelMouseMove(QWidget* control, int x, int y);
    void BasePanelMouseUp(QWidget* control, Qt::MouseButton button);
    void DragSplitBar(int dx);
    void ApplyFontMetrics();
    void MMCFontClick();

    // File list.
    void ClearList();
    int AppendEntry(const TFoundFile& found);
    int MergeEntry(const TFoundFile& found);
    int DeleteRow(int row);
    int FindRow(const std::string& name) const;
    void SortRows();
    void ReverseRows();
    void ScanDirectory();
    void RefreshList();
    void UpdateCaption();
    void MMVMaskClick();
    void MMVOrderClick();
    void ReorderInfo();
    void MMVTimeClick();

    // Memos.
    void ScheduleMemos();
    void IdleLoadMemo(bool& done);
    void LoadMemo(int row);
    void ClearMemos();
    void ClearHtmlMemos();
    void MMVLogicalClick();
    void MMCLengthClick();
    void FileGridTopLeftChanged();

    // Editor and file commands.
    // nativePath, when given, is the file's own native path (a listed file), which path may not
    // tell apart from another's.
    bool LaunchEditor(const std::string& editor, const std::string& path,
                      const std::string& nativePath = {});
    void FileGridDblClick();
    void FileGridKeyPress(int key);
    void MMCEditorClick();
    void MMCNameClick();
    void SelectNameRow(const std::string& name);
    void MMFCreateClick();
    void MMFDuplicateClick();
    void MMFEditClick();
    void MMFRenameClick();
    void MMFDeleteClick();
    void MMFCopyClick();
    void MMFMoveClick();

    // Output.
    void MMLPrintClick();
    void MMLFileClick();
    void OutputList(const std::string& target);

    // Navigation.
    int BuildDriveTabs();
    int FindDriveTab(const std::string& path) const;
    void DrvTabsChange();
    void DirListChange();
    void MMCPathClick();

    // The window's state, in the order the program declares it.
    std::unique_ptr<TIniFile> Ini;
    int FormState = 0;
    QPoint DownPoint;
    int DragState = 0;
    std::array<int, 4> Borders{}; // 1..3 used
    int DragBorder = 0;
    std::string CurDir;
    int MemoRow = 0;
    int MemoLastRow = 0;
    std::string FindMask;
    int MemoLength = 0;
    std::string InitPath;
    std::string NewName;
    std::string Editor;

    // The native form of CurDir, so that files are reached without mapping every name again.
    std::string CurDirNative;
    // A new file's name whose row is to become current once a re-synchronisation lists it (its
    // place lay past the last row when it was chosen).
    std::string PendingSelection;
    // Files read for memos so far (tests watch that nothing is read twice).
    long MemoReads = 0;

    // Controls.
    TFileList List;
    QFrame* BasePanel = nullptr;
    QTabBar* DrvTabs = nullptr;
    TDirListBox* DirList = nullptr;
    TFileGrid* FileGrid = nullptr;
    QFrame* SplitBar = nullptr;
    TIdleHook* Idle = nullptr;

    // Menu.
    QMenu *MMFile = nullptr, *MMList = nullptr, *MMView = nullptr, *MMConfig = nullptr,
          *MMHelp = nullptr;
    QAction *MMFCreate = nullptr, *MMFDuplicate = nullptr, *MMFEdit = nullptr, *MMFRename = nullptr,
            *MMFDelete = nullptr, *MMFCopy = nullptr, *MMFMove = nullptr, *MMFExit = nullptr;
    QAction *MMLPrint = nullptr, *MMLFile = nullptr;
    QAction *MMVMask = nullptr, *MMVOrder = nullptr, *MMVTime = nullptr, *MMVLogical = nullptr;
    QAction *MMCFont = nullptr, *MMCLength = nullptr, *MMCPath = nullptr, *MMCName = nullptr,
            *MMCEditor = nullptr;
    QAction *MMHTopic = nullptr, *MMHAbout = nullptr;

    TDialogs& Dialogs() const { return *Env.Dialogs; }
    const std::string& HelpFile() const { return HelpFileName; }
    bool ActivationHooked() const { return ActivationHook; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void ConnectHandlers();
    // Runs handler, guarded, when the action is chosen from the menu.
    void OnTriggered(QAction* action, void (TMainForm::*handler)());
    void ConnectCommandHandlers();
    void ConnectOutputHandlers();
    void SelectTab(int index);
    void EnterInitPath();
    void ShowException(const std::exception& e);
    void NoteRestoredFrame();

    TMainFormEnv Env;
    std::string CaptionText;
    std::string HelpFileName;
    bool ActivationHook = false;
    bool Closed = false;
    bool SettingTab = false;
    TAboutBox* AboutBox = nullptr;
    TPrintForm* PrintForm = nullptr;
    // The frame's widths around the window in its normal state (a maximised frame differs).
    QMargins RestoredFrame;
};

template <typename F> void TMainForm::Guard(F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}
