#pragma once
#include <QAbstractListModel>
#include <QIcon>
#include <memory>

#include "nav/ChooserFolder.h"

// One list of the file chooser: native names shown as the grid shows them. A folder's names come
// in at once and are shown in steps, so that no step keeps the window from answering.
class TChooserListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int NativeRole = Qt::UserRole; // the name's native bytes, a QByteArray

    explicit TChooserListModel(QIcon icon, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Empties the list and takes names to show; none is shown before Grow.
    void SetNames(TNameList names);
    // Shows up to rows more names; true while some are left.
    bool Grow(int rows);
    void Clear() { SetNames({}); }
    bool Complete() const { return Shown == Names.Size(); }
    std::string NativeAt(int row) const;

private:
    TNameList Names;
    size_t Shown = 0;
    QIcon Icon;
};
