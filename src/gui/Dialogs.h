#pragma once
#include <string>

#include "platform/Paths.h"

class QFont;
class QPrinter;
class QWidget;

// What a file-open dialog is set up with before each use; paths are CP932 DOS paths.
struct TOpenDialogSetup {
    std::string Title;
    std::string Filter;     // "description|pattern|description|pattern..."
    int FilterIndex = 1;    // 1-based
    std::string DefaultExt; // without the dot; added to a typed name without extension
    TDosPath InitialDir;    // empty: the current directory
    TDosPath FileName;
    // When not empty, the native path of the file the dialog starts on, in place of FileName (whose
    // DOS form may name another file too).
    TNativePath FileNameNative;
};

// The file chosen in a file dialog. Native is the file to act on; Dos, its CP932 DOS form, is for
// showing and for comparing names only: two native names can share it.
struct TChosenFile {
    TNativePath Native;
    TDosPath Dos;
};

// The boxes and dialogs the window asks the user through. The program uses TQtDialogs; tests
// replace it with scripted answers and check what was asked. Texts are CP932.
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // The standard error box: error icon, the error's text.
    virtual void ShowError(const std::string& text) = 0;
    // Plain message box: no icon, the application's title as caption, one OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // An error message box with an OK button and the application's title as caption.
    virtual void ShowErrorMessage(const std::string& text) = 0;
    // Confirmation box: question icon, caption "確認", OK (default) and "ｷｬﾝｾﾙ"; true for OK.
    virtual bool Confirm(const std::string& text) = 0;
    // Input box with caption, prompt and an edit field holding value (selected, at most 255 bytes);
    // true and the edited text for OK, false and value unchanged for Cancel.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                            std::string& value) = 0;
    // Input box as InputQuery, over UTF-8 text: what the user typed comes back as typed, also the
    // characters CP932 lacks.
    virtual bool InputQueryUtf8(const std::string& caption, const std::string& prompt,
                                std::string& value) = 0;
    // File-open dialog; true and the chosen file for OK.
    virtual bool OpenFile(const TOpenDialogSetup& setup, TChosenFile& chosen) = 0;
    // Font dialog loaded with font; true and the chosen font for OK.
    virtual bool ChooseFont(QFont& font) = 0;
    // Print dialog (printer choice, default options); true for OK.
    virtual bool ChoosePrinter(QPrinter& printer) = 0;

    // Cancel gives back the default text.
    std::string InputBox(const std::string& caption, const std::string& prompt,
                         const std::string& def) {
        std::string value = def;
        return InputQuery(caption, prompt, value) ? value : def;
    }
};
