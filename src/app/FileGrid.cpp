/*
 * Shows a TFileList as a three-column table and keeps the view and the list agreed on the selected
 * row and the top row. The user's moves reach the list through currentChanged and the scroll bar;
 * the list's own changes come back as model signals to FollowSelection and FollowTopRow. Syncing
 * is on while the grid itself moves the view, so that following the list doesn't write back to it.
 * It also stays on from the start to the end of a row change, after which both positions are read
 * from the list again.
 */
#include "app/FileGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "app/FocusFrame.h"
#include "app/QtText.h"
#include "filelist/FileList.h"

namespace {

// Vertical lines between the columns, none between the rows.
class TColumnLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The cell is painted first, or its background would cover the line. Columns 0 and 1 get a
        // line at their right edge, the last column none.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() < 2) {
            painter->save();
            painter->setPen(option.palette.color(QPalette::Mid));
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
            painter->restore();
        }
    }
};

} // namespace

TFileGrid::TFileGrid(TFileList& list, QWidget* parent)
    : QTableView(parent), FileList(list), Model(list) {
    setModel(&Model);
    setItemDelegate(new TColumnLineDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll bar then counts rows, not pixels, so its value can be passed to and from the list
    // as the top row.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    // Tab leaves the grid for the next control.
    setTabKeyNavigation(false);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Plain);
    ShowFocusInFrame(this);
    setAccessibleName(UiText("ファイル"));
    horizontalHeader()->hide();
    // Lets a column shrink to nothing, which SetColWidth allows.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SetDefaultRowHeight(16);
    for (int col = 0; col < 3; ++col)
        SetColWidth(col, 95);

    // While rows change the scroll bar moves with them; the list's top row is followed after.
    auto hold = [this] { Syncing = true; };
    // Syncing is cleared first because both calls set and clear it themselves.
    auto follow = [this] {
        Syncing = false;
        FollowTopRow();
        FollowSelection();
    };
    connect(&Model, &QAbstractItemModel::modelAboutToBeReset, this, hold);
    connect(&Model, &QAbstractItemModel::modelReset, this, follow);
    connect(&Model, &QAbstractItemModel::rowsAboutToBeInserted, this, hold);
    connect(&Model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(&Model, &QAbstractItemModel::rowsAboutToBeRemoved, this, hold);
    connect(&Model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(&Model, &TFileGridModel::SelectionMoved, this, &TFileGrid::FollowSelection);
    connect(&Model, &TFileGridModel::TopRowMoved, this, [this] {
        FollowTopRow();
        emit TopLeftChanged();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!Syncing)
            FileList.SetTopRow(value);
    });
}

void TFileGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
    UpdateVisibleRows();
}

int TFileGrid::DefaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

void TFileGrid::SetColWidth(int col, int width) {
    // The layout passes differences between borders, which can be negative; these count as 0.
    setColumnWidth(col, width < 0 ? 0 : width);
}

int TFileGrid::ColWidth(int col) const {
    return columnWidth(col);
}

void TFileGrid::FollowSelection() {
    int row = FileList.Selected();
    QModelIndex index = Model.index(row, 0);
    // Both tests are needed: the current row can be right while nothing is selected.
    if (currentIndex().row() == row && selectionModel()->isRowSelected(row, {}))
        return;
    Syncing = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    Syncing = false;
    // Setting the current index may have scrolled the view to show it; the list's top row has the
    // last word.
    FollowTopRow();
}

void TFileGrid::FollowTopRow() {
    // Syncing is off on return whatever it was before, so a caller that needs it on must set it
    // again.
    Syncing = true;
    verticalScrollBar()->setValue(FileList.TopRow());
    Syncing = false;
}

void TFileGrid::UpdateVisibleRows() {
    int rowHeight = DefaultRowHeight();
    // Only whole rows count: a viewport 330 high with rows of 16 shows 20. The list is told at
    // least 1, even before the grid has a real size.
    int rows = rowHeight > 0 ? viewport()->height() / rowHeight : 1;
    FileList.SetVisibleRows(rows < 1 ? 1 : rows);
}

// The memo column may reach past the right edge; the grid never scrolls sideways to show it.
void TFileGrid::updateGeometries() {
    QTableView::updateGeometries();
    // The base class has just computed a range from the column widths, so this must come after it.
    horizontalScrollBar()->setRange(0, 0);
}

// Rows, not cells: the keys move between files only, Home and End to the first and last file.
QModelIndex TFileGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    int row = currentIndex().isValid() ? currentIndex().row() : 0;
    switch (action) {
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        // An empty list gives -1, for which the model returns an invalid index.
        row = Model.rowCount() - 1;
        break;
    // Sideways moves and the next and previous cell keep the row.
    case MoveLeft:
    case MoveRight:
    case MoveNext:
    case MovePrevious:
        break;
    default: {
        QModelIndex moved = QTableView::moveCursor(action, modifiers);
        if (moved.isValid())
            row = moved.row();
    }
    }
    return Model.index(row, 0);
}

void TFileGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    UpdateVisibleRows();
}

void TFileGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Changes the grid makes while following the list stop here; only a move that started in the
    // view selects in the list.
    if (!Syncing && current.isValid() && current.row() != FileList.Selected())
        FileList.Select(current.row());
}

void TFileGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is reported as 13 and kept from the base class, which would treat it as activating
        // the item.
        emit KeyPressed(13);
        return;
    }
    QTableView::keyPressEvent(event);
    // The base class has moved the current row by now, so a receiver sees the new one. An "a" is
    // sent as 97; keys without text, such as the arrows, send nothing.
    if (!event->text().isEmpty())
        emit KeyPressed(event->text().at(0).unicode());
}

void TFileGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}
