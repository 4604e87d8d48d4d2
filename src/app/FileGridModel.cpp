#include "app/FileGridModel.h"

#include "app/QtText.h"
#include "filelist/FileList.h"

TFileGridModel::TFileGridModel(TFileList& list, QObject* parent)
    : QAbstractTableModel(parent), List(list) {}

int TFileGridModel::rowCount(const QModelIndex& parent) const {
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
    if (index.column() == fcName && !row.Native.empty())
        return NativeNameToQt(row.Native);
    return ToQt(List.Cell(index.column(), index.row()));
}

Qt::ItemFlags TFileGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The list has already changed when it tells; a reset makes every view ask again.
void TFileGridModel::RowsReset() {
    beginResetModel();
    endResetModel();
}

void TFileGridModel::RowChanged(int row) {
    if (row >= 0 && row < List.RowCount())
        emit dataChanged(index(row, 0), index(row, 2));
}
