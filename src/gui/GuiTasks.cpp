#include "gui/GuiTasks.h"

#include <QCoreApplication>
#include <mutex>
#include <utility>

namespace {

TTaskPool* Installed = nullptr;

} // namespace

TTaskPool& TaskPool() {
    if (Installed)
        return *Installed;
    static TTaskPool pool; // shut down when the program ends
    return pool;
}

void SetTaskPool(TTaskPool* pool) {
    Installed = pool;
}

// Where a worker leaves word that its task has ended; the object it posts to says goodbye here
// first, so that no post reaches an object being destroyed.
struct TGuiTask::TMailbox {
    std::mutex Lock;
    TGuiTask* Owner = nullptr;
};

TGuiTask::TGuiTask(QObject* parent) : QObject(parent), Mailbox(std::make_shared<TMailbox>()) {
    Mailbox->Owner = this;
}

TGuiTask::~TGuiTask() {
    Current.Cancel();
    std::lock_guard<std::mutex> hold(Mailbox->Lock);
    Mailbox->Owner = nullptr;
}

void TGuiTask::Start(std::string name, TTaskPool::TWork work,
                     std::function<void(TTaskHandle&)> then) {
    Current.Cancel();
    const long serial = ++Serial;
    auto deliver = [this, serial, then = std::move(then)]() mutable {
        if (serial != Serial || Current.Cancelled())
            return;
        TTaskHandle task = std::exchange(Current, {});
        then(task);
    };
    Current = TaskPool().Start(std::move(name), std::move(work),
                               [mailbox = Mailbox, deliver = std::move(deliver)]() mutable {
                                   std::lock_guard<std::mutex> hold(mailbox->Lock);
                                   if (mailbox->Owner)
                                       QMetaObject::invokeMethod(mailbox->Owner, std::move(deliver),
                                                                 Qt::QueuedConnection);
                               });
}

void TGuiTask::Cancel() {
    Current.Cancel();
    Current = {};
    ++Serial;
}
