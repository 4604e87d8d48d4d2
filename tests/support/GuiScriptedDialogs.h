#pragma once
#include <QFont>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Dialogs.h"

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
    };

    std::vector<TCall> Calls;
    std::deque<std::optional<std::string>> Inputs; // nullopt: Cancel
    std::deque<bool> Confirms;
    std::deque<std::optional<std::string>> Files;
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
    bool OpenFile(const TOpenDialogSetup& setup, std::string& fileName) override;
    bool ChooseFont(QFont& font) override;
    bool ChoosePrinter(QPrinter& printer) override;

    // The calls of one kind.
    std::vector<TCall> Of(const std::string& kind) const;

private:
    void RunWhileOpen();
};
