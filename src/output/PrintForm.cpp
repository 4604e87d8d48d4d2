#include "output/PrintForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "gui/AppIcon.h"
#include "gui/BusyWork.h"
#include "gui/PixelFont.h"
#include "gui/QtText.h"

TPrintForm::TPrintForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setWindowTitle(UiText("ヴェリトル"));
    setFont(PixelFont("ＭＳ 明朝", 12));
    setFixedSize(261, 118);

    AppIcon = new QLabel(this);
    AppIcon->setGeometry(16, 12, 32, 32);
    AppIcon->setPixmap(AppIconPixmap());

    PrintStat = CentredLabel(this, "一覧印刷中", {64, 20, 117, 21});
    PrintStat->setFont(PixelFont("ＭＳ ゴシック", 16));

    OKButton = new QPushButton("OK", this);
    OKButton->setGeometry(192, 16, 57, 25);
    OKButton->setFont(PixelFont("ＭＳ 明朝", 16));
    OKButton->hide();
    connect(OKButton, &QPushButton::clicked, this, &TPrintForm::OKButtonClick);

    CancelButton = new QPushButton(UiText("中止"), this);
    CancelButton->setObjectName("PrintCancel");
    CancelButton->setGeometry(192, 16, 57, 25);
    CancelButton->setFont(PixelFont("ＭＳ 明朝", 16));
    CancelButton->hide();
    connect(CancelButton, &QPushButton::clicked, this, &TPrintForm::CancelButtonClick);

    BasePanel = new QFrame(this);
    BasePanel->setGeometry(8, 52, 245, 57);
    BasePanel->setFrameShape(QFrame::Panel);
    BasePanel->setFrameShadow(QFrame::Sunken);
    PrintPages = CentredLabel(BasePanel, "Pages", {8, 12, 229, 17});
    PrintDir = CentredLabel(BasePanel, "Directory", {8, 32, 229, 17});

    ExecModal = [this] { exec(); };
}

void TPrintForm::OKButtonClick() {
    // Ends the exec() behind ExecModal, which lets Finished return; the result code is not read
    // there.
    reject();
}

// The output stops at its next row, or the print system's wait at its next quarter second.
void TPrintForm::CancelButtonClick() {
    if (Working)
        CancelBusy();
}

// The close box and Escape cancel too while the rows are produced.
void TPrintForm::reject() {
    if (Working)
        CancelButtonClick();
    else
        QDialog::reject();
}

void TPrintForm::SetStatus(const std::string& text) {
    PrintStat->setText(ToQt(text));
}

void TPrintForm::SetPages(const std::string& text) {
    PrintPages->setText(ToQt(text));
    // The pages go by without the event loop: the count is drawn at once.
    if (isVisible())
        PrintPages->repaint();
}

void TPrintForm::SetDir(const std::string& text) {
    PrintDir->setText(ToQt(text));
}

void TPrintForm::Started(bool) {
    OKButton->hide();
    CancelButton->show();
    Working = true;
    setModal(false);
    move(186, 173);
    show();
    DrawNow();
}

// The rows run to their end without the event loop: the window is drawn now, once it is on the
// screen. A window manager maps it only after its own round trips, which one pass of the events
// does not wait for.
void TPrintForm::DrawNow() {
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TPrintForm::Finished(bool exporting) {
    Working = false;
    CancelButton->hide();
    hide();
    if (!exporting)
        return;
    OKButton->show();
    move(186, 173);
    ExecModal();
}

void TPrintForm::Aborted() {
    Working = false;
    CancelButton->hide();
    hide();
}
