/*
 * Lists the current directory as a path of open folders from the drive root down, followed by its
 * sorted subfolders. SetDirectory and SetDrive both end in Enter, which changes the directory,
 * reads it back into Dir, rebuilds the lines with Reload and then emits Changed. A double click or
 * the Enter key just emits EnterRequested with the line's stored path; moving there is left to the
 * receiver.
 */
#include "app/DirListBox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/FocusFrame.h"
#include "app/QtText.h"
#include "filelist/CompareNames.h"
#include "nav/AddBackslash.h"
#include "platform/AsciiText.h"
#include "platform/ByteClass.h"
#include "platform/DosPath.h"
#include "platform/InOutError.h"
#include "platform/SubDirs.h"

namespace {

// The path is stored as raw bytes, so it comes back without a round trip through the displayed
// text.
enum { PathRole = Qt::UserRole, LevelRole = Qt::UserRole + 1 };
constexpr int IndentStep = 8;

// Indents each line by its depth below the drive root.
class TIndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        // Only the left edge moves: a line at level 3 starts 24 pixels further in.
        indented.rect.adjust(index.data(LevelRole).toInt() * IndentStep, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The delegate must be created with the list as its parent, as the constructor does.
        auto* list = static_cast<const TDirListBox*>(parent());
        return {size.width() + index.data(LevelRole).toInt() * IndentStep, list->ItemHeight()};
    }
};

// The components below the root of "X:\a\b" (Shift-JIS aware split on backslashes).
std::vector<std::string> Components(const std::string& dir) {
    std::vector<std::string> parts;
    std::string part;
    // Starts after the three characters of "X:\".
    for (size_t i = 3; i < dir.size(); ++i) {
        unsigned char c = dir[i];
        // The second byte of a Shift-JIS character can equal a backslash (0x95 0x5C is one
        // character), so both bytes are copied together and never tested as a separator.
        if (IsLeadByte(c) && i + 1 < dir.size()) {
            part += dir[i];
            part += dir[++i];
        } else if (c == '\\') {
            // Doubled or trailing backslashes give no empty parts: "C:\a\\b\" yields a and b.
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += dir[i];
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

} // namespace

TDirListBox::TDirListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TIndentDelegate(this));
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Plain);
    ShowFocusInFrame(this);
    connect(this, &QListWidget::itemDoubleClicked, this, &TDirListBox::RequestItem);
}

int TDirListBox::ItemHeight() const {
    // A font 12 pixels high still gets 16-pixel lines; one of 20 gets 22.
    return std::max(16, fontMetrics().height() + 2);
}

void TDirListBox::ShowCurrentDirectory() {
    Dir = GetCurrentDir();
    Reload();
}

void TDirListBox::SetDirectory(const std::string& path) {
    if (path.empty() || SameAsciiText(path, Dir))
        return;
    // A different spelling may expand to the directory already shown; the second comparison then
    // avoids a reload and a Changed signal.
    std::string target = ExpandFileName(path);
    if (SameAsciiText(target, Dir))
        return;
    Enter(target);
}

void TDirListBox::SetDrive(char letter) {
    letter = AsciiUpper(letter);
    if (letter == AsciiUpper(Drive()))
        return;
    std::string root = std::string(1, letter) + ":\\";
    // Checked before the current directory is touched, so a missing drive leaves everything as it
    // was.
    if (GetDriveType(root) <= dtNoRootDir)
        throw EInOutError(15);
    std::string target = GetDriveCurrentDir(letter);
    // The directory remembered for the drive may no longer be enterable; the root is used then,
    // and if that fails too, Enter throws.
    if (!SetCurrentDir(target))
        target = root;
    Enter(target);
}

void TDirListBox::Enter(const std::string& dir) {
    if (TResult entered = SetCurrentDir(dir); !entered) {
        // The line the user chose may have vanished: show what is listed, with its line current.
        Reload();
        // The error comes from the saved result, so the file system calls made by Reload can't
        // overwrite it.
        throw EInOutError(EInOutError::FromErrno(entered.Error()));
    }
    // Dir is read back, not copied from the argument, and is set before Changed so that listeners
    // see the new directory and its lines.
    Dir = GetCurrentDir();
    Reload();
    emit Changed();
}

void TDirListBox::Reload() {
    clear();
    // Too short to hold a drive root: the list stays empty.
    if (Dir.size() < 3)
        return;
    QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    std::string path = Dir.substr(0, 3);
    auto add = [this](const QIcon& icon, const std::string& text, const std::string& target,
                      int level) {
        // Giving the list as parent appends the item, so the order of the calls is the order on
        // screen.
        auto* item = new QListWidgetItem(icon, ToQt(text), this);
        item->setData(PathRole, QByteArray::fromStdString(target));
        item->setData(LevelRole, level);
        return item;
    };
    QListWidgetItem* current = add(open, path, path, 0);
    int level = 0;
    // For "C:\a\b" the root gets level 0, a level 1 and b level 2; the subfolders of b then get
    // level 3.
    for (const std::string& part : Components(Dir)) {
        path = AddBackslash(path) + part;
        current = add(open, part, path, ++level);
    }
    std::vector<TSubDir> subdirs;
    SearchSubDirs(DosToNative(Dir), subdirs);
    std::stable_sort(subdirs.begin(), subdirs.end(), [](const TSubDir& a, const TSubDir& b) {
        return CompareNames(a.Name, b.Name) < 0;
    });
    for (const TSubDir& sub : subdirs)
        add(closed, sub.Name, AddBackslash(Dir) + sub.Name, level + 1);
    // The last open folder, not one of its subfolders, becomes the current line.
    setCurrentItem(current);
}

void TDirListBox::RequestItem(QListWidgetItem* item) {
    if (item)
        emit EnterRequested(item->data(PathRole).toByteArray().toStdString());
}

void TDirListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key stops here even when no line is current; RequestItem ignores null.
        RequestItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirListBox::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    // ItemHeight depends on the font, so the lines have to be laid out again.
    if (event->type() == QEvent::FontChange)
        doItemsLayout();
}
