#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

#include "gui/BusyGate.h"

// The application's idle event: one handler slot, called whenever the event queue has run empty.
// The done flag comes in true; a handler that sets it false is called again as soon as the queue is
// empty again, without waiting for a new message; one that leaves it true waits for the next
// message. Once the slot is cleared nothing runs, so an idle program uses no time. While work runs
// off the GUI thread (TBusyGate) the program is not idle: the handler is called after it.
class TIdleHook : public QObject {
public:
    using THandler = std::function<void(bool& done)>;

    explicit TIdleHook(QObject* parent = nullptr);

    void Set(THandler handler);
    void Clear();
    bool IsSet() const { return static_cast<bool>(Handler); }
    // Counts the handler calls (tests use it to see that an idle program is left alone).
    long Calls() const { return CallCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fire();
    void WaitForMessage(bool wait);

    THandler Handler;
    QTimer Timer;
    bool Waiting = false;
    TBusyGate AfterWork{this, [this] {
                            if (Handler)
                                Timer.start();
                        }};
    long CallCount = 0;
};
