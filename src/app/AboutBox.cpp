#include "app/AboutBox.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "app/AppIcon.h"
#include "app/FocusReturn.h"
#include "app/PixelFont.h"
#include "app/QtText.h"

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setWindowTitle(UiText("ヴェリトル"));
    setFont(PixelFont("ＭＳ 明朝", 12));
    setFixedSize(313, 167);
    setModal(true);

    auto* panel = new QFrame(this);
    panel->setObjectName("AboutPanel");
    panel->setGeometry(8, 8, 297, 121);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* inner = new QFrame(panel);
    inner->setGeometry(1, 1, 295, 119);
    inner->setFrameShape(QFrame::Panel);
    inner->setFrameShadow(QFrame::Raised);

    AboutImage = new QLabel(panel);
    AboutImage->setObjectName("AboutImage");
    AboutImage->setGeometry(16, 24, 32, 32);
    AboutImage->setPixmap(AppIconPixmap());

    AboutName = CentredLabel(panel, "内容表示ファイラー『ヴェリトル』", {52, 22, 237, 19});
    AboutName->setObjectName("AboutName");
    AboutName->setFont(PixelFont("ＭＳ ゴシック", 15, true));
    AboutVers = CentredLabel(panel, "Ｓｋａｒｄｅｌ Ver. ２.０", {52, 44, 237, 17});
    AboutVers->setObjectName("AboutVers");

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(128, 136, 57, 25);
    OKButton->setFont(PixelFont("ＭＳ 明朝", 16));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

// Ends the modal loop with the cancel result, which nobody reads.
void TAboutBox::OKButtonClick() {
    reject();
}

// Centred on the screen the main window is on, frame included. The box is placed by its client
// area: a window system that decorates a window only once it is mapped takes that position as it
// is, while a frame position given before mapping may be taken for the client's (the box then
// reopens a title bar lower).
int TAboutBox::ShowModal() {
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->geometry();
        QMargins frame = FrameMargins();
        QSize outer = size().grownBy(frame);
        QPoint client(area.x() + (area.width() - outer.width()) / 2 + frame.left(),
                      area.y() + (area.height() - outer.height()) / 2 + frame.top());
        setGeometry({client, size()});
    }
    TFocusReturn focus;
    return exec();
}

// The frame is known only while the box is shown: it is kept from the last showing; before the
// first, the main window's frame is the best guess.
QMargins TAboutBox::FrameMargins() {
    winId();
    QMargins frame = windowHandle()->frameMargins();
    if (!frame.isNull())
        return frame;
    if (!LastFrame.isNull())
        return LastFrame;
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    return owner && owner->windowHandle() ? owner->windowHandle()->frameMargins() : QMargins();
}

void TAboutBox::done(int result) {
    if (windowHandle() && !windowHandle()->frameMargins().isNull())
        LastFrame = windowHandle()->frameMargins();
    QDialog::done(result);
}
