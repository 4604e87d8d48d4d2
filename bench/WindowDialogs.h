#pragma once
#include "gui/Dialogs.h"
#include "gui/QtDialogs.h"

// The boxes of the window program. None may come up but those an action asks for: the mask box,
// and the find box, answered by script, and the file dialog, the real one. Any other box is counted
// and shown.
class TBenchDialogs : public TDialogs {
public:
    void SetOwner(QWidget* owner) { Real.SetOwner(owner); }
    // The next mask box gets this answer.
    void AnswerMask(const std::string& mask);
    // The next find box gets this answer.
    void AnswerFind(const std::string& text);
    // The next file dialog is the real one.
    void UseRealFileDialog() { RealFileDialog = true; }
    int Unexpected() const { return Asked; }

    void ShowError(const std::string& text) override { Tell(text); }
    void ShowMessage(const std::string& text) override { Tell(text); }
    void ShowErrorMessage(const std::string& text) override { Tell(text); }
    bool Confirm(const std::string& text) override { return Tell(text); }
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    bool InputQueryUtf8(const std::string& caption, const std::string&, std::string&) override {
        return Tell(caption);
    }
    bool OpenFile(const TOpenDialogSetup& setup, TChosenFile& chosen) override;
    bool ChooseFont(QFont&) override { return Tell("font dialog"); }
    bool ChoosePrinter(QPrinter&) override { return Tell("print dialog"); }

private:
    bool Tell(const std::string& text);

    TQtDialogs Real;
    std::string Mask;
    bool MaskPending = false;
    std::string Find;
    bool FindPending = false;
    bool RealFileDialog = false;
    int Asked = 0;
};
