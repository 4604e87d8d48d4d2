#pragma once
#include <QAbstractTableModel>

class TFileList;

// Shows a TFileList to a QTableView: three columns of CP932 text, converted when painted; the
// name column shows the native name.
class TFileGridModel : public QAbstractTableModel {
public:
    explicit TFileGridModel(TFileList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void RowsReset();
    void RowChanged(int row);

private:
    TFileList& List;
};
