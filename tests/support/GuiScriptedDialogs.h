#pragma once
#include <QFont>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/Dialogs.h"

// A scripted answer to an input box: CP932 text, or Unicode (UTF-8) text as the user may type it.
struct TInputAnswer {
    TInputAnswer(std::string cp932) : Text(std::move(cp932)) {}
    static TInputAnswer Utf8(std::string utf8) {
        TInputAnswer answer(std::move(utf8));
        answer.IsUtf8 = true;
        return answer;
    }
    std::string Text;
    bool IsUtf8 = false;
};

// A scripted answer to a file dialog: a native path, as the real dialog gives it, or for short a
// DOS path that is mapped to its native path (only for names CP932 tells apart).
struct TFileAnswer {
    TFileAnswer(std::string dos) : Path(std::move(dos)) {}
    static TFileAnswer Native(std::string native) {
        TFileAnswer answer(std::move(native));
        answer.IsNative = true;
        return answer;
    }
    std::string Path;
    bool IsNative = false;
};

// Answers every box from a script and records what was asked. Texts are CP932. A box with no
// scripted answer left is cancelled.
class TScriptedDialogs : public TDialogs {
public:
    struct TCall {
        std::string
            Kind; // "error", "message", "errormessage", "confirm", "input", "open", "font", "print"
        std::string Caption;
        std::string Prompt;
        std::string Text;
        TOpenDialogSetup Setup;
        QFont Font; // the font a font dialog was loaded with
        std::string Utf8Text;
    };

    std::vector<TCall> Calls;
    std::deque<std::optional<TInputAnswer>> Inputs; // nullopt: Cancel
    std::deque<bool> Confirms;
    std::deque<std::optional<TFileAnswer>> Files;
    std::deque<std::optional<QFont>> Fonts;
    std::deque<bool> Printers;
    // Sets up the printer of a confirmed print dialog (a PDF file, say).
    std::function<void(QPrinter&)> PrinterSetup;
    // Runs while the next box is open (other programs and re-synchronisations go on meanwhile).
    std::function<void()> WhileOpen;

    void ShowError(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowErrorMessage(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    // Records the UTF-8 value in CP932, as the call's Text, and as it is in Utf8Text.
    bool InputQueryUtf8(const std::string& caption, const std::string& prompt,
                        std::string& value) override;
    bool OpenFile(const TOpenDialogSetup& setup, TChosenFile& chosen) override;
    bool ChooseFont(QFont& font) override;
    bool ChoosePrinter(QPrinter& printer) override;

    // The calls of one kind.
    std::vector<TCall> Of(const std::string& kind) const;

private:
    void RunWhileOpen();
    std::optional<TInputAnswer> NextInput();
};
