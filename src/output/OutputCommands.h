#pragma once
#include <functional>

class QWidget;
class TDialogs;
class TFileList;
class TIniFile;
class TMemoLoader;
class TPrintForm;
struct TChosenFile;
struct TCurrentDir;

// The list menu's commands: printing the list and writing it to a text file, through the progress
// window. The section "Print" is read afresh from the settings file at each output.
class TOutputCommands {
public:
    // ini gives the settings file (opened at the window's creation); fonts is the window whose font
    // is the printer font's default; memos gives the memo length and the logical display flag.
    TOutputCommands(const TFileList& list, const TCurrentDir& dir, TDialogs& dialogs,
                    std::function<const TIniFile&()> ini, const QWidget& fonts,
                    const TMemoLoader& memos);

    void SetPrintForm(TPrintForm* printForm) { PrintForm = printForm; }

    void MMLPrintClick();
    void MMLFileClick();
    void OutputList(const TChosenFile& target);

private:
    const TFileList& List;
    const TCurrentDir& Dir;
    TDialogs& Dialogs;
    std::function<const TIniFile&()> Ini;
    const QWidget& Fonts;
    const TMemoLoader& Memos;
    TPrintForm* PrintForm = nullptr;
};
