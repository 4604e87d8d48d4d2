#include "gui/HeldInput.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace {

bool IsKey(int type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod;
}

bool IsDrag(int type) {
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

// A drop's data belongs to the drag, which ends before the held drop is handled: a copy of it.
std::unique_ptr<QMimeData> CopyOf(const QMimeData* data) {
    auto copy = std::make_unique<QMimeData>();
    if (data)
        for (const QString& format : data->formats())
            copy->setData(format, data->data(format));
    return copy;
}

std::unique_ptr<QEvent> DragLike(const QDropEvent& drag, const QMimeData* data) {
    const QPoint at = drag.position().toPoint();
    const auto actions = drag.possibleActions();
    const auto buttons = drag.buttons();
    const auto keys = drag.modifiers();
    switch (drag.type()) {
    case QEvent::DragEnter:
        return std::make_unique<QDragEnterEvent>(at, actions, data, buttons, keys);
    case QEvent::DragMove:
        return std::make_unique<QDragMoveEvent>(at, actions, data, buttons, keys);
    default:
        return std::make_unique<QDropEvent>(drag.position(), actions, data, buttons, keys);
    }
}

bool Within(const QWidget* widget, const QWidget* window) {
    return widget && (widget == window || window->isAncestorOf(widget));
}

// Where a box that has not been given the keyboard yet will put it.
QWidget* FirstFocus(QWidget* box) {
    if (QWidget* focus = box->focusWidget())
        return focus;
    for (QWidget* w = box->nextInFocusChain(); w && w != box; w = w->nextInFocusChain())
        if (w->isVisibleTo(box) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return box;
}

constexpr int ActivationTries = 200; // turns of 10 ms a box is given to take the keyboard

} // namespace

bool THeldInput::IsUserInput(int type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::DragLeave:
        return true;
    default:
        return false;
    }
}

bool THeldInput::Hold(QObject* receiver, QEvent* input) {
    if (!IsUserInput(input->type()))
        return false;
    TItem item;
    item.Receiver = receiver;
    if (IsDrag(input->type())) {
        // The drag goes on over the window as over the target, and the drop is its after the
        // work, as a copy: the source keeps what it dragged.
        auto* drag = static_cast<QDropEvent*>(input);
        item.Data = CopyOf(drag->mimeData());
        item.Event = DragLike(*drag, item.Data.get());
        if (drag->possibleActions() & Qt::CopyAction) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
    } else {
        item.Event.reset(input->clone());
    }
    item.ToFocus = IsKey(input->type()) && receiver == QApplication::focusWidget();
    Line.push_back(std::move(item));
    ++Inputs;
    return true;
}

void THeldInput::Hold(QObject* context, std::function<void()> then) {
    TItem item;
    item.Receiver = context;
    item.Then = std::move(then);
    Line.push_back(std::move(item));
}

void THeldInput::Resume() {
    Schedule();
}

void THeldInput::Schedule(int delayMs) {
    if (Scheduled || Line.empty())
        return;
    Scheduled = true;
    QTimer::singleShot(delayMs, this, [this] {
        Scheduled = false;
        Step();
    });
}

void THeldInput::Step() {
    if (Line.empty() || (Paused && Paused()))
        return; // Resume hands on the rest
    TItem& front = Line.front();
    if (front.Event && IsKey(front.Event->type())) {
        bool later = false;
        KeyTarget(front, later);
        if (later) {
            ++front.Tries;
            Schedule(10);
            return;
        }
    }
    TItem item = std::move(Line.front());
    Line.pop_front();
    if (item.Event)
        --Inputs;
    Schedule(); // the next one in turn, also inside a box this one opens
    Deliver(item);
}

void THeldInput::Deliver(TItem& item) {
    if (!item.Receiver)
        return;
    if (!item.Event) {
        item.Then();
        return;
    }
    QObject* to = item.Receiver;
    if (IsKey(item.Event->type())) {
        bool later = false;
        to = KeyTarget(item, later);
    }
    if (!to)
        return;
    ++ReplayDepth;
    QCoreApplication::sendEvent(to, item.Event.get());
    --ReplayDepth;
}

// A key goes to a menu that opened, to the box that opened (once it has the keyboard, or the
// widget it will give it to), else where the keyboard is when it was typed there.
QObject* THeldInput::KeyTarget(TItem& item, bool& later) const {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    auto* widget = qobject_cast<QWidget*>(item.Receiver.data());
    QWidget* focus = QApplication::focusWidget();
    if (QWidget* box = QApplication::activeModalWidget(); box && !Within(widget, box)) {
        if (Within(focus, box))
            return focus;
        later = item.Tries < ActivationTries;
        return FirstFocus(box);
    }
    if (item.ToFocus && focus)
        return focus;
    return item.Receiver;
}
