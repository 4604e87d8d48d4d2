#include "gui/FocusFrame.h"

#include <QEvent>
#include <QFrame>

namespace {

class TFocusFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        auto* frame = static_cast<QFrame*>(watched);
        // A plain frame is drawn in the window text colour; without focus it inherits it again.
        if (frame->hasFocus()) {
            QPalette palette = frame->palette();
            palette.setBrush(QPalette::WindowText, palette.brush(QPalette::Highlight));
            frame->setPalette(palette);
        } else {
            frame->setPalette(QPalette());
        }
        return false;
    }
};

} // namespace

void ShowFocusInFrame(QFrame* frame) {
    frame->installEventFilter(new TFocusFrame(frame));
}
