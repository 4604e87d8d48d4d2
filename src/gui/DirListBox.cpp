/*
 * Lists the current folder's path from the drive root down, one indented line per level, followed
 * by its subfolders. Enter changes the current directory first, then rebuilds the level lines,
 * emits Changed and reads the subfolders on a worker, at once or in a later turn. PendingSubDirs
 * is true between the level lines and the subfolder lines: ShowSubDirs takes a result only while
 * it is set, UpdateSubDirs only once it is clear. Both ignore a result whose folder is not
 * DirNative.
 */
#include "gui/DirListBox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "filelist/CompareNames.h"
#include "gui/BusyWork.h"
#include "gui/FocusFrame.h"
#include "gui/QtText.h"
#include "platform/AddBackslash.h"
#include "platform/AsciiText.h"
#include "platform/DosPath.h"
#include "platform/InOutError.h"
#include "platform/SubDirs.h"

namespace {

// PathRole and NativeRole hold a line's DOS and native paths as bytes, LevelRole its depth. The
// root line's native path is empty.
enum { PathRole = Qt::UserRole, LevelRole = Qt::UserRole + 1, NativeRole = Qt::UserRole + 2 };
constexpr int IndentStep = 8;

// Indents each line by its depth below the drive root.
class TIndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        // Only the left edge moves, so a line at level 3 starts 24 pixels in and keeps its right
        // edge.
        indented.rect.adjust(index.data(LevelRole).toInt() * IndentStep, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The cast relies on the delegate being created with the list box as its parent.
        auto* list = static_cast<const TDirListBox*>(parent());
        return {size.width() + index.data(LevelRole).toInt() * IndentStep, list->ItemHeight()};
    }
};

// The components below the root of "X:\a\b".
std::vector<std::string> Components(const std::string& dir) {
    // Needs at least the three characters of "X:\"; substr throws on a shorter string. The root
    // alone gives no components.
    const std::vector<std::string_view> names = SplitDosPath(std::string_view(dir).substr(3));
    return {names.begin(), names.end()};
}

// The native paths of a native directory and of the levels above it, deepest last.
std::vector<std::string> NativeLevels(const std::string& native) {
    std::vector<std::string> levels;
    // Starts at 1 to pass over the leading slash: "/mnt/c/a" gives "/mnt", "/mnt/c" and, added
    // after the loop, "/mnt/c/a".
    for (size_t slash = native.find('/', 1); slash != std::string::npos;
         slash = native.find('/', slash + 1))
        levels.push_back(native.substr(0, slash));
    levels.push_back(native);
    return levels;
}

} // namespace

TDirListBox::TDirListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TIndentDelegate(this));
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Plain);
    ShowFocusInFrame(this);
    setAccessibleName(UiText("フォルダー"));
    connect(this, &QListWidget::itemDoubleClicked, this, &TDirListBox::RequestItem);
}

int TDirListBox::Level(int row) const {
    const QListWidgetItem* line = item(row);
    return line ? line->data(LevelRole).toInt() : 0;
}

int TDirListBox::ItemHeight() const {
    return std::max(16, fontMetrics().height() + 2);
}

void TDirListBox::ShowCurrentDirectory() {
    Dir = GetCurrentDir();
    DirNative = GetCurrentDirNative();
    ShowLevels();
}

void TDirListBox::SetDirectory(const TDosPath& path) {
    if (path.Empty())
        return;
    // RequestedPath is set only while RequestItem emits. A handler that passes the same path back
    // thus enters the very folder of the chosen line, even when another native name shares its DOS
    // path.
    const TNativePath native = path == RequestedPath ? RequestedNative : TNativePath();
    if (native.Empty() ? SameAsciiText(path.Str(), Dir.Str()) : native == DirNative)
        return;
    // A relative path or another spelling may still mean the listed folder, so the comparison is
    // repeated on the expanded form.
    const TDosPath target = ExpandFileName(path);
    if (native.Empty() && SameAsciiText(target.Str(), Dir.Str()))
        return;
    Enter(target, native);
}

void TDirListBox::SetDrive(char letter) {
    letter = AsciiUpper(letter);
    if (letter == AsciiUpper(Drive()))
        return;
    const TDosPath root(std::string(1, letter) + ":\\");
    if (GetDriveType(root) <= dtNoRootDir)
        throw EInOutError(15);
    TDosPath target = GetDriveCurrentDir(letter);
    TNativePath native = GetDriveCurrentDirNative(letter);
    // The directory kept for the drive may no longer be enterable. The root is then taken instead,
    // with an empty native path so that Enter goes by the DOS path.
    if (!SetCurrentDirNative(native)) {
        target = root;
        native = TNativePath();
    }
    Enter(target, native);
}

// native, when known, is the folder to enter; dir is its DOS path.
void TDirListBox::Enter(const TDosPath& dir, const TNativePath& native) {
    const TResult entered = native.Empty() ? SetCurrentDir(dir) : SetCurrentDirNative(native);
    if (!entered) {
        // The line the user chose may have vanished: show what is listed, with its line current.
        Reload();
        throw EInOutError(EInOutError::FromErrno(entered.Error()));
    }
    Dir = EnteredDir();
    DirNative = EnteredDirNative();
    ShowLevels();
    // Cleared before the signal and tested after it, so a true value means the read was put off
    // while Changed was being handled.
    ReadLater = false;
    emit Changed();
    if (std::exchange(ReadLater, false))
        ReadWhenFree(DirNative);
    else
        ReadPendingSubDirs();
}

// Not while other work runs, nor once the window has gone or the folder was left.
void TDirListBox::ReadWhenFree(const TNativePath& dir) {
    // dir is a copy of the folder current at the request, to compare with DirNative when the turn
    // comes.
    AfterBusy(this, [this, dir] {
        if (!PendingSubDirs || !(dir == DirNative) || !isVisible())
            return;
        if (IsBusy())
            ReadWhenFree(dir);
        else
            ReadPendingSubDirs();
    });
}

void TDirListBox::Reload() {
    ShowLevels();
    ReadPendingSubDirs();
}

void TDirListBox::ShowLevels() {
    clear();
    Shown.clear();
    PendingSubDirs = false;
    const std::string& dir = Dir.Str();
    if (dir.size() < 3)
        return;
    QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    std::string path = dir.substr(0, 3);
    // Each DOS level is one native level, counted from the deepest; the drive root's native path
    // is not needed, as the root is entered by its DOS path.
    const std::vector<std::string> parts = Components(dir);
    std::vector<std::string> natives = NativeLevels(DirNative.Str());
    // Too few native levels to pair up: all are left empty, and the lines show their DOS names and
    // are entered by DOS path.
    if (natives.size() < parts.size())
        natives.assign(parts.size(), std::string());
    // Keeps the deepest levels, one per component: for "C:\a\b" at "/mnt/c/a/b", "/mnt" and
    // "/mnt/c" are dropped and "/mnt/c/a" and "/mnt/c/a/b" stay.
    natives.erase(natives.begin(), natives.end() - static_cast<std::ptrdiff_t>(parts.size()));
    QListWidgetItem* current = AddLine(open, ToQt(path), path, {}, 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        path = AddBackslash(path) + parts[i];
        const std::string& native = natives[i];
        QString text =
            native.empty() ? ToQt(parts[i]) : NativeNameToQt(native.substr(native.rfind('/') + 1));
        current = AddLine(open, text, path, native, static_cast<int>(i) + 1);
    }
    setCurrentItem(current);
    PendingSubDirs = true;
}

void TDirListBox::ReadPendingSubDirs() {
    if (!PendingSubDirs)
        return;
    // A folder of many files is a long read even when it holds few folders.
    std::vector<TSubDir> subdirs;
    // Capturing by reference is enough because RunBusy returns only when the work has ended. The
    // event loop runs meanwhile, so ShowSubDirs checks PendingSubDirs again afterwards.
    RunBusy([&] {
        SearchSubDirs(DirNative, subdirs);
        SortSubDirs(subdirs);
    });
    ShowSubDirs(DirNative, subdirs);
}

void TDirListBox::ShowSubDirs(const TNativePath& dir, const std::vector<TSubDir>& subdirs) {
    if (!PendingSubDirs || !(dir == DirNative))
        return;
    PendingSubDirs = false;
    AddSubDirLines(subdirs);
}

void TDirListBox::UpdateSubDirs(const TNativePath& dir, const std::vector<TSubDir>& subdirs) {
    if (PendingSubDirs || !(dir == DirNative))
        return;
    // One more than the components, for the root line: "C:\a\b" has level lines in rows 0 to 2 and
    // subfolders from row 3.
    const int levels = static_cast<int>(Components(Dir.Str()).size()) + 1;
    const int was = currentRow();
    // The subfolder is remembered by native path, as its row can shift when folders appear or
    // vanish.
    const QByteArray currentNative =
        was >= levels ? item(was)->data(NativeRole).toByteArray() : QByteArray();
    const int top = verticalScrollBar()->value();
    setUpdatesEnabled(false);
    // Removed from the end, so the level lines keep their rows. takeItem hands over ownership,
    // hence the delete.
    while (count() > levels)
        delete takeItem(count() - 1);
    AddSubDirLines(subdirs);
    // A level line stays current; a subfolder's line while it is shown, else the folder's own.
    setCurrentRow(was >= 0 && was < levels ? was : levels - 1);
    for (int i = levels; i < count() && !currentNative.isEmpty(); ++i)
        if (item(i)->data(NativeRole).toByteArray() == currentNative)
            setCurrentRow(i);
    // Restored last, because changing the current row can scroll the list.
    verticalScrollBar()->setValue(top);
    setUpdatesEnabled(true);
}

void TDirListBox::AddSubDirLines(const std::vector<TSubDir>& subdirs) {
    Shown = subdirs;
    const std::string& shown = Dir.Str();
    QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const int level = static_cast<int>(Components(shown).size()) + 1;
    for (const TSubDir& sub : subdirs)
        AddLine(closed, NativeNameToQt(sub.Native), AddBackslash(shown) + sub.Name,
                NativeJoin(DirNative, sub.Native).Str(), level);
}

QListWidgetItem* TDirListBox::AddLine(const QIcon& icon, const QString& text,
                                      const std::string& target, const std::string& native,
                                      int level) {
    // Constructing the item with the list as parent appends it and makes the list its owner, so
    // lines appear in the order of the calls.
    auto* item = new QListWidgetItem(icon, text, this);
    item->setData(PathRole, QByteArray::fromStdString(target));
    item->setData(NativeRole, QByteArray::fromStdString(native));
    item->setData(LevelRole, level);
    return item;
}

void TDirListBox::RequestItem(QListWidgetItem* item) {
    if (!item)
        return;
    // Both paths are copied out before the signal, since a handler that enters the folder clears
    // the list and deletes item.
    const TDosPath path(item->data(PathRole).toByteArray().toStdString());
    RequestedPath = path;
    RequestedNative = TNativePath(item->data(NativeRole).toByteArray().toStdString());
    emit EnterRequested(path);
    RequestedPath = TDosPath();
    RequestedNative = TNativePath();
}

void TDirListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With no current line this passes null, which RequestItem ignores.
        RequestItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirListBox::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    // Line height comes from the font's metrics through sizeHint, so the lines are laid out again
    // for the new font.
    if (event->type() == QEvent::FontChange)
        doItemsLayout();
}
