/*
 * Runs a file-open dialog with a file list, a folder list, a name edit and a type box. A worker
 * reads the current folder with the current patterns; its callback queues ReadDone in the dialog's
 * thread, which hands the names to the two models and lets a timer show them in steps. Entering a
 * folder or changing the patterns goes through StartRead, which empties both lists first. A name
 * is accepted only through Choose, which fills Result in native and DOS form and closes the
 * dialog.
 */
#include "app/FileChooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <mutex>

#include "app/ChooserListModel.h"
#include "app/GuiTasks.h"
#include "app/QtText.h"
#include "platform/DosPath.h"
#include "platform/FileOps.h"
#include "platform/FileSearch.h"

namespace {

// Rows shown per step: a step of the view's layout stays a few milliseconds on 100,000 names.
constexpr int StepRows = 10000;

std::string NativeOf(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// NativeToDos gives an empty path for a folder outside every drive; the native path is shown then,
// so the label still names the folder.
QString ShownPath(const std::string& native) {
    const TDosPath dos = NativeToDos(TNativePath(native));
    return dos.Empty() ? QFile::decodeName(QByteArray::fromStdString(native)) : ToQt(dos.Str());
}

QListView* MakeList(QWidget* parent, TChooserListModel* model) {
    auto* view = new QListView(parent);
    view->setModel(model);
    // The view measures one row and takes the rest as equal, which keeps its layout cheap on very
    // long lists.
    view->setUniformItemSizes(true);
    view->setIconSize(QSize(16, 16));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    return view;
}

} // namespace

// The worker's way back to the dialog, which may be gone by the time a read ends.
struct TFileChooser::TWakeTarget {
    // Guards Chooser: the worker holds it while it queues its call, so the dialog can't be
    // destroyed between the null test and the call.
    std::mutex Lock;
    TFileChooser* Chooser;
};

TFileChooser::TFileChooser(const TOpenDialogSetup& setup, QWidget* owner)
    : QDialog(owner), Filters(ParseChooserFilters(setup.Filter)), DefaultExt(setup.DefaultExt),
      Reading(TaskPool()), Wake(std::make_shared<TWakeTarget>()) {
    Wake->Chooser = this;
    setWindowTitle(ToQt(setup.Title));
    setAttribute(Qt::WA_WindowPropagation); // the window's font
    Files = new TChooserListModel(style()->standardIcon(QStyle::SP_FileIcon), this);
    Folders = new TChooserListModel(style()->standardIcon(QStyle::SP_DirIcon), this);
    Steps = new QTimer(this);
    // With a zero interval a step runs whenever the event loop has handled what was waiting, so
    // input still gets through between steps.
    Steps->setInterval(0);
    connect(Steps, &QTimer::timeout, this, &TFileChooser::ShowStep);
    // The order matters: the views need both models, StartAt needs the controls, and the read it
    // starts needs Wake to point here already.
    BuildControls();
    StartAt(setup);
}

TFileChooser::~TFileChooser() {
    // After this a callback still to come finds null and does nothing. Drop runs with the lock
    // held, so it must not wait for a callback, which takes the same lock.
    std::lock_guard<std::mutex> hold(Wake->Lock);
    Wake->Chooser = nullptr;
    Reading.Drop();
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
    FolderLabel->setMinimumWidth(1); // a long path is cut, the dialog keeps its size
    FolderView = MakeList(this, Folders);
    FolderView->setObjectName("folderList");
    folderTitle->setBuddy(FolderView);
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
    grid->addWidget(Status, 4, 1);
    grid->addWidget(buttons, 5, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    resize(520, 360);

    connect(buttons, &QDialogButtonBox::accepted, this, &TFileChooser::OkPressed);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The selection model belongs to the model set in MakeList; setting another model on the view
    // would leave this connection behind.
    connect(FileView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { Pick(index); });
    connect(FileView, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        // The row may have been current already, with other text typed since, so it is picked
        // again before the edit is read.
        Pick(index);
        TakeTyped();
    });
    connect(FolderView, &QListView::doubleClicked, this, &TFileChooser::EnterFolderRow);
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, &TFileChooser::TypeChosen);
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
        // If that folder is gone the initial one stays, but PickedNative keeps the full path that
        // was asked for.
        if (folder != FolderNative && DirectoryExistsNative(TNativePath(folder)))
            FolderNative = folder;
        PickedText = NativeNameToQt(NameOfPath(PickedNative));
        NameEdit->setText(PickedText);
    }
    NameEdit->selectAll();
    NameEdit->setFocus();
    // FilterIndex counts from 1: 2 takes Filters[1], while 0 or a number past the last type takes
    // the first.
    const int index = setup.FilterIndex >= 1 && setup.FilterIndex <= TypeCombo->count()
                          ? setup.FilterIndex - 1
                          : 0;
    Patterns = Filters.empty() ? std::vector<std::string>{"*"} : Filters[index].Patterns;
    {
        // TypeChosen is already connected and would start a read of its own just before the one
        // EnterFolder starts.
        const QSignalBlocker quiet(TypeCombo);
        TypeCombo->setCurrentIndex(index);
    }
    // The folder passed is FolderNative itself, so EnterFolder sees no change and keeps the picked
    // name.
    EnterFolder(FolderNative);
}

int TFileChooser::FilesListed() const {
    return Files->rowCount();
}

bool TFileChooser::Listing() const {
    // Covers both phases: the worker's read and the stepwise showing of its names.
    return Reading.Busy() || Steps->isActive();
}

void TFileChooser::EnterFolder(const std::string& native) {
    if (native != FolderNative)
        PickedNative.clear(); // a name left in the edit now names a file of the new folder
    FolderNative = native;
    FolderLabel->setText(ShownPath(native));
    FolderLabel->setToolTip(FolderLabel->text());
    StartRead();
}

void TFileChooser::StartRead() {
    // A step still due would go on growing lists that are about to be emptied for the new read.
    Steps->stop();
    Files->Clear();
    Folders->Clear();
    SetStatus("");
    // The callback owns a share of the wake target instead of pointing at the dialog, so the lock
    // outlives the dialog if the read does.
    std::shared_ptr<TWakeTarget> wake = Wake;
    Reading.Start(TNativePath(FolderNative), Patterns, [wake] {
        std::lock_guard<std::mutex> hold(wake->Lock);
        if (TFileChooser* chooser = wake->Chooser)
            QMetaObject::invokeMethod(
                chooser, [chooser] { chooser->ReadDone(); }, Qt::QueuedConnection);
    });
}

void TFileChooser::ReadDone() {
    std::unique_ptr<TChooserListing> listing = Reading.Take();
    if (!listing)
        return; // a read dropped since
    if (listing->Failed)
        SetStatus("このフォルダは読めません");
    Folders->SetNames(std::move(listing->Folders));
    Files->SetNames(std::move(listing->Files));
    // The first step is taken at once, so short lists need no timer. With 25,000 files, 10,000
    // appear here and two timer steps bring the rest.
    ShowStep();
    if (!Files->Complete() || !Folders->Complete())
        Steps->start();
}

void TFileChooser::ShowStep() {
    // Two separate calls, so both lists grow in the same step; joined by || the second would be
    // skipped while the first still grows.
    const bool folders = Folders->Grow(StepRows);
    const bool files = Files->Grow(StepRows);
    if (!folders && !files)
        Steps->stop();
}

void TFileChooser::Pick(const QModelIndex& index) {
    if (!index.isValid())
        return;
    // The path and the text shown for it are kept as a pair: TakeTyped uses the path only while
    // the edit still holds that text.
    PickedNative = ResolveTypedPath(
        FolderNative, index.data(TChooserListModel::NativeRole).toByteArray().toStdString());
    PickedText = index.data().toString();
    NameEdit->setText(PickedText);
}

// Enter or OK: in a list, for its current line; else for the edit's text.
void TFileChooser::OkPressed() {
    if (focusWidget() == FolderView) {
        EnterFolderRow(FolderView->currentIndex());
        return;
    }
    if (focusWidget() == FileView && FileView->currentIndex().isValid())
        Pick(FileView->currentIndex());
    TakeTyped();
}

void TFileChooser::EnterFolderRow(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const std::string name = index.data(TChooserListModel::NativeRole).toByteArray().toStdString();
    EnterFolder(ResolveTypedPath(FolderNative, name));
}

// A folder is entered, a pattern becomes the filter, a file's name is chosen.
void TFileChooser::TakeTyped() {
    const QString text = NameEdit->text();
    if (text.isEmpty())
        return;
    // Comes before the wildcard test, so a picked file whose real name contains a * is opened, not
    // taken as a pattern. The kept path is used because shown text need not convert back to the
    // same bytes.
    if (!PickedNative.empty() && text == PickedText) {
        Choose(PickedNative);
        return;
    }
    if (HasWildcard(NativeOf(text))) {
        TakeFilter(text);
        return;
    }
    const std::string path = ResolveTypedPath(FolderNative, NativeOf(text));
    if (DirectoryExistsNative(TNativePath(path))) {
        // Left in place, the same text would be resolved again inside the new folder at the next
        // OK.
        NameEdit->clear();
        EnterFolder(path);
        return;
    }
    Choose(path);
}

// "*.txt;*.text", also after a folder ("../memo/*.txt"): the folder entered, the rest the filter.
void TFileChooser::TakeFilter(const QString& text) {
    const qsizetype slash = text.lastIndexOf('/');
    std::string folder = FolderNative;
    if (slash >= 0) {
        folder = ResolveTypedPath(FolderNative, NativeOf(text.left(slash + 1)));
        if (!DirectoryExistsNative(TNativePath(folder))) {
            SetStatus("フォルダがありません");
            return;
        }
    }
    std::vector<std::string> patterns = SplitPatterns(FromQt(text.mid(slash + 1)));
    if (patterns.empty())
        return;
    // Set before the read starts, since StartRead passes Patterns to the worker. The type box
    // keeps its entry, and choosing another type replaces these patterns.
    Patterns = std::move(patterns);
    if (folder != FolderNative)
        EnterFolder(folder);
    else
        StartRead();
    NameEdit->selectAll();
}

void TFileChooser::Choose(const std::string& native) {
    // The extension is decided with the knowledge whether a file of exactly this name exists; the
    // folder check then uses the finished path.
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
    // The box reports -1 when it has no current entry.
    if (index < 0 || index >= static_cast<int>(Filters.size()))
        return;
    Patterns = Filters[index].Patterns;
    StartRead();
}

void TFileChooser::SetStatus(const char* utf8) {
    Status->setText(UiText(utf8));
}
