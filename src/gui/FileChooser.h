#pragma once
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "gui/Dialogs.h"
#include "gui/GuiTasks.h"
#include "nav/ChooserFolder.h"
#include "nav/ChooserRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QTimer;
class TChooserListModel;

// The file-open dialog: a name edit over the files of the current folder, the folder's path and
// subfolders, and the file types of the filter. The folder is read and sorted on a worker and its
// names reach the lists in steps, so that the window answers all the while, however big the folder.
class TFileChooser : public QDialog {
    Q_OBJECT
public:
    TFileChooser(const TOpenDialogSetup& setup, QWidget* owner);
    ~TFileChooser() override;

    // After exec gives Accepted: the file chosen.
    const TChosenFile& Chosen() const { return Result; }
    // The current folder, native.
    const std::string& Folder() const { return FolderNative; }
    int FilesListed() const;
    // True while the folder is read or its names are still going into the lists.
    bool Listing() const;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void ReleaseRead();

    void BuildControls();
    void StartAt(const TOpenDialogSetup& setup);
    void EnterFolder(const std::string& native);
    void StartRead();
    void ReadDone(std::unique_ptr<TChooserListing> listing);
    void ShowStep();
    void Pick(const QModelIndex& index);
    void OkPressed();
    void EnterFolderRow(const QModelIndex& index);
    void GoUp();
    void ShowFolderPath();
    void TakeTyped();
    void TakeFilter(const QString& text);
    void Choose(const std::string& native);
    void TypeChosen(int index);
    void SetStatus(const char* utf8);

    std::vector<TChooserFilter> Filters;
    std::vector<std::string> Patterns;
    std::string DefaultExt;
    std::string FolderNative;
    // The name last put in the edit from a list or the setup, and its native path: a name shown
    // may stand for more than one native name.
    QString PickedText;
    std::string PickedNative;
    TChosenFile Result;

    QLineEdit* NameEdit = nullptr;
    QListView* FileView = nullptr;
    QComboBox* TypeCombo = nullptr;
    QLabel* FolderLabel = nullptr;
    QListView* FolderView = nullptr;
    QCheckBox* HiddenBox = nullptr;
    QLabel* Status = nullptr;
    TChooserListModel* Files = nullptr;
    TChooserListModel* Folders = nullptr;
    QTimer* Steps = nullptr;
    TGuiTask Reading;          // a new read supersedes the one under way
    bool ReadHeld = true;      // until the window is first active
    bool ReadWaiting = false;  // a read asked for while held
    bool ReadUnderWay = false; // from its start until its names are taken
};
