#pragma once
#include <QString>

#include "app/Dialogs.h"

// The real boxes and dialogs, over Qt's widgets.
class TQtDialogs : public TDialogs {
public:
    explicit TQtDialogs(QWidget* owner = nullptr) : Owner(owner) {}
    void SetOwner(QWidget* owner) { Owner = owner; }

    void ShowError(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowErrorMessage(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    bool InputQueryUtf8(const std::string& caption, const std::string& prompt,
                        std::string& value) override;
    bool OpenFile(const TOpenDialogSetup& setup, TChosenFile& chosen) override;
    bool ChooseFont(QFont& font) override;
    bool ChoosePrinter(QPrinter& printer) override;

private:
    QWidget* Owner;
    QString LastPrinter; // chosen in the print dialog last; empty for none or a file
    QString LastFile;    // printed to in the print dialog last; empty for none
};
