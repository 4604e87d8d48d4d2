#pragma once
#include <QTableView>

#include "gui/FileGridModel.h"

class TFileList;

// The string grid over the file list: whole-row selection, no header, vertical lines between the
// columns only, a vertical scroll bar only, one row height. The list holds the selected and top
// row; the grid follows it and tells it where the user moved.
class TFileGrid : public QTableView {
    Q_OBJECT
public:
    TFileGrid(TFileList& list, QWidget* parent = nullptr);

    TFileList& List() { return FileList; }
    void SetDefaultRowHeight(int height);
    int DefaultRowHeight() const;
    void SetColWidth(int col, int width);
    int ColWidth(int col) const;

signals:
    void TopLeftChanged();
    void DoubleClicked();
    void KeyPressed(int character);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void FollowSelection();
    void FollowTopRow();
    void UpdateVisibleRows();

    TFileList& FileList;
    TFileGridModel Model;
    bool Syncing = false;
};
