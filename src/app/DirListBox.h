#pragma once
#include <QListWidget>
#include <string>

#include "platform/Paths.h"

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
    // change.
    void SetDirectory(const TDosPath& path);
    void SetDrive(char letter);
    // Shows the process's current directory (at creation), without a change event.
    void ShowCurrentDirectory();

    int ItemHeight() const;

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
    void RequestItem(QListWidgetItem* item);

    TDosPath Dir;
    TNativePath DirNative;
    // The line whose entry is requested, while the owner handles the request.
    TDosPath RequestedPath;
    TNativePath RequestedNative;
};
