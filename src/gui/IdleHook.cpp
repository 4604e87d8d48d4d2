#include "gui/IdleHook.h"

#include <QCoreApplication>

// A zero timer fires once the window system's queue has been worked off, and input is handled
// between two firings, which is what an idle event is.
TIdleHook::TIdleHook(QObject* parent) : QObject(parent) {
    Timer.setSingleShot(true);
    Timer.setInterval(0);
    connect(&Timer, &QTimer::timeout, this, &TIdleHook::Fire);
}

void TIdleHook::Set(THandler handler) {
    Handler = std::move(handler);
    WaitForMessage(false);
    Timer.start();
}

void TIdleHook::Clear() {
    Handler = nullptr;
    Timer.stop();
    WaitForMessage(false);
}

void TIdleHook::Fire() {
    if (!Handler)
        return;
    // Work off the GUI thread keeps the loop running, but the program is not idle: the handler
    // waits for the work's end.
    if (!AfterWork.Pass())
        return;
    bool done = true;
    ++CallCount;
    THandler handler = Handler; // the handler may replace or clear the slot
    handler(done);
    if (!Handler)
        return;
    if (!done)
        Timer.start();
    else
        WaitForMessage(true);
}

void TIdleHook::WaitForMessage(bool wait) {
    if (wait == Waiting)
        return;
    Waiting = wait;
    if (wait)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TIdleHook::eventFilter(QObject*, QEvent*) {
    if (Waiting && Handler) {
        WaitForMessage(false);
        Timer.start();
    }
    return false;
}
