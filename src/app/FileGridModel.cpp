/*
 * Answers the view's questions straight from the list, keeping no copy of the rows, and turns the
 * list's notices into Qt's model signals. The list must give its notices in pairs around each
 * insertion, removal or reset, because Qt's views rely on the begin call coming before the row
 * count changes.
 */
#include "app/FileGridModel.h"

#include "app/QtText.h"
#include "filelist/FileList.h"

TFileGridModel::TFileGridModel(TFileList& list, QObject* parent)
    : QAbstractTableModel(parent), List(list) {
    List.SetObserver(this);
}

TFileGridModel::~TFileGridModel() {
    // The list must outlive the model; without this it would go on calling a destroyed observer.
    List.SetObserver(nullptr);
}

int TFileGridModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children: a valid parent has no rows, which makes this a flat table.
    return parent.isValid() ? 0 : List.RowCount();
}

int TFileGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TFileGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= List.RowCount())
        return {};
    // Names as they are; sorting, searching and output go by their CP932 form.
    const TFileRow& row = List.Row(index.row());
    // A row without a native name falls through to the list's own cell text below.
    if (index.column() == fcName && !row.Native.empty())
        return NativeNameToQt(row.Native);
    // Memos as written, too; lengths went by their CP932 form.
    if (index.column() == fcMemo)
        return QString::fromStdString(List.ShownMemo(index.row()));
    return ToQt(List.Cell(index.column(), index.row()));
}

QVariant TFileGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const names[] = {"ファイル名", "情報", "メモ"};
    // Row headers, other roles and sections out of range get the base class's answer.
    if (orientation == Qt::Horizontal && section >= 0 && section < 3 &&
        (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return UiText(names[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TFileGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TFileGridModel::RowsAboutToBeInserted(int first, int last) {
    beginInsertRows({}, first, last);
}

void TFileGridModel::RowsInserted() {
    endInsertRows();
}

void TFileGridModel::RowsAboutToBeRemoved(int first, int last) {
    beginRemoveRows({}, first, last);
}

void TFileGridModel::RowsRemoved() {
    endRemoveRows();
}

void TFileGridModel::AboutToReset() {
    beginResetModel();
}

void TFileGridModel::Reset() {
    endResetModel();
}

void TFileGridModel::RowsChanged(int first, int last) {
    // Rows first to last, both included, are repainted in all three columns.
    emit dataChanged(index(first, 0), index(last, 2));
}

void TFileGridModel::SelectionChanged() {
    emit SelectionMoved();
}

void TFileGridModel::TopRowChanged() {
    emit TopRowMoved();
}
