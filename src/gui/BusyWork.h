#pragma once
#include <functional>

class QEvent;
class QObject;
class QWidget;
class TTaskContext;

// Long work off the GUI thread. RunBusy runs work on a worker and keeps the GUI thread's event
// loop going until it is done, so that the windows paint and the window system's questions are
// answered, with the wait cursor shown. User input arriving meanwhile (keys, mouse, wheel, drag and
// drop) is held back and handled after the work, in the order it came, so that no handler runs in
// the middle of it; a held key goes where the keyboard is at its turn (a box a held command
// opened). What the work reports goes to progress, called on the GUI thread every ProgressMs.
// Returns once the work is done, and throws what it threw.
// The work gets its task's context: its steps are the count progress is called with.
void RunBusy(const std::function<void(TTaskContext&)>& work,
             const std::function<void(int count)>& progress);
void RunBusy(const std::function<void()>& work);

// The same for work the window can leave (a listing): input that leaves it (SetLeavingInput),
// a close, or a command that leaves (LeaveBusy) ends the wait at once, the work cancelled and its
// outcome never taken, and it returns false; the input is then handled as if the work had been
// done. The work may outlive the call: it must hold what it uses by value or in its owner.
bool RunLeavable(const std::function<void(TTaskContext&)>& work,
                 const std::function<void(int count)>& progress);

// The same as RunBusy, with window (a progress window) taking input meanwhile: its cancel button
// calls CancelBusy. The work is waited for all the same.
void RunAnswering(QWidget* window, const std::function<void(TTaskContext&)>& work,
                  const std::function<void(int count)>& progress);

// Asks the innermost wait's work to stop (TTaskContext::Cancelled); false when there is none.
bool CancelBusy();

// Leaves the innermost wait for leavable work; false when there is none.
bool LeaveBusy();

// Which input, while leavable work runs, leaves it (a choice of another folder or drive).
void SetLeavingInput(std::function<bool(QObject* receiver, QEvent* input)> leaves);

constexpr int ProgressMs = 30;

// True while RunBusy waits for work. Handlers ask TBusyGate or WhenListFree instead.
bool IsBusy();

// What is not user input but must not run inside the work (an activation, a close, the idle
// loader) waits here: then runs on the GUI thread once the work is done and the handler that
// started it has returned, in turn with the held input; unless context is gone by then. When
// nothing is busy, at the next turn of the loop; never inside work that starts before its turn.
void AfterBusy(QObject* context, std::function<void()> then);
