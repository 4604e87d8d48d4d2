#pragma once
#include <functional>

#include "output/OutputList.h"

class TDialogs;
class TFileList;
class TIniFile;
class TPrintForm;
class TQtPrinter;
class TSettings;
struct TChosenFile;
struct TCurrentDir;

// The list menu's commands: printing the list and writing it to a text file, through the progress
// window, off the GUI thread; the window's cancel stops them. The section "Print" is read afresh
// from the settings file at each output.
class TOutputCommands {
public:
    // ini gives the settings file (opened at the window's creation); settings give the memo
    // length, the logical display flag and the window's font, the printer font's default.
    TOutputCommands(const TFileList& list, const TCurrentDir& dir, TDialogs& dialogs,
                    std::function<const TIniFile&()> ini, const TSettings& settings);

    void SetPrintForm(TPrintForm* printForm) { PrintForm = printForm; }

    void MMLPrintClick();
    void MMLFileClick();
    void OutputList(const TChosenFile& target);

private:
    // Whether the print system answers (asked off the GUI thread, within the bound) before the
    // print dialog, which asks it on the GUI thread with none; says so when it does not.
    bool PrintSystemAnswers();
    // Prints on device, or exports to target without one.
    void Output(TQtPrinter* device, const TOutputTarget& target);

    const TFileList& List;
    const TCurrentDir& Dir;
    TDialogs& Dialogs;
    std::function<const TIniFile&()> Ini;
    // The list to output, and the "Print" section with the window's font as its default.
    TListSource Source() const;
    TOutputSettings PrintSettings() const;

    const TSettings& Settings;
    TPrintForm* PrintForm = nullptr;
};
