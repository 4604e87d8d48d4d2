#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The about box: a modal tool window, shown centred on the screen, closed by OK or its close box.
class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    void OKButtonClick();
    // Centres the box on the screen and runs it modally.
    int ShowModal();
    void done(int result) override;

    QLabel* AboutName = nullptr;
    QLabel* AboutVers = nullptr;
    QLabel* AboutImage = nullptr;
    QPushButton* OKButton = nullptr;

private:
    QMargins FrameMargins();

    QMargins LastFrame;
};
