#include "gui/FileChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "gui/ChooserListModel.h"
#include "gui/GuiTasks.h"
#include "gui/QtText.h"
#include "platform/DosPath.h"
#include "platform/FileOps.h"
#include "platform/FileSearch.h"

namespace {

// Rows shown per step: a step of the view's layout stays a few milliseconds on 100,000 names.
constexpr int StepRows = 10000;
// The longest the first read waits for the dialog to be activated.
constexpr int ActivationWaitMs = 500;

std::string NativeOf(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

QString ShownPath(const std::string& native) {
    const TDosPath dos = NativeToDos(TNativePath(native));
    return dos.Empty() ? QFile::decodeName(QByteArray::fromStdString(native)) : ToQt(dos.Str());
}

QListView* MakeList(QWidget* parent, TChooserListModel* model) {
    auto* view = new QListView(parent);
    view->setModel(model);
    view->setUniformItemSizes(true);
    view->setIconSize(QSize(16, 16));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    return view;
}

} // namespace

TFileChooser::TFileChooser(const TOpenDialogSetup& setup, QWidget* owner)
    : QDialog(owner), Filters(ParseChooserFilters(setup.Filter)), DefaultExt(setup.DefaultExt) {
    setWindowTitle(ToQt(setup.Title));
    setAttribute(Qt::WA_WindowPropagation); // the window's font
    Files = new TChooserListModel(style()->standardIcon(QStyle::SP_FileIcon), this);
    Folders = new TChooserListModel(style()->standardIcon(QStyle::SP_DirIcon), this);
    Steps = new QTimer(this);
    Steps->setInterval(0);
    connect(Steps, &QTimer::timeout, this, &TFileChooser::ShowStep);
    BuildControls();
    StartAt(setup);
}

TFileChooser::~TFileChooser() {
    Reading.Cancel();
}

void TFileChooser::BuildControls() {
    auto* grid = new QGridLayout(this);
    auto* nameLabel = new QLabel(UiText("ファイル名(&N):"), this);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName("fileNameEdit");
    nameLabel->setBuddy(NameEdit);
    FileView = MakeList(this, Files);
    FileView->setObjectName("fileList");
    auto* typeLabel = new QLabel(UiText("ファイルの種類(&T):"), this);
    TypeCombo = new QComboBox(this);
    TypeCombo->setObjectName("fileTypeCombo");
    typeLabel->setBuddy(TypeCombo);
    for (const TChooserFilter& filter : Filters)
        TypeCombo->addItem(ToQt(filter.Label));
    auto* folderTitle = new QLabel(UiText("フォルダ(&D):"), this);
    FolderLabel = new QLabel(this);
    FolderLabel->setObjectName("folderPath");
    // A long path is shortened in its middle to the label's width: the dialog keeps its size.
    FolderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FolderLabel->installEventFilter(this);
    FolderView = MakeList(this, Folders);
    FolderView->setObjectName("folderList");
    folderTitle->setBuddy(FolderView);
    HiddenBox = new QCheckBox(UiText("隠しファイルを表示(&H)"), this);
    HiddenBox->setObjectName("showHidden");
    Status = new QLabel(this);
    Status->setObjectName("status");
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(UiText("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);

    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(NameEdit, 1, 0);
    grid->addWidget(FileView, 2, 0);
    grid->addWidget(typeLabel, 3, 0);
    grid->addWidget(TypeCombo, 4, 0);
    grid->addWidget(folderTitle, 0, 1);
    grid->addWidget(FolderLabel, 1, 1);
    grid->addWidget(FolderView, 2, 1);
    grid->addWidget(HiddenBox, 3, 1);
    grid->addWidget(Status, 4, 1);
    grid->addWidget(buttons, 5, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    resize(520, 360);

    connect(buttons, &QDialogButtonBox::accepted, this, &TFileChooser::OkPressed);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only a line chosen (a click, the arrow keys) names the file: the list taking the focus
    // makes its first line current unchosen, and a folder's lines coming in choose none.
    connect(FileView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& chosen) {
                if (!chosen.indexes().isEmpty())
                    Pick(chosen.indexes().front());
            });
    connect(FileView, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        Pick(index);
        TakeTyped();
    });
    connect(FolderView, &QListView::doubleClicked, this, &TFileChooser::EnterFolderRow);
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, &TFileChooser::TypeChosen);
    connect(HiddenBox, &QCheckBox::toggled, this, [this] { StartRead(); });
    FileView->installEventFilter(this);
    FolderView->installEventFilter(this);
}

void TFileChooser::StartAt(const TOpenDialogSetup& setup) {
    FolderNative = setup.InitialDir.Empty() ? GetCurrentDirNative().Str()
                                            : DosToNative(setup.InitialDir).Str();
    if (!setup.FileNameNative.Empty())
        PickedNative = setup.FileNameNative.Str();
    else if (!setup.FileName.Empty())
        PickedNative = DosToNative(setup.FileName).Str();
    if (!PickedNative.empty()) {
        // A file named in another folder opens that folder.
        const std::string folder = FolderOfPath(PickedNative);
        if (folder != FolderNative && DirectoryExistsNative(TNativePath(folder)))
            FolderNative = folder;
        PickedText = NativeNameToQt(NameOfPath(PickedNative));
        NameEdit->setText(PickedText);
    }
    NameEdit->selectAll();
    NameEdit->setFocus();
    const int index = setup.FilterIndex >= 1 && setup.FilterIndex <= TypeCombo->count()
                          ? setup.FilterIndex - 1
                          : 0;
    Patterns = Filters.empty() ? std::vector<std::string>{"*"} : Filters[index].Patterns;
    {
        const QSignalBlocker quiet(TypeCombo);
        TypeCombo->setCurrentIndex(index);
    }
    EnterFolder(FolderNative);
}

int TFileChooser::FilesListed() const {
    return Files->rowCount();
}

bool TFileChooser::Listing() const {
    return ReadWaiting || ReadUnderWay || Steps->isActive();
}

// The first read waits until the window is active: the moment the dialog opens, the window system
// and the input method take the focus to the name edit, and the keys typed then must find it
// there. A read of a big folder would compete with them (its lookups run on many workers).
void TFileChooser::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ReleaseRead();
}

void TFileChooser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window system that never activates the dialog does not keep it empty.
    QTimer::singleShot(ActivationWaitMs, this, &TFileChooser::ReleaseRead);
}

void TFileChooser::ReleaseRead() {
    if (!ReadHeld)
        return;
    ReadHeld = false;
    if (std::exchange(ReadWaiting, false))
        StartRead();
}

void TFileChooser::EnterFolder(const std::string& native) {
    if (native != FolderNative)
        PickedNative.clear(); // a name left in the edit now names a file of the new folder
    FolderNative = native;
    FolderLabel->setToolTip(ShownPath(native));
    ShowFolderPath();
    StartRead();
}

void TFileChooser::StartRead() {
    Steps->stop();
    Files->Clear();
    Folders->Clear();
    SetStatus("");
    if (ReadHeld) {
        ReadWaiting = true;
        return;
    }
    ReadUnderWay = true;
    // Read and freed on a worker when superseded; taken here only when still the one asked for.
    auto listing = std::make_shared<std::unique_ptr<TChooserListing>>();
    Reading.Start(
        "chooser",
        [listing, dir = TNativePath(FolderNative), patterns = Patterns,
         hidden = HiddenBox->isChecked(), &workers = TaskPool().Workers()](TTaskContext&) {
            try {
                *listing = std::make_unique<TChooserListing>(
                    ReadChooserFolder(workers, dir, patterns, hidden));
            } catch (...) { // out of memory: an empty list that says so
                *listing = std::make_unique<TChooserListing>();
                (*listing)->Failed = true;
            }
        },
        [this, listing](TTaskHandle&) { ReadDone(std::move(*listing)); });
}

void TFileChooser::ReadDone(std::unique_ptr<TChooserListing> listing) {
    ReadUnderWay = false;
    if (listing->Failed)
        SetStatus("このフォルダは読めません");
    Folders->SetNames(std::move(listing->Folders));
    Files->SetNames(std::move(listing->Files));
    ShowStep();
    if (!Files->Complete() || !Folders->Complete())
        Steps->start();
}

void TFileChooser::ShowStep() {
    const bool folders = Folders->Grow(StepRows);
    const bool files = Files->Grow(StepRows);
    if (!folders && !files)
        Steps->stop();
}

void TFileChooser::Pick(const QModelIndex& index) {
    if (!index.isValid())
        return;
    PickedNative = NativeJoin(TNativePath(FolderNative),
                              index.data(TChooserListModel::NativeRole).toByteArray().toStdString())
                       .Str();
    PickedText = index.data().toString();
    NameEdit->setText(PickedText);
}

// Enter or OK: for the line chosen in the list that has the focus; else for the edit's text; else
// for the current line of the list that has the focus, or of the file list.
void TFileChooser::OkPressed() {
    QListView* list = focusWidget() == FolderView ? FolderView : FileView;
    const QModelIndex current = list->currentIndex();
    const bool chosen =
        focusWidget() == list && current.isValid() && list->selectionModel()->isSelected(current);
    if (list == FolderView && (chosen || (NameEdit->text().isEmpty() && current.isValid()))) {
        EnterFolderRow(current);
        return;
    }
    if (list == FileView && current.isValid() && (chosen || NameEdit->text().isEmpty()))
        Pick(current);
    TakeTyped();
}

void TFileChooser::EnterFolderRow(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const std::string name = index.data(TChooserListModel::NativeRole).toByteArray().toStdString();
    if (name == "..")
        GoUp();
    else
        EnterFolder(NativeJoin(TNativePath(FolderNative), name).Str());
}

void TFileChooser::GoUp() {
    if (FolderNative != "/")
        EnterFolder(FolderOfPath(FolderNative));
}

void TFileChooser::ShowFolderPath() {
    const QString path = FolderLabel->toolTip();
    FolderLabel->setText(
        FolderLabel->fontMetrics().elidedText(path, Qt::ElideMiddle, FolderLabel->width()));
}

// Backspace in a list goes to the parent folder; the folder's path follows its label's width.
bool TFileChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FolderLabel && event->type() == QEvent::Resize)
        ShowFolderPath();
    if ((watched == FileView || watched == FolderView) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            GoUp();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A folder is entered, a pattern becomes the filter, a file's name is chosen. A text that is the
// whole name of an entry of the folder is that entry, also with a '\' or a ':' in it; else it is a
// path as the rename box reads it ("C:\memo\a.txt", "..\a.txt", "sub/a.txt").
void TFileChooser::TakeTyped() {
    const QString text = NameEdit->text();
    if (text.isEmpty())
        return;
    if (!PickedNative.empty() && text == PickedText) {
        Choose(PickedNative);
        return;
    }
    const std::string typed = NativeOf(text);
    std::string path = NativeJoin(TNativePath(FolderNative), typed).Str();
    const bool entry =
        typed.find('/') == std::string::npos && typed != "." && typed != ".." &&
        (DirectoryExistsNative(TNativePath(path)) || FileExistsNative(TNativePath(path)));
    if (!entry && HasWildcard(typed)) {
        TakeFilter(text);
        return;
    }
    if (!entry)
        path = TypedPathToNative(typed, TNativePath(FolderNative)).Str();
    if (path.empty()) {
        SetStatus("フォルダがありません");
        return;
    }
    if (DirectoryExistsNative(TNativePath(path))) {
        NameEdit->clear();
        EnterFolder(path);
        return;
    }
    Choose(path);
}

// "*.txt;*.text", also after a folder ("..\memo\*.txt", "D:*.txt"): the folder entered, the rest
// the filter.
void TFileChooser::TakeFilter(const QString& text) {
    qsizetype slash = std::max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
    if (slash < 0 && text.size() >= 2 && text[1] == ':')
        slash = 1; // a drive's current folder
    std::string folder = FolderNative;
    if (slash >= 0) {
        folder = TypedPathToNative(NativeOf(text.left(slash + 1)), TNativePath(FolderNative)).Str();
        if (!DirectoryExistsNative(TNativePath(folder))) {
            SetStatus("フォルダがありません");
            return;
        }
    }
    std::vector<std::string> patterns = SplitPatterns(FromQt(text.mid(slash + 1)));
    if (patterns.empty())
        return;
    Patterns = std::move(patterns);
    if (folder != FolderNative)
        EnterFolder(folder);
    else
        StartRead();
    NameEdit->selectAll();
}

void TFileChooser::Choose(const std::string& native) {
    const std::string path =
        WithDefaultExt(native, DefaultExt, FileExistsNative(TNativePath(native)));
    // The folder of the chosen name must exist; the file need not.
    if (!DirectoryExistsNative(TNativePath(FolderOfPath(path)))) {
        SetStatus("フォルダがありません");
        return;
    }
    Result.Native = TNativePath(path);
    Result.Dos = NativeToDos(Result.Native);
    if (Result.Dos.Empty()) // outside every drive: shown as it is
        Result.Dos = TDosPath(FromQt(QFile::decodeName(QByteArray::fromStdString(path))));
    accept();
}

void TFileChooser::TypeChosen(int index) {
    if (index < 0 || index >= static_cast<int>(Filters.size()))
        return;
    Patterns = Filters[index].Patterns;
    StartRead();
}

void TFileChooser::SetStatus(const char* utf8) {
    Status->setText(UiText(utf8));
}
