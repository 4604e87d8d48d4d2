/*
 * Presents the flat folder list to assistive technology as a tree, working out the nesting from
 * the level of each line whenever it is asked. The factory wraps the list in a tree interface,
 * which hands out one item interface per row through Line(). Items go back to that tree through
 * TreeOf() for their parent and children, so a row keeps one interface whichever way it is
 * reached. An item stores just the list and a row number, so after a reload it describes whatever
 * line now stands at that row.
 */
#include "app/DirListAccessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <map>

#include "app/DirListBox.h"

namespace {

// One line of the list: its parent is the nearest line above it one level up, its children the
// lines below it one level down, up to the next line of its own level or above.
class TDirItemAccessible : public QAccessibleInterface {
public:
    TDirItemAccessible(TDirListBox* list, int row) : List(list), Row(row) {}

    // The guarded pointer turns null when the list is destroyed, and a shorter listing leaves high
    // rows without a line. The methods below test this before they touch the list.
    bool isValid() const override { return List && Row < List->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return List ? List->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override { return static_cast<int>(Children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? List->item(Row)->text() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override;

    int Line() const { return Row; }

private:
    std::vector<int> Children() const;

    QPointer<TDirListBox> List;
    int Row;
};

class TDirTreeAccessible : public QAccessibleWidget {
public:
    explicit TDirTreeAccessible(TDirListBox* list) : QAccessibleWidget(list, QAccessible::Tree) {}
    // The items have no QObject whose destruction would drop them from QAccessible's registry, so
    // they are deleted here by id.
    ~TDirTreeAccessible() override {
        for (const auto& [row, id] : Lines)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(TopLines().size()); }
    // The index counts level 0 lines and is not a row number; deeper lines are reached through
    // their parents.
    QAccessibleInterface* child(int index) const override {
        const std::vector<int> top = TopLines();
        return index >= 0 && index < static_cast<int>(top.size()) ? Line(top[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* item = dynamic_cast<const TDirItemAccessible*>(child);
        const std::vector<int> top = TopLines();
        for (size_t i = 0; item && i < top.size(); ++i)
            if (top[i] == item->Line())
                return static_cast<int>(i);
        return -1;
    }
    // The current line is returned at whatever depth it lies, not just when it is a direct child.
    QAccessibleInterface* focusChild() const override {
        TDirListBox* list = List();
        return list->hasFocus() && list->currentRow() >= 0 ? Line(list->currentRow()) : nullptr;
    }

    // The interface of a line, one per line for as long as the list lives.
    QAccessibleInterface* Line(int row) const {
        // The id is looked up again instead of keeping a pointer: if the interface has been
        // deleted meanwhile, the lookup gives null and a new one replaces the entry.
        auto known = Lines.find(row);
        if (known != Lines.end())
            if (QAccessibleInterface* line = QAccessible::accessibleInterface(known->second))
                return line;
        auto* line = new TDirItemAccessible(List(), row);
        Lines[row] = QAccessible::registerAccessibleInterface(line);
        return line;
    }

private:
    TDirListBox* List() const { return static_cast<TDirListBox*>(widget()); }
    std::vector<int> TopLines() const {
        std::vector<int> top;
        for (int row = 0; row < List()->count(); ++row)
            if (List()->Level(row) == 0)
                top.push_back(row);
        return top;
    }

    // Row to registered id, filled on demand by const queries, hence mutable.
    mutable std::map<int, QAccessible::Id> Lines;
};

// The cast relies on DirListAccessible having made the list's interface, so that factory must be
// installed before the interface is first requested.
TDirTreeAccessible* TreeOf(TDirListBox* list) {
    return static_cast<TDirTreeAccessible*>(QAccessible::queryAccessibleInterface(list));
}

std::vector<int> TDirItemAccessible::Children() const {
    std::vector<int> children;
    if (!isValid())
        return children;
    const int level = List->Level(Row);
    // With levels 0, 1, 2, 3, 3 in rows 0 to 4, row 2 gets rows 3 and 4, while row 0 scans to the
    // end but takes only row 1.
    for (int row = Row + 1; row < List->count() && List->Level(row) > level; ++row)
        if (List->Level(row) == level + 1)
            children.push_back(row);
    return children;
}

QAccessibleInterface* TDirItemAccessible::parent() const {
    if (!isValid())
        return nullptr;
    const int level = List->Level(Row);
    // In the same example row 4 passes row 3, its sibling, and stops at row 2. A level 0 line
    // skips the loop and has the tree itself as parent.
    for (int row = Row - 1; level > 0 && row >= 0; --row)
        if (List->Level(row) == level - 1)
            return TreeOf(List)->Line(row);
    return TreeOf(List);
}

QAccessibleInterface* TDirItemAccessible::child(int index) const {
    const std::vector<int> children = Children();
    return index >= 0 && index < static_cast<int>(children.size())
               ? TreeOf(List)->Line(children[index])
               : nullptr;
}

int TDirItemAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // An interface of another class, or null, makes the cast null and the result -1.
    auto* item = dynamic_cast<const TDirItemAccessible*>(child);
    const std::vector<int> children = Children();
    for (size_t i = 0; item && i < children.size(); ++i)
        if (children[i] == item->Row)
            return static_cast<int>(i);
    return -1;
}

QRect TDirItemAccessible::rect() const {
    if (!isValid())
        return {};
    // The item's rectangle is relative to the viewport, while accessibility clients expect screen
    // coordinates.
    const QRect r = List->visualItemRect(List->item(Row));
    return QRect(List->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State TDirItemAccessible::state() const {
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    s.focusable = true;
    // Selection follows the current row, not the view's selection model.
    s.selected = List->currentRow() == Row;
    s.focused = s.selected && List->hasFocus();
    // The open folders are those with their subfolders shown below them.
    s.expandable = true;
    s.expanded = !Children().empty();
    s.collapsed = !s.expanded;
    return s;
}

} // namespace

// The class name is ignored because the cast also accepts derived classes. Null tells QAccessible
// to try its other factories.
QAccessibleInterface* DirListAccessible(const QString&, QObject* object) {
    if (auto* list = qobject_cast<TDirListBox*>(object))
        return new TDirTreeAccessible(list);
    return nullptr;
}
