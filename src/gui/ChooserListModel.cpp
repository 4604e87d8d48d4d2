/*
 * Hands a view its names in portions: SetNames swaps in a whole list with no row visible, and each
 * Grow then announces and reveals the next rows.
 */
#include "gui/ChooserListModel.h"

#include <algorithm>

#include "gui/QtText.h"

TChooserListModel::TChooserListModel(QIcon icon, QObject* parent)
    : QAbstractListModel(parent), Icon(std::move(icon)) {}

int TChooserListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Shown);
}

QVariant TChooserListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= Shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return NativeNameToQt(NativeAt(index.row()));
    case Qt::DecorationRole:
        return Icon;
    case NativeRole:
        return QByteArray::fromStdString(NativeAt(index.row()));
    default:
        return {};
    }
}

void TChooserListModel::SetNames(TNameList names) {
    beginResetModel();
    Names = std::move(names);
    Shown = 0;
    endResetModel();
}

bool TChooserListModel::Grow(int rows) {
    // Clamped to the names left, and a negative rows counts as 0: with 250 names, 200 shown and
    // rows 100, more is 50 and rows 200 to 249 are inserted. At 0 the view is told nothing, as an
    // empty insert has no valid range.
    const size_t more = std::min(Names.Size() - Shown, static_cast<size_t>(std::max(rows, 0)));
    if (more > 0) {
        beginInsertRows({}, static_cast<int>(Shown), static_cast<int>(Shown + more - 1));
        Shown += more;
        endInsertRows();
    }
    return !Complete();
}

std::string TChooserListModel::NativeAt(int row) const {
    return std::string(Names.At(static_cast<size_t>(row)));
}
