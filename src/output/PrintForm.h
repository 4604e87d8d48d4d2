#pragma once
#include <QDialog>
#include <functional>

#include "output/OutputListener.h"

class QFrame;
class QLabel;
class QPushButton;

// The progress window of printing and export, made once at start-up and reused. It shows itself
// while the rows are produced, with a button (and its close box) that cancels them; after an
// export it waits modally for OK, after printing it closes.
class TPrintForm : public QDialog, public TOutputListener {
public:
    explicit TPrintForm(QWidget* parent = nullptr);

    void OKButtonClick();
    void CancelButtonClick();

    void SetStatus(const std::string& text) override;
    void SetPages(const std::string& text) override;
    void SetDir(const std::string& text) override;
    void Started(bool exporting) override;
    void Finished(bool exporting) override;
    void Aborted() override;

    // The modal wait after an export; exec() unless a test puts something else here.
    std::function<void()> ExecModal;

    QLabel* AppIcon = nullptr;
    QLabel* PrintStat = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr; // in OK's place while the rows are produced
    QFrame* BasePanel = nullptr;
    QLabel* PrintPages = nullptr;
    QLabel* PrintDir = nullptr;

    // The close box and Escape: a cancel while the rows are produced.
    void reject() override;

private:
    void DrawNow();
    bool Working = false;
};
