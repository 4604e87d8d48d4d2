#include "support/GuiScriptedDialogs.h"

void TScriptedDialogs::ShowError(const std::string& text) {
    Calls.push_back({"error", "", "", text, {}, {}});
}

void TScriptedDialogs::ShowMessage(const std::string& text) {
    Calls.push_back({"message", "", "", text, {}, {}});
}

void TScriptedDialogs::ShowErrorMessage(const std::string& text) {
    Calls.push_back({"errormessage", "", "", text, {}, {}});
}

bool TScriptedDialogs::Confirm(const std::string& text) {
    RunWhileOpen();
    Calls.push_back({"confirm", "", "", text, {}, {}});
    if (Confirms.empty())
        return false;
    bool answer = Confirms.front();
    Confirms.pop_front();
    return answer;
}

bool TScriptedDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                                  std::string& value) {
    RunWhileOpen();
    Calls.push_back({"input", caption, prompt, value, {}, {}});
    if (Inputs.empty())
        return false;
    std::optional<std::string> answer = Inputs.front();
    Inputs.pop_front();
    if (!answer)
        return false;
    value = *answer;
    return true;
}

bool TScriptedDialogs::OpenFile(const TOpenDialogSetup& setup, std::string& fileName) {
    RunWhileOpen();
    Calls.push_back({"open", setup.Title, "", setup.FileName, setup, {}});
    if (Files.empty())
        return false;
    std::optional<std::string> answer = Files.front();
    Files.pop_front();
    if (!answer)
        return false;
    fileName = *answer;
    return true;
}

bool TScriptedDialogs::ChooseFont(QFont& font) {
    Calls.push_back({"font", "", "", "", {}, font});
    if (Fonts.empty())
        return false;
    std::optional<QFont> answer = Fonts.front();
    Fonts.pop_front();
    if (!answer)
        return false;
    font = *answer;
    return true;
}

bool TScriptedDialogs::ChoosePrinter(QPrinter& printer) {
    Calls.push_back({"print", "", "", "", {}, {}});
    if (Printers.empty())
        return false;
    bool answer = Printers.front();
    Printers.pop_front();
    if (answer && PrinterSetup)
        PrinterSetup(printer);
    return answer;
}

std::vector<TScriptedDialogs::TCall> TScriptedDialogs::Of(const std::string& kind) const {
    std::vector<TCall> result;
    for (const TCall& call : Calls)
        if (call.Kind == kind)
            result.push_back(call);
    return result;
}

void TScriptedDialogs::RunWhileOpen() {
    if (WhileOpen) {
        auto run = std::move(WhileOpen);
        WhileOpen = nullptr;
        run();
    }
}
