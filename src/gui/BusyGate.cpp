/*
 * Runs a call at once when no work is running, otherwise queues it for the end, holding at most
 * one per gate.
 */
#include "gui/BusyGate.h"

#include "gui/BusyWork.h"

TBusyGate::TBusyGate(QObject* context, std::function<void()> run)
    : Context(context), Run(std::move(run)) {}

void TBusyGate::Call() {
    if (Pass())
        Run();
}

bool TBusyGate::Pass() {
    if (!IsBusy())
        return true;
    if (!IsWaiting && Context) {
        IsWaiting = true;
        AfterBusy(Context, [this] {
            // Cleared before Call, so Pass can queue again if other work runs by then.
            IsWaiting = false;
            Call();
        });
    }
    return false;
}

void WhenListFree(QObject* context, std::function<void()> then) {
    if (IsBusy())
        AfterBusy(context, std::move(then));
    else
        then();
}
