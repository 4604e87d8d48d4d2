#pragma once
#include <QListWidget>
#include <string>

#include "platform/Paths.h"
#include "platform/SubDirs.h"

// The directory list box: one line per level from the drive root down to the current directory,
// then the current directory's subdirectories sorted by name. Double-click or Enter enters a line.
// The process's current directory follows the list's. Paths are CP932 DOS paths.
class TDirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirListBox(QWidget* parent = nullptr);

    // The current directory: no final backslash except at a drive root. Empty before the first set.
    const TDosPath& Directory() const { return Dir; }
    // Its native path: two folders can share one DOS path.
    const TNativePath& DirectoryNative() const { return DirNative; }
    char Drive() const { return Dir.Empty() ? '\0' : Dir.Str()[0]; }

    // Raise EInOutError when the drive or the directory can't be entered; raise Changed after a
    // change, once the levels are shown. The subdirectories follow from the handler's listing of
    // the folder (ShowSubDirs), else from a read of the list's own after it.
    void SetDirectory(const TDosPath& path);
    void SetDrive(char letter);
    // Shows the process's current directory (at creation), without a change event; the
    // subdirectories wait as after a change.
    void ShowCurrentDirectory();

    // True while the subdirectories of the directory shown are still to come.
    bool SubDirsPending() const { return PendingSubDirs; }
    // The subdirectories of dir (native), sorted by name, read by someone else: shown when they
    // are still to come for that directory.
    void ShowSubDirs(const TNativePath& dir, const std::vector<TSubDir>& subdirs);
    // Reads and shows them itself when still to come.
    void ReadPendingSubDirs();
    // Called by the handler of Changed when its listing was left: the input that left it comes
    // first, and the subdirectories are read after it, if the folder is still the one shown.
    void ReadSubDirsLater() { ReadLater = true; }
    // The subdirectories shown, sorted by name; none while they are still to come.
    const std::vector<TSubDir>& SubDirs() const { return Shown; }
    // Shows these in place of the subdirectories of dir (native) shown now, brought up to date by
    // someone else; the current line stays current while it is still shown.
    void UpdateSubDirs(const TNativePath& dir, const std::vector<TSubDir>& subdirs);

    int ItemHeight() const;
    // A line's depth below the drive root: 0 for the root, the subdirectories one below the
    // current directory.
    int Level(int row) const;

signals:
    void Changed();
    // The user asked to enter a line; the owner calls SetDirectory with it, meanwhile, so that it
    // can report failures. The line's own folder is entered, whichever shares its DOS path.
    void EnterRequested(const TDosPath& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Enter(const TDosPath& dir, const TNativePath& native);
    void Reload();
    void ShowLevels();
    void ReadWhenFree(const TNativePath& dir);
    void AddSubDirLines(const std::vector<TSubDir>& subdirs);
    QListWidgetItem* AddLine(const QIcon& icon, const QString& text, const std::string& target,
                             const std::string& native, int level);
    void RequestItem(QListWidgetItem* item);

    TDosPath Dir;
    TNativePath DirNative;
    bool PendingSubDirs = false;
    bool ReadLater = false;
    std::vector<TSubDir> Shown;
    // The line whose entry is requested, while the owner handles the request.
    TDosPath RequestedPath;
    TNativePath RequestedNative;
};
