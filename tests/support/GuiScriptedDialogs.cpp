/*
 * Each box records its call in Calls before it takes the front answer of its queue, so a cancelled
 * box leaves a record too. Confirm, the input boxes and OpenFile first run the WhileOpen hook, so
 * a box opened by that hook is recorded, and takes its answer, ahead of the box it interrupted.
 * Both input boxes draw on one queue, so answers must be queued in the order the boxes open.
 */
#include "support/GuiScriptedDialogs.h"

#include "platform/Cp932.h"
#include "platform/DosPath.h"

void TScriptedDialogs::ShowError(const std::string& text) {
    Calls.push_back({"error", "", "", text, {}, {}, ""});
}

void TScriptedDialogs::ShowMessage(const std::string& text) {
    Calls.push_back({"message", "", "", text, {}, {}, ""});
}

void TScriptedDialogs::ShowErrorMessage(const std::string& text) {
    Calls.push_back({"errormessage", "", "", text, {}, {}, ""});
}

bool TScriptedDialogs::Confirm(const std::string& text) {
    RunWhileOpen();
    Calls.push_back({"confirm", "", "", text, {}, {}, ""});
    if (Confirms.empty())
        return false;
    bool answer = Confirms.front();
    Confirms.pop_front();
    return answer;
}

std::optional<TInputAnswer> TScriptedDialogs::NextInput() {
    if (Inputs.empty())
        return std::nullopt;
    // A queued nullopt is used up by the box it cancels: with nullopt and then "A" queued, the
    // first box is cancelled and the second gets "A".
    std::optional<TInputAnswer> answer = Inputs.front();
    Inputs.pop_front();
    return answer;
}

// A Unicode answer reaches a CP932 box as the real box converts it.
bool TScriptedDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                                  std::string& value) {
    RunWhileOpen();
    // Recorded before the answer overwrites value, so the call holds the text the box opened with.
    Calls.push_back({"input", caption, prompt, value, {}, {}, Cp932ToUtf8(value)});
    std::optional<TInputAnswer> answer = NextInput();
    if (!answer)
        return false;
    value = answer->IsUtf8 ? Utf8ToCp932(answer->Text) : answer->Text;
    return true;
}

bool TScriptedDialogs::InputQueryUtf8(const std::string& caption, const std::string& prompt,
                                      std::string& value) {
    RunWhileOpen();
    Calls.push_back({"input", caption, prompt, Utf8ToCp932(value), {}, {}, value});
    std::optional<TInputAnswer> answer = NextInput();
    if (!answer)
        return false;
    value = answer->IsUtf8 ? answer->Text : Cp932ToUtf8(answer->Text);
    return true;
}

bool TScriptedDialogs::OpenFile(const TOpenDialogSetup& setup, TChosenFile& chosen) {
    RunWhileOpen();
    Calls.push_back({"open", setup.Title, "", setup.FileName.Str(), setup, {}, ""});
    if (Files.empty())
        return false;
    std::optional<TFileAnswer> answer = Files.front();
    Files.pop_front();
    if (!answer)
        return false;
    // The DOS name is derived from the native path even when the script gave a DOS path, so both
    // fields describe the same file.
    chosen.Native =
        answer->IsNative ? TNativePath(answer->Path) : DosToNative(TDosPath(answer->Path));
    chosen.Dos = NativeToDos(chosen.Native);
    return true;
}

bool TScriptedDialogs::ChooseFont(QFont& font) {
    Calls.push_back({"font", "", "", "", {}, font, ""});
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
    Calls.push_back({"print", "", "", "", {}, {}, ""});
    if (Printers.empty())
        return false;
    bool answer = Printers.front();
    Printers.pop_front();
    // A cancelled dialog leaves the printer untouched. The setup function stays in place for later
    // dialogs, unlike WhileOpen, which runs once.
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
        // Cleared before it runs, so a box opened inside the hook does not start it again, and the
        // hook can set a new WhileOpen for the next box.
        auto run = std::move(WhileOpen);
        WhileOpen = nullptr;
        run();
    }
}
