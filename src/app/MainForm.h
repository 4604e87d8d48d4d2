#pragma once
#include <QMainWindow>
#include <QMargins>
#include <memory>
#include <string>

#include "app/FormState.h"
#include "filelist/FileList.h"
#include "gui/BusyGate.h"
#include "gui/Guard.h"
#include "nav/CurrentDir.h"
#include "platform/Clock.h"
#include "platform/FolderWatch.h"
#include "platform/Paths.h"
#include "settings/Settings.h"

class QAction;
class QFrame;
class QMenu;
class TAboutBox;
class TDialogs;
class TDirListBox;
class TDriveTabs;
class TFileCommands;
class TFileGrid;
class TFormLayout;
class TIdleHook;
class TIniFile;
class TListCommands;
class TListFilter;
class TLiveUpdate;
class TMemoLoader;
class TNavigator;
class TOutputCommands;
class TPrintForm;
class TSettingsView;
struct TWindowPlacement;

// What the main window is made with: the boxes it asks through, and the executable path (DOS) that
// places and names the settings and help files.
struct TMainFormEnv {
    TDialogs* Dialogs = nullptr;
    TDosPath ExePath;
    TDateClock Clock = Today; // the new files' date
};

// The main window as a shell: it creates the controls, the menu and the objects that handle each
// part of the window (layout, list, memos, navigation, file commands, output), wires the controls'
// and the menu's events to them, and runs the window's creation and closing. It holds what they
// share: the file list, the current directory and the settings file.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Builds the controls, the menu and the parts; nothing is read, shown or listed yet.
    explicit TMainForm(TMainFormEnv env, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Once the windows it uses are wired: reads the settings, shows the window and lists the
    // start folder.
    void Start();

    void SetWindows(TAboutBox* aboutBox, TPrintForm* printForm);

    // The window's caption as program text.
    const std::string& Caption() const { return CaptionText; }
    void SetCaption(const std::string& caption);

    void FormCreate();
    void FormClose();
    void AppActivate();
    void MMFExitClick();
    void MMHTopicClick();
    void MMHAboutClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    friend class TMainFormProbe; // tests look inside through it

    void CreateControls();
    void CreateMenu();
    void CreateParts();
    void ConnectHandlers();
    void ConnectMenu();
    // Runs handler, guarded, when the action is chosen from the menu.
    template <typename F> void OnTriggered(QAction* action, F handler);
    template <typename F> void Guard(F&& handler) { Guarded(Dialogs, std::forward<F>(handler)); }
    // Creation steps 2 and 3, and closing steps 2 and 3: the settings file's values to the window
    // and its parts, and back.
    void ApplyWindowSettings(const TWindowPlacement& placement);
    void LoadSettings();
    TWindowPlacement RestoredPlacement() const;
    void NoteRestoredFrame();
    bool LeavesListing(QObject* receiver, QEvent* input) const;
    void RelistLater();
    void ActivateNow();
    QMargins KnownFrame() const;

    TMainFormEnv Env;
    TDialogs& Dialogs;
    std::unique_ptr<TIniFile> Ini;
    TFormState FormState = TFormState::Creating;
    TFileList List;
    TSettings Settings; // the one copy: the menus, the boxes and the parts read and change it
    TCurrentDir CurDir;
    TFolderWatch Watch; // of the listed folder
    std::string CaptionText;
    TDosPath HelpFileName;
    bool ActivationHook = false;
    bool Closed = false;
    // A close or an activation that came while work ran off the GUI thread, handled after it.
    TBusyGate CloseAfterWork{this, [this] { close(); }};
    TBusyGate ActivationAfterWork{this, [this] { ActivateNow(); }};
    TAboutBox* AboutBox = nullptr;
    TPrintForm* PrintForm = nullptr;
    // The frame's widths around the window in its normal state (a maximised frame differs).
    QMargins RestoredFrame;

    // Controls.
    QFrame* BasePanel = nullptr;
    TDriveTabs* DrvTabs = nullptr;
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
    QAction *MMVMask = nullptr, *MMVFind = nullptr, *MMVOrder = nullptr, *MMVTime = nullptr,
            *MMVLogical = nullptr;
    QAction *MMCFont = nullptr, *MMCLength = nullptr, *MMCPath = nullptr, *MMCName = nullptr,
            *MMCEditor = nullptr;
    QAction *MMHTopic = nullptr, *MMHAbout = nullptr;

    std::unique_ptr<TSettingsView> SettingsMenu; // the check marks and the font follow Settings
    // The parts, in the order they are made (each may use those before it).
    std::unique_ptr<TMemoLoader> Memos;
    std::unique_ptr<TListCommands> Listing;
    std::unique_ptr<TFormLayout> Layout;
    std::unique_ptr<TNavigator> Nav;
    std::unique_ptr<TFileCommands> Commands;
    std::unique_ptr<TOutputCommands> Output;
    std::unique_ptr<TListFilter> Filter;
    std::unique_ptr<TLiveUpdate> Live; // the list following the watch: gone before the rest
};
