#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <functional>

#include "app/DirListBox.h"
#include "app/FileGrid.h"
#include "app/QtDialogs.h"
#include "platform/Cp932.h"
#include "support/GuiMainFormFixture.h"

// What a screen reader is told, read through Qt's accessibility interface on the real widgets.

namespace {

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The child of an interface with the name, or nullptr.
QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, const QString& name) {
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (QAccessibleInterface* c = parent->child(i); c && c->text(QAccessible::Name) == name)
            return c;
    return nullptr;
}

// How deep an item lies in its tree: 1 for the tree's own children.
int Depth(QAccessibleInterface* item, QAccessibleInterface* tree) {
    int depth = 0;
    for (QAccessibleInterface* p = item; p && p->object() != tree->object(); p = p->parent())
        if (++depth > 50)
            return -1;
    return depth;
}

// Every input box (the rename, mask, memo length, start-up path and template boxes share it) is
// named by its prompt.
TEST(AccessibilityTest, AnInputBoxIsNamedByItsPrompt) {
    TQtDialogs dialogs;
    QString name;
    QTimer::singleShot(0, [&] {
        std::function<void()> look = [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                QTimer::singleShot(20, look);
                return;
            }
            if (auto* edit = box->findChild<QLineEdit*>())
                name = Accessible(edit)->text(QAccessible::Name);
            box->reject();
        };
        look();
    });
    std::string value = "*.txt";
    dialogs.InputQuery(Sjis("検索マスク"), Sjis("検索マスク："), value);
    EXPECT_EQ(name, Q("検索マスク"));
}

using AccessibleWindowTest = TMainFormFixture;

// The folder list is a tree with its levels, the list and the grid have names, the grid's columns
// theirs, and the view toggles tell whether they are on.
TEST_F(AccessibleWindowTest, TheWindowsControlsTellWhatTheyAre) {
    ASSERT_TRUE(Temp.MakeDir("memo/a"));
    ASSERT_TRUE(Temp.MakeDir("memo/b"));
    StartForm();
    QAccessibleInterface* tree = Accessible(Probe().DirList());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    EXPECT_EQ(tree->text(QAccessible::Name), Q("フォルダー"));
    // C:\ > memo > a, b: each line nested under the one above it.
    QAccessibleInterface* root = ChildNamed(tree, "C:\\");
    ASSERT_NE(root, nullptr) << tree->childCount();
    EXPECT_EQ(root->role(), QAccessible::TreeItem);
    QAccessibleInterface* memo = ChildNamed(root, "memo");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->childCount(), 2);
    QAccessibleInterface* a = ChildNamed(memo, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Depth(root, tree), 1);
    EXPECT_EQ(Depth(memo, tree), 2);
    EXPECT_EQ(Depth(a, tree), 3);
    EXPECT_EQ(a->parent(), memo);
    EXPECT_EQ(memo->indexOfChild(a), 0);
    EXPECT_TRUE(memo->state().expanded);
    EXPECT_TRUE(a->state().collapsed);
    EXPECT_TRUE(memo->state().selected) << "the current folder";

    QAccessibleInterface* grid = Accessible(Probe().FileGrid());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->text(QAccessible::Name), Q("ファイル"));
    ASSERT_NE(grid->tableInterface(), nullptr);
    const QString columns[] = {Q("ファイル名"), Q("情報"), Q("メモ")};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(grid->tableInterface()->columnDescription(c), columns[c]);
    QStringList headers;
    for (int i = 0; i < grid->childCount(); ++i)
        if (QAccessibleInterface* cell = grid->child(i); cell->role() == QAccessible::ColumnHeader)
            headers << cell->text(QAccessible::Name);
    EXPECT_EQ(headers, QStringList(std::begin(columns), std::end(columns)));

    QAccessibleInterface* view = Accessible(Probe().MMView());
    ASSERT_NE(view, nullptr);
    for (QAction* toggle : {Probe().MMVOrder(), Probe().MMVLogical()}) {
        QAccessibleInterface* item = ChildNamed(view, toggle->text().remove('&'));
        if (!item) // the name keeps the access key's marker in some styles
            item = ChildNamed(view, toggle->text());
        ASSERT_NE(item, nullptr) << toggle->text().toStdString();
        EXPECT_TRUE(item->state().checkable);
        EXPECT_EQ(static_cast<bool>(item->state().checked), toggle->isChecked());
    }
    CloseForm();
}

} // namespace
