#include "gui/BusyWork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>
#include <vector>

#include "gui/GuiTasks.h"
#include "gui/WaitCursor.h"

namespace {

bool IsUserInput(QEvent::Type type) {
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
        return true;
    default:
        return false;
    }
}

// The window system's input waits in its own queue while the loop runs without user input; this
// holds back what reaches the objects another way (posted or sent by the program or a test), and
// what waits for the end of the work, in one line.
class TBusyState : public QObject {
public:
    struct THeld {
        QPointer<QObject> Receiver;
        std::unique_ptr<QEvent> Event; // or, when empty, Then
        std::function<void()> Then;
    };

    // One wait for work, as its loop runs.
    struct TRun {
        QEventLoop* Loop = nullptr;
        TTaskHandle Task;
        bool Leavable = false;
        bool Left = false;
        QPointer<QWidget> Answering; // a window that takes input meanwhile (a progress window)
    };

    int Depth = 0;
    std::vector<THeld> Held;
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
        if (Depth++ == 0)
            QCoreApplication::instance()->installEventFilter(this);
    }

    void Leave() {
        if (--Depth > 0)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        for (THeld& held : std::exchange(Held, {})) {
            if (!held.Receiver)
                continue;
            if (held.Event)
                Replay(held.Receiver, std::move(held.Event));
            else
                QMetaObject::invokeMethod(held.Receiver, std::move(held.Then),
                                          Qt::QueuedConnection);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (Depth == 0 || !IsUserInput(event->type()))
            return false;
        const bool leavable = Current && Current->Leavable;
        // The menus open while the window waits: what their commands do waits in turn.
        if (leavable && InMenu(watched))
            return false;
        if (Current && Current->Answering && Within(watched, Current->Answering))
            return false;
        Held.push_back({watched, std::unique_ptr<QEvent>(event->clone()), {}});
        if (leavable && Leaves && Leaves(watched, event))
            LeaveCurrent();
        return true;
    }

private:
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

    // Keys typed ahead while a command waited go to what the command opened, when it opened a
    // box; the rest to where they were sent.
    static void Replay(QObject* receiver, std::unique_ptr<QEvent> event) {
        if (!IsKey(event->type())) {
            QCoreApplication::postEvent(receiver, event.release());
            return;
        }
        QPointer<QObject> to(receiver);
        std::shared_ptr<QEvent> key(std::move(event));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [to, key] {
                QObject* target = to;
                QWidget* modal = QApplication::activeModalWidget();
                auto* widget = qobject_cast<QWidget*>(target);
                if (modal && (!widget || !modal->isAncestorOf(widget)) && widget != modal)
                    target = QApplication::focusWidget() ? QApplication::focusWidget() : modal;
                if (target)
                    QCoreApplication::sendEvent(target, key.get());
            },
            Qt::QueuedConnection);
    }

    static bool IsKey(QEvent::Type type) {
        return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
               type == QEvent::InputMethod;
    }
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
    // The input a wait can be left by is let in; the rest is held.
    if (!run.Task.Done() && !run.Left)
        loop.exec(leavable || answering ? QEventLoop::AllEvents
                                        : QEventLoop::ExcludeUserInputEvents);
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
    TBusyState& state = State();
    if (state.Depth > 0)
        state.Held.push_back({context, nullptr, std::move(then)});
    else
        QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
}
