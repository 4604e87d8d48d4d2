#pragma once
#include <QAbstractTableModel>

#include "filelist/FileListObserver.h"

class TFileList;

// Shows a TFileList to a QTableView: three columns of CP932 text, converted when painted, the name
// column showing the native name. The list tells the model of each change before and after it
// happens, and the model passes that on to its views as Qt's begin/end calls; the selected and top
// row come out as signals for the grid.
class TFileGridModel : public QAbstractTableModel, public TFileListObserver {
    Q_OBJECT
public:
    explicit TFileGridModel(TFileList& list, QObject* parent = nullptr);
    ~TFileGridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The columns' names, for a screen reader (the grid shows no header).
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void RowsAboutToBeInserted(int first, int last) override;
    void RowsInserted() override;
    void RowsAboutToBeRemoved(int first, int last) override;
    void RowsRemoved() override;
    void AboutToReset() override;
    void Reset() override;
    void RowsChanged(int first, int last) override;
    void SelectionChanged() override;
    void TopRowChanged() override;

signals:
    void SelectionMoved();
    void TopRowMoved();

private:
    TFileList& List;
};
