#include "gui/BusyWork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <vector>

#include "gui/GuiTasks.h"
#include "gui/HeldInput.h"
#include "gui/WaitCursor.h"

namespace {

// Every input reaches the objects through this filter while work runs: what must not run in the
// middle of it is held in one line and handed on after it (THeldInput).
class TBusyState : public QObject {
public:
    // One wait for work, as its loop runs.
    struct TRun {
        QEventLoop* Loop = nullptr;
        TTaskHandle Task;
        bool Leavable = false;
        bool Left = false;
        QPointer<QWidget> Answering; // a window that takes input meanwhile (a progress window)
    };

    TBusyState() {
        Held.Paused = [this] { return Depth > 0; };
    }

    int Depth = 0;
    THeldInput Held;
    TRun* Current = nullptr; // the innermost wait
    std::function<bool(QObject*, QEvent*)> Leaves;

    // The innermost wait stops at once, its work cancelled and its result never taken.
    bool LeaveCurrent() {
        if (!Current || !Current->Leavable)
            return false;
        if (!Current->Left) {
            Current->Left = true;
            Current->Task.Cancel();
            Current->Loop->quit();
        }
        return true;
    }

    void Enter() {
        ++Depth;
        Filter(true);
    }

    void Leave() {
        if (--Depth == 0)
            Held.Resume();
    }

    // In the line even when nothing is busy: it never runs inside work that starts meanwhile.
    void After(QObject* context, std::function<void()> then) {
        Held.Hold(context, std::move(then));
        if (Depth == 0)
            Held.Resume();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (Depth == 0 && Held.Empty()) {
            Filter(false);
            return false;
        }
        if (!THeldInput::IsUserInput(event->type()))
            return false;
        // Input while a box that replayed input opened is up is the box's own.
        if (Depth == 0 && Held.Replaying())
            return false;
        // Input while held input is handed on waits behind it.
        if (Depth == 0)
            return Held.HoldsInput() && Held.Hold(watched, event);
        const bool leavable = Current && Current->Leavable;
        QObject* to = Addressee(watched, event);
        // The menus open while the window waits: what their commands do waits in turn.
        if (leavable && InMenu(to))
            return false;
        if (Current && Current->Answering && Within(to, Current->Answering))
            return false;
        Held.Hold(watched, event);
        if (leavable && Leaves && Leaves(to, event))
            LeaveCurrent();
        return true;
    }

private:
    // The window system hands input to a window, which passes it on to a widget: what is let
    // through or leaves the wait is told by that widget (under the pointer, or the keyboard's).
    static QObject* Addressee(QObject* watched, QEvent* event) {
        if (!qobject_cast<QWindow*>(watched))
            return watched;
        if (event->isSinglePointEvent()) {
            const auto* pointer = static_cast<QSinglePointEvent*>(event);
            if (QWidget* under = QApplication::widgetAt(pointer->globalPosition().toPoint()))
                return under;
        }
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        if (QWidget* focus = QApplication::focusWidget())
            return focus;
        return watched;
    }

    void Filter(bool on) {
        if (on == Filtering)
            return;
        Filtering = on;
        if (on)
            QCoreApplication::instance()->installEventFilter(this);
        else
            QCoreApplication::instance()->removeEventFilter(this);
    }

    static bool Within(QObject* watched, QObject* window) {
        for (QObject* o = watched; o; o = o->parent())
            if (o == window)
                return true;
        return false;
    }

    static bool InMenu(QObject* watched) {
        for (QObject* o = watched; o; o = o->parent())
            if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o))
                return true;
        return false;
    }

    bool Filtering = false;
};

TBusyState& State() {
    static TBusyState* state = new TBusyState; // lives as long as the program
    return *state;
}

} // namespace

namespace {

// Waits for work on the pool while the loop runs; false when the wait was left.
bool WaitForWork(const std::function<void(TTaskContext&)>& work,
                 const std::function<void(int count)>& progress, bool leavable,
                 QWidget* answering = nullptr) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        TTaskContext here;
        work(here); // no window to keep answering
        return true;
    }
    TWaitCursor wait;
    TBusyState& state = State();
    state.Enter();
    QEventLoop loop;
    QTimer ticker;
    TBusyState::TRun run;
    run.Loop = &loop;
    run.Leavable = leavable;
    run.Answering = answering;
    TBusyState::TRun* outer = std::exchange(state.Current, &run);
    if (progress) {
        QObject::connect(&ticker, &QTimer::timeout, &loop,
                         [&progress, &run] { progress(run.Task.Progress()); });
        ticker.start(ProgressMs);
    }
    // The work of a wait that can be left may outlive it: what it holds it holds by value.
    std::function<void(TTaskContext&)> owned = work;
    auto done = std::make_shared<std::atomic<bool>>(false);
    run.Task = TaskPool().Start("busy", std::move(owned), [&loop, done] {
        if (!done->exchange(true))
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // All input comes in, to be held or let through by the filter: the window system's own queue
    // would hand it to the window it was typed in, past a box a held command opens.
    if (!run.Task.Done() && !run.Left)
        loop.exec();
    ticker.stop();
    state.Current = outer;
    const bool left = run.Left;
    // The loop also ends when the application quits: the work is waited for all the same.
    try {
        if (left) {
            // The worker may be about to wake this loop: it must find it gone.
            if (done->exchange(true)) {
                try {
                    run.Task.Finish(); // too late: it is posting; its outcome is dropped
                } catch (...) {
                }
            }
        } else {
            run.Task.Finish();
        }
    } catch (const TTaskCancelled&) {
    } catch (...) {
        state.Leave();
        throw;
    }
    state.Leave();
    return !left;
}

} // namespace

void RunBusy(const std::function<void(TTaskContext&)>& work,
             const std::function<void(int count)>& progress) {
    WaitForWork(work, progress, false);
}

void RunBusy(const std::function<void()>& work) {
    RunBusy([&work](TTaskContext&) { work(); }, {});
}

bool RunLeavable(const std::function<void(TTaskContext&)>& work,
                 const std::function<void(int count)>& progress) {
    return WaitForWork(work, progress, true);
}

void RunAnswering(QWidget* window, const std::function<void(TTaskContext&)>& work,
                  const std::function<void(int count)>& progress) {
    WaitForWork(work, progress, false, window);
}

bool CancelBusy() {
    TBusyState& state = State();
    if (!state.Current)
        return false;
    state.Current->Task.Cancel();
    return true;
}

bool LeaveBusy() {
    return State().LeaveCurrent();
}

void SetLeavingInput(std::function<bool(QObject* receiver, QEvent* input)> leaves) {
    State().Leaves = std::move(leaves);
}

bool IsBusy() {
    return State().Depth > 0;
}

void AfterBusy(QObject* context, std::function<void()> then) {
    State().After(context, std::move(then));
}
