#pragma once
#include <string>

#include "platform/Clock.h"
#include "platform/Paths.h"

class TDialogs;
class TFileList;
class TListCommands;
class TMemoScheduler;
class TSettings;
struct TChosenFile;
struct TCurrentDir;
struct TFileRow;

// The commands of the File menu that act on files (new, duplicate, edit, rename, delete, copy,
// move), opening a file from the grid, and the two settings they use: the new-file name template
// and the editor.
class TFileCommands {
public:
    // settings hold the name template and the editor; clock gives the new names' date.
    TFileCommands(TFileList& list, TListCommands& listing, const TCurrentDir& dir,
                  TDialogs& dialogs, TMemoScheduler& memos, TSettings& settings,
                  TDateClock clock = Today);

    const std::string& NewName() const;
    void SetNewName(std::string name);
    // The editor the user chose; empty when none was (one is then looked for at each start).
    const std::string& Editor() const;
    void SetEditor(std::string editor);

    // nativePath, when given, is the file's own native path (a listed file), which path may not
    // tell apart from another's.
    bool LaunchEditor(const std::string& editor, const TDosPath& path,
                      const TNativePath& nativePath = {});
    void FileGridDblClick();
    void FileGridKeyPress(int key);
    void MMCEditorClick();
    void MMCNameClick();
    void MMFCreateClick();
    void MMFDuplicateClick();
    void MMFEditClick();
    void MMFRenameClick();
    void MMFDeleteClick();
    void MMFCopyClick();
    void MMFMoveClick();

private:
    bool ChooseTarget(const std::string& title, TFileRow& cur, TNativePath& source,
                      TChosenFile& target);
    void DropRowOf(const TFileRow& file);

    TFileList& List;
    TListCommands& Listing;
    const TCurrentDir& Dir;
    TDialogs& Dialogs;
    TMemoScheduler& Memos;
    TSettings& Settings;
    TDateClock Clock;
};
