#pragma once
#include <QPointer>
#include <functional>

class QObject;

// The one place that asks whether the list is free: while work that the list depends on runs
// (RunBusy and its kind), what needs the list waits for its end, in turn with the held input,
// and runs only if its context is still there. A gate stands for one such call (the close, the
// activation's refresh, the idle loader): asked again while it waits, it runs once.
class TBusyGate {
public:
    TBusyGate(QObject* context, std::function<void()> run);

    // Runs the call now when the list is free, else once the work is done.
    void Call();
    // True when the list is free now; else the call is arranged for the work's end.
    bool Pass();
    bool Waiting() const { return IsWaiting; }

private:
    QPointer<QObject> Context;
    std::function<void()> Run;
    bool IsWaiting = false;
};

// A call of its own each time (a menu command): now when the list is free, else after the work.
void WhenListFree(QObject* context, std::function<void()> then);
