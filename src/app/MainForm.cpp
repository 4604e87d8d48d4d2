/*
 * Builds the main window, joins its controls and menu to the objects that do the work, and holds
 * back commands and closing while work runs that they must not cut into. Construction makes the
 * controls, the menu, the parts and the connections in that order, each step using what the
 * earlier ones made; Start then runs the creation that needs the other windows. Most menu commands
 * go through OnTriggered and wait for the list to be free, while the controls' signals call their
 * part directly, under Guard. Closing passes a gate first and runs FormClose once.
 */
#include "app/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QMenuBar>
#include <QTimer>

#include "app/FormLayout.h"
#include "app/SettingsView.h"
#include "commands/FileCommands.h"
#include "filelist/ListCommands.h"
#include "filelist/ListFilter.h"
#include "filelist/LiveUpdate.h"
#include "gui/AboutBox.h"
#include "gui/AppIcon.h"
#include "gui/BusyWork.h"
#include "gui/DirListBox.h"
#include "gui/DriveTabs.h"
#include "gui/FileGrid.h"
#include "gui/Guard.h"
#include "gui/GuiTasks.h"
#include "gui/IdleHook.h"
#include "gui/MenuStyle.h"
#include "gui/QtText.h"
#include "memo/MemoLoader.h"
#include "nav/Navigator.h"
#include "output/OutputCommands.h"
#include "platform/Cp932.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/WindowSettings.h"

// While work runs that the list depends on, a command waits for it, in turn with the held input;
// the mask and find commands and the exit leave a listing instead of waiting for it.
template <typename F> void TMainForm::OnTriggered(QAction* action, F handler) {
    // The action and the handler are captured by copy, here and in the inner lambda, because the
    // command may run long after this function, and even the click, has returned. LeaveBusy has to
    // come before WhenListFree, or the three commands would wait for the very listing they are
    // meant to leave.
    connect(action, &QAction::triggered, this, [this, action, handler] {
        if (action == MMVMask || action == MMVFind || action == MMFExit)
            LeaveBusy();
        WhenListFree(this, [this, handler] { Guard(handler); });
    });
}

TMainForm::TMainForm(TMainFormEnv env, QWidget* parent)
    : QMainWindow(parent), Env(std::move(env)), Dialogs(*Env.Dialogs), List(TaskPool().Workers()) {
    // The window is a local variable of main, so closing it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetCaption(Sjis("ヴェリトル"));
    setWindowIcon(AppIcon());
    QFont font(UiText("ＭＳ 明朝"));
    font.setPointSize(9);
    setFont(font);
    resize(421, 295);
    Idle = new TIdleHook(this);
    CreateControls();
    CreateMenu();
    CreateParts();
    ConnectHandlers();
}

void TMainForm::Start() {
    Guard([this] { FormCreate(); });
    // Creation that failed before the first listing left them to come; a close that left the
    // first listing does not wait for them.
    if (!CloseAfterWork.Waiting())
        DirList->ReadPendingSubDirs();
}

TMainForm::~TMainForm() {
    // The hook installed by CreateParts captures this window, so it is taken out before the
    // members it reads are destroyed.
    SetLeavingInput({});
}

// Choosing another folder or drive leaves a listing under way.
bool TMainForm::LeavesListing(QObject* receiver, QEvent* input) const {
    // Only presses count as a choice: releases, moves and other events leave the listing running.
    switch (input->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    // The press may arrive at a child of the list or the tabs, so the parents are climbed until
    // one of the two is met or none is left.
    for (QObject* o = receiver; o; o = o->parent())
        if (o == DirList || o == DrvTabs)
            return true;
    return false;
}

// A listing that was left is made again once the input that left it has been handled, unless
// that listed a folder itself; not while a box is open, nor once the window closes.
void TMainForm::RelistLater() {
    AfterBusy(this, [this] {
        // These are tested when the work has ended, not when the relisting was asked for: by then
        // the window may have closed or the input may have listed a folder itself.
        if (Closed || FormState == TFormState::Closing || !Listing->Stale())
            return;
        if (QApplication::activeModalWidget()) {
            // The retry starts from the top, so each condition is tested again; with this window
            // as its context, the timer does nothing once the window is gone.
            QTimer::singleShot(ProgressMs, this, [this] { RelistLater(); });
            return;
        }
        Guard([this] { Nav->DirListChange(); });
    });
}

// Both windows stay the caller's. This has to come before Start, so that the commands find them in
// place.
void TMainForm::SetWindows(TAboutBox* aboutBox, TPrintForm* printForm) {
    AboutBox = aboutBox;
    PrintForm = printForm;
    Output->SetPrintForm(printForm);
}

void TMainForm::SetCaption(const std::string& caption) {
    CaptionText = caption;
    setWindowTitle(ToQt(caption));
}

// The places given here are starting values: a left column 117 wide, the 2-pixel bar at 117 and
// the grid from 120. The layout moves the controls from its borders on each resize.
void TMainForm::CreateControls() {
    BasePanel = new QFrame(this);
    BasePanel->setFrameShape(QFrame::Box);
    BasePanel->setFrameShadow(QFrame::Plain);
    BasePanel->setLineWidth(1);
    BasePanel->setMinimumSize(160, 160);
    setCentralWidget(BasePanel);

    DrvTabs = new TDriveTabs(BasePanel);
    DrvTabs->setExpanding(false);
    DrvTabs->setDrawBase(false);
    DrvTabs->setUsesScrollButtons(false);
    DrvTabs->setGeometry(0, 4, 117, 25);

    DirList = new TDirListBox(BasePanel);
    DirList->setGeometry(0, 28, 117, 219);
    // No handler is connected yet, so filling the list here cannot start a listing.
    DirList->ShowCurrentDirectory();

    FileGrid = new TFileGrid(List, BasePanel);
    FileGrid->setGeometry(120, 0, 291, 247);

    SplitBar = new QFrame(BasePanel);
    SplitBar->setGeometry(117, 0, 2, 247);
    SplitBar->setAutoFillBackground(true);
    SplitBar->setBackgroundRole(QPalette::Dark);
    SplitBar->hide();

    setTabOrder(DrvTabs, DirList);
    setTabOrder(DirList, FileGrid);
}

void TMainForm::CreateMenu() {
    // A drop-down is a window of its own: it takes the window's font only when told to.
    auto menu = [this](const char* caption) {
        QMenu* m = menuBar()->addMenu(UiText(caption));
        m->setAttribute(Qt::WA_WindowPropagation);
        return m;
    };
    auto item = [](QMenu* m, const char* caption, bool checkable = false) {
        QAction* a = m->addAction(UiText(caption));
        a->setCheckable(checkable);
        return a;
    };
    MMFile = menu("ファイル(&F)");
    MMFCreate = item(MMFile, "新規作成(&N)");
    MMFDuplicate = item(MMFile, "複製編集(&U)");
    MMFEdit = item(MMFile, "編集(&E)");
    MMFile->addSeparator()->setObjectName("MMF_1");
    MMFRename = item(MMFile, "リネーム(&R)...");
    MMFDelete = item(MMFile, "削除(&D)");
    MMFCopy = item(MMFile, "コピー(&C)...");
    MMFMove = item(MMFile, "移動(&M)...");
    MMFile->addSeparator()->setObjectName("MMF_2");
    MMFExit = item(MMFile, "終了(&X)");

    MMList = menu("一覧表(&L)");
    MMLPrint = item(MMList, "一覧印刷(&P)...");
    MMLFile = item(MMList, "ファイル出力(&F)...");

    MMView = menu("表示(&V)");
    MMVMask = item(MMView, "検索マスク(&K)...");
    MMVFind = item(MMView, "メモの検索(&F)...", true);
    MMView->addSeparator()->setObjectName("MMV_1");
    MMVOrder = item(MMView, "逆順で表示(&R)", true);
    MMVTime = item(MMView, "日時を先に(&T)", true);
    MMVLogical = item(MMView, "論理表示(&X)", true);

    MMConfig = menu("設定(&C)");
    MMCFont = item(MMConfig, "表示フォント(&F)...");
    MMCLength = item(MMConfig, "メモの表示長(&L)...");
    MMConfig->addSeparator()->setObjectName("MMC_1");
    MMCPath = item(MMConfig, "起動時パス(&P)...");
    MMCName = item(MMConfig, "新規ファイル名(&N)...");
    MMCEditor = item(MMConfig, "起動エディタ(&E)...");

    MMHelp = menu("ヘルプ(&H)");
    MMHTopic = item(MMHelp, "ﾄﾋﾟｯｸの検索(&T)...");
    MMHelp->addSeparator()->setObjectName("MMH_1");
    MMHAbout = item(MMHelp, "ﾊﾞｰｼﾞｮﾝ情報(&A)");

    // Menus and actions have only QObject in common, so the table holds that base. The names match
    // the members and let the objects be found by name; a new item needs its entry here too.
    const std::pair<QObject*, const char*> names[] = {
        {MMFile, "MMFile"},     {MMFCreate, "MMFCreate"},   {MMFDuplicate, "MMFDuplicate"},
        {MMFEdit, "MMFEdit"},   {MMFRename, "MMFRename"},   {MMFDelete, "MMFDelete"},
        {MMFCopy, "MMFCopy"},   {MMFMove, "MMFMove"},       {MMFExit, "MMFExit"},
        {MMList, "MMList"},     {MMLPrint, "MMLPrint"},     {MMLFile, "MMLFile"},
        {MMView, "MMView"},     {MMVMask, "MMVMask"},       {MMVOrder, "MMVOrder"},
        {MMVTime, "MMVTime"},   {MMVLogical, "MMVLogical"}, {MMConfig, "MMConfig"},
        {MMCFont, "MMCFont"},   {MMCLength, "MMCLength"},   {MMCPath, "MMCPath"},
        {MMCName, "MMCName"},   {MMCEditor, "MMCEditor"},   {MMHelp, "MMHelp"},
        {MMHTopic, "MMHTopic"}, {MMHAbout, "MMHAbout"}};
    for (auto [object, name] : names)
        object->setObjectName(name);
    MMVFind->setObjectName("MMVFind");
    // Deleted after the menus, as it comes after them among the bar's children.
    auto* style = new TMenuStyle;
    style->setParent(menuBar());
    // QWidget::setStyle neither takes ownership nor reaches child widgets, so the style gets a
    // parent above and is set on each menu in turn.
    for (QMenu* m : {MMFile, MMList, MMView, MMConfig, MMHelp})
        m->setStyle(style);
}

// The order matters: the constructors are given references to parts made earlier, and
// dereferencing one not made yet would be a null access. Listing and Filter need each other, so
// Filter is made later and handed back through SetFilter.
void TMainForm::CreateParts() {
    SettingsMenu =
        std::make_unique<TSettingsView>(Settings, *this, *MMVOrder, *MMVTime, *MMVLogical);
    Memos = std::make_unique<TMemoLoader>(List, CurDir, *FileGrid, Settings, *Idle, Dialogs);
    Listing = std::make_unique<TListCommands>(
        List, CurDir, Settings, Dialogs, *Memos, Watch,
        [this](const std::string& caption) { SetCaption(caption); });
    Listing->SetRelist([this] { RelistLater(); });
    SetLeavingInput(
        [this](QObject* receiver, QEvent* input) { return LeavesListing(receiver, input); });
    Layout = std::make_unique<TFormLayout>(
        TLayoutControls{this, BasePanel, DrvTabs, DirList, FileGrid, SplitBar}, FormState, Dialogs,
        *Memos, Settings);
    Nav = std::make_unique<TNavigator>(CurDir, *DrvTabs, *DirList, Dialogs, *Listing, *Memos,
                                       Settings);
    Commands = std::make_unique<TFileCommands>(List, *Listing, CurDir, Dialogs, *Memos, Settings,
                                               Env.Clock);
    // The settings file is passed as a function because Ini is still null here; it may be called
    // only once Ini has been set.
    Output = std::make_unique<TOutputCommands>(
        List, CurDir, Dialogs, [this]() -> const TIniFile& { return *Ini; }, Settings);
    Filter = std::make_unique<TListFilter>(List, CurDir, Settings, Dialogs, *Memos, *Listing);
    Listing->SetFilter(Filter.get());
    // The last argument tells whether the window is in use: it is false during creation and from
    // the moment closing begins.
    Live =
        std::make_unique<TLiveUpdate>(*Listing, List, CurDir, *Memos, Filter.get(), *this, [this] {
            return FormState == TFormState::Running && !Closed;
        });
}

// These handlers do not wait for the list to be free, unlike the menu commands: scrolling, or
// choosing a folder, has to act while a listing runs.
void TMainForm::ConnectHandlers() {
    ConnectMenu();
    connect(DrvTabs, &QTabBar::currentChanged, this,
            [this] { Guard([this] { Nav->DrvTabsChange(); }); });
    connect(DirList, &TDirListBox::Changed, this,
            [this] { Guard([this] { Nav->DirListChange(); }); });
    connect(DirList, &TDirListBox::EnterRequested, this,
            [this](const TDosPath& path) { Guard([&] { DirList->SetDirectory(path); }); });
    connect(FileGrid, &TFileGrid::TopLeftChanged, this,
            [this] { Guard([this] { Memos->FileGridTopLeftChanged(); }); });
    connect(FileGrid, &TFileGrid::DoubleClicked, this,
            [this] { Guard([this] { Commands->FileGridDblClick(); }); });
    connect(FileGrid, &TFileGrid::KeyPressed, this,
            [this](int key) { Guard([&] { Commands->FileGridKeyPress(key); }); });
}

void TMainForm::ConnectMenu() {
    // The handlers keep a reference to the object Commands owns, so it must exist by now and must
    // not be replaced while the menu lives.
    TFileCommands& c = *Commands;
    OnTriggered(MMFCreate, [&c] { c.MMFCreateClick(); });
    OnTriggered(MMFDuplicate, [&c] { c.MMFDuplicateClick(); });
    OnTriggered(MMFEdit, [&c] { c.MMFEditClick(); });
    OnTriggered(MMFRename, [&c] { c.MMFRenameClick(); });
    OnTriggered(MMFDelete, [&c] { c.MMFDeleteClick(); });
    OnTriggered(MMFCopy, [&c] { c.MMFCopyClick(); });
    OnTriggered(MMFMove, [&c] { c.MMFMoveClick(); });
    OnTriggered(MMFExit, [this] { MMFExitClick(); });
    OnTriggered(MMLPrint, [this] { Output->MMLPrintClick(); });
    OnTriggered(MMLFile, [this] { Output->MMLFileClick(); });
    OnTriggered(MMVMask, [this] { Listing->MMVMaskClick(); });
    // The check mark shows whether the filter is on, whatever Qt made of it.
    connect(MMVFind, &QAction::triggered, this, [this] { MMVFind->setChecked(Filter->On()); });
    // Two handlers act on one click. With the filter off, Qt checks the item, the handler above
    // unchecks it at once, and this one, after any wait, checks it if the search turned the filter
    // on.
    OnTriggered(MMVFind, [this] {
        Filter->MMVFindClick();
        MMVFind->setChecked(Filter->On());
    });
    // The check marks show the settings: a mark Qt toggled for a command that did not run goes
    // back to what they hold.
    auto onToggle = [this](QAction* action, auto handler) {
        // These commands run at once instead of waiting for the list. The marks are set after the
        // guarded call, so they are put right also when the command failed and Guard reported it.
        connect(action, &QAction::triggered, this, [this, handler] {
            Guard(handler);
            SettingsMenu->ShowViewFlags();
        });
    };
    onToggle(MMVOrder, [this] { Listing->MMVOrderClick(); });
    onToggle(MMVTime, [this] { Listing->MMVTimeClick(); });
    onToggle(MMVLogical, [this] {
        Memos->MMVLogicalClick();
        // HTML files read otherwise now: a filter searches again, once no work runs.
        WhenListFree(this, [this] { Guard([this] { Filter->LogicalChanged(); }); });
    });
    OnTriggered(MMCFont, [this] { Layout->MMCFontClick(); });
    OnTriggered(MMCLength, [this] { Memos->MMCLengthClick(); });
    OnTriggered(MMCPath, [this] { Nav->MMCPathClick(); });
    OnTriggered(MMCName, [&c] { c.MMCNameClick(); });
    OnTriggered(MMCEditor, [&c] { c.MMCEditorClick(); });
    OnTriggered(MMHTopic, [this] { MMHTopicClick(); });
    OnTriggered(MMHAbout, [this] { MMHAboutClick(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closing inside work off the GUI thread would save and end in the middle of it. The close box
    // leaves a listing under way; other closes, and other work, are waited for.
    if (!CloseAfterWork.Pass()) {
        if (event->spontaneous())
            LeaveBusy();
        // The window stays open for now. When the work has ended the gate calls close(), which
        // comes back here as a close of the program's own and so does not leave a listing.
        event->ignore();
        return;
    }
    if (!Closed) {
        // Set before FormClose runs, so a second close event, even one arriving during it, does
        // not save again. Relisting and live updates also stop on this flag.
        Closed = true;
        FormClose();
    }
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    NoteRestoredFrame();
    // Layout is null until CreateParts has run, and a resize before that has nothing to place.
    if (Layout)
        Guard([this] { Layout->FormResize(); });
}

void TMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // A move changes no sizes, so the frame is noted without a layout pass.
    NoteRestoredFrame();
}
