#include "app/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QMenuBar>
#include <QTabBar>

#include "app/AboutBox.h"
#include "app/AppIcon.h"
#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/DirListBox.h"
#include "app/DriveTabs.h"
#include "app/FileGrid.h"
#include "app/HelpViewer.h"
#include "app/IdleHook.h"
#include "app/QtText.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/SystemInfo.h"
#include "settings/IniFile.h"

TMainForm::TMainForm(TMainFormEnv env, QWidget* parent) : QMainWindow(parent), Env(std::move(env)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetCaption(Sjis("ヴェリトル"));
    setWindowIcon(AppIcon());
    QFont font(QString::fromUtf8("ＭＳ 明朝"));
    font.setPointSize(9);
    setFont(font);
    resize(421, 295);
    Idle = new TIdleHook(this);
    CreateControls();
    CreateMenu();
    ConnectHandlers();
    Guard([this] { FormCreate(); });
}

TMainForm::~TMainForm() = default;

void TMainForm::SetWindows(TAboutBox* aboutBox, TPrintForm* printForm) {
    AboutBox = aboutBox;
    PrintForm = printForm;
}

void TMainForm::SetCaption(const std::string& caption) {
    CaptionText = caption;
    setWindowTitle(ToQt(caption));
}

void TMainForm::ShowException(const std::exception& e) {
    Dialogs().ShowError(e.what());
}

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

    for (QWidget* w :
         std::initializer_list<QWidget*>{this, BasePanel, DrvTabs, DirList, DirList->viewport(),
                                         FileGrid, FileGrid->viewport(), SplitBar}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void TMainForm::CreateMenu() {
    // A drop-down is a window of its own: it takes the window's font only when told to.
    auto menu = [this](const char* caption) {
        QMenu* m = menuBar()->addMenu(ToQt(Sjis(caption)));
        m->setAttribute(Qt::WA_WindowPropagation);
        return m;
    };
    auto item = [](QMenu* m, const char* caption, bool checkable = false) {
        QAction* a = m->addAction(ToQt(Sjis(caption)));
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
}

void TMainForm::OnTriggered(QAction* action, void (TMainForm::*handler)()) {
    connect(action, &QAction::triggered, this,
            [this, handler] { Guard([&] { (this->*handler)(); }); });
}

void TMainForm::ConnectHandlers() {
    OnTriggered(MMFExit, &TMainForm::MMFExitClick);
    OnTriggered(MMVMask, &TMainForm::MMVMaskClick);
    // The view handlers toggle their own check marks, so the automatic toggle is taken back first.
    auto onToggle = [this](QAction* action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, action, handler] {
            action->setChecked(!action->isChecked());
            Guard([&] { (this->*handler)(); });
        });
    };
    onToggle(MMVOrder, &TMainForm::MMVOrderClick);
    onToggle(MMVTime, &TMainForm::MMVTimeClick);
    onToggle(MMVLogical, &TMainForm::MMVLogicalClick);
    OnTriggered(MMCFont, &TMainForm::MMCFontClick);
    OnTriggered(MMCLength, &TMainForm::MMCLengthClick);
    OnTriggered(MMCPath, &TMainForm::MMCPathClick);
    OnTriggered(MMHTopic, &TMainForm::MMHTopicClick);
    OnTriggered(MMHAbout, &TMainForm::MMHAboutClick);
    ConnectCommandHandlers();
    ConnectOutputHandlers();

    connect(DrvTabs, &QTabBar::currentChanged, this, [this] {
        if (!SettingTab)
            Guard([this] { DrvTabsChange(); });
    });
    connect(DirList, &TDirListBox::Changed, this, [this] { Guard([this] { DirListChange(); }); });
    connect(DirList, &TDirListBox::EnterRequested, this,
            [this](const std::string& path) { Guard([&] { DirList->SetDirectory(path); }); });
    connect(FileGrid, &TFileGrid::TopLeftChanged, this,
            [this] { Guard([this] { FileGridTopLeftChanged(); }); });
}

void TMainForm::SelectTab(int index) {
    SettingTab = true;
    DrvTabs->setCurrentIndex(index);
    SettingTab = false;
}

void TMainForm::FormCreate() {
    const TSettingsPlace settings = SettingsPlace(DosToNative(Env.ExePath));
    Ini = std::make_unique<TIniFile>(NativeToDos(settings.Path), settings.InUserConfig);
    LoadWindowSettings();
    LoadConfig();
    ApplyFontMetrics();
    SelectTab(BuildDriveTabs());
    show();
    raise();
    activateWindow();
    QApplication::processEvents();
    EnterInitPath();
    if (Caption().size() <= ApplicationTitle().size())
        DirListChange();
    FormState = 1;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && FormState == 1)
            Guard([this] { AppActivate(); });
    });
    ActivationHook = true;
    HelpFileName = NativeToDos(HelpFilePath(DosToNative(Env.ExePath)));
}

void TMainForm::FormClose() {
    FormState = 2;
    try {
        // One replacement of the file: a crash leaves the old settings or the new ones, and a
        // value that can't be written holds back none of the others. One report at most.
        Ini->BeginBatch();
        SaveConfig();
        SaveWindowSettings();
        Ini->CommitBatch();
    } catch (const std::exception& e) {
        ShowException(e);
    }
    Ini.reset();
    CloseHelpViewer();
}

void TMainForm::AppActivate() {
    RefreshList();
    ScheduleMemos();
}

void TMainForm::MMFExitClick() {
    close();
}

void TMainForm::MMHTopicClick() {
    ShowHelpViewer(this, HelpFileName);
}

void TMainForm::MMHAboutClick() {
    if (AboutBox)
        AboutBox->ShowModal();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!Closed) {
        Closed = true;
        FormClose();
    }
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    NoteRestoredFrame();
    Guard([this] { FormResize(); });
}

void TMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    NoteRestoredFrame();
}

void TMainForm::NoteRestoredFrame() {
    if (windowState() != Qt::WindowNoState)
        return;
    QRect frame = frameGeometry(), client = geometry();
    RestoredFrame = {client.left() - frame.left(), client.top() - frame.top(),
                     frame.right() - client.right(), frame.bottom() - client.bottom()};
}
