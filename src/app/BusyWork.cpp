#include "app/BusyWork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/GuiTasks.h"
#include "app/WaitCursor.h"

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

    int Depth = 0;
    std::vector<THeld> Held;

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
                QCoreApplication::postEvent(held.Receiver, held.Event.release());
            else
                QMetaObject::invokeMethod(held.Receiver, std::move(held.Then),
                                          Qt::QueuedConnection);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (Depth == 0 || !IsUserInput(event->type()))
            return false;
        Held.push_back({watched, std::unique_ptr<QEvent>(event->clone()), {}});
        return true;
    }
};

TBusyState& State() {
    static TBusyState* state = new TBusyState; // lives as long as the program
    return *state;
}

} // namespace

void RunBusy(const std::function<void(TTaskContext&)>& work,
             const std::function<void(int count)>& progress) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        TTaskContext here;
        work(here); // no window to keep answering
        return;
    }
    TWaitCursor wait;
    TBusyState& state = State();
    state.Enter();
    QEventLoop loop;
    QTimer ticker;
    TTaskHandle task;
    if (progress) {
        QObject::connect(&ticker, &QTimer::timeout, &loop,
                         [&progress, &task] { progress(task.Progress()); });
        ticker.start(ProgressMs);
    }
    task = TaskPool().Start("busy", work, [&loop] {
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!task.Done())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    ticker.stop();
    // The loop also ends when the application quits: the work is waited for all the same.
    try {
        task.Finish();
    } catch (...) {
        state.Leave();
        throw;
    }
    state.Leave();
}

void RunBusy(const std::function<void()>& work) {
    RunBusy([&work](TTaskContext&) { work(); }, {});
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
