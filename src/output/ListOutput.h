#pragma once
#include <string>

#include "output/OutputFile.h"
#include "platform/Paths.h"

class TIniFile;
class TOutputListener;
class TPrinter;

// Layout of the printed and exported list, from the section "Print" of the settings file.
struct TOutputSettings {
    int NameLen = 16;  // bytes
    int InfoLen = 26;  // bytes
    int PosLeft = 180; // printer pixels; the right margin is the same
    int PosTop = 180;  // printer pixels; the bottom margin is the same
    int PosGap = 30;   // printer pixels between lines
    std::string FontName;
    int FontSize = 9; // points
};

// Read afresh at every output; the main window's font gives the font defaults.
TOutputSettings LoadPrintSettings(const TIniFile& ini, const std::string& fontName, int fontSize);

// Where an export goes.
struct TOutputTarget {
    std::string Name;            // CP932, shown in the progress window and in errors
    TNativePath Native;          // the file to create or replace
    bool StandardOutput = false; // written to standard output instead of Native

    // A file chosen by its DOS path.
    static TOutputTarget FromDos(const TDosPath& dosPath);
};

// One printing or export of the list: BeginOutput, OutputLine per row, EndOutput. On an error
// raised by any of them the caller runs AbortOutput and passes the error on.
class TListOutput {
public:
    explicit TListOutput(TOutputListener* listener = nullptr) : Listener(listener) {}

    // With a printer the list is printed and target is ignored; without one it is exported to
    // target. path is the listed directory (DOS, with its final backslash); memoLength is the memo
    // width of an export. Fails before the listener hears anything.
    void BeginOutput(const TOutputSettings& settings, const TOutputTarget& target,
                     const TDosPath& path, int memoLength, TPrinter* printer);
    // memoPath is the native path the memo is read from, afresh.
    void OutputLine(const std::string& name, const std::string& info, bool html,
                    const TNativePath& memoPath);
    // An export's line whose memo was read already (the export reads them in parallel).
    void ExportLine(const std::string& name, const std::string& info, const std::string& memo);
    // The same line's text, from any thread, and the writing of one.
    std::string ExportText(const std::string& name, const std::string& info,
                           const std::string& memo) const;
    void WriteExported(const std::string& line);
    bool Exports() const { return Active && !Printer; }
    void EndOutput();
    void AbortOutput() noexcept;

    int MemoWidth() const { return MemoBytes; }

private:
    std::string Fields(const std::string& name, const std::string& info) const;
    void BeginPrint();
    // Lays out the next printed line, starting its page when it begins one; returns its top.
    int PlaceLine();

    TOutputListener* Listener;
    TPrinter* Printer = nullptr;
    TOutputFile File;
    TOutputSettings Settings;
    std::string ListPath;
    int MemoBytes = 0;
    int LineY = 0;      // top of the next line; 0 while the page header is still to come
    int CharHeight = 0; // printer pixels
    int Page = 1;       // the list's page being laid out, printed or not
    bool SheetUsed = false;
    bool Active = false;
};
