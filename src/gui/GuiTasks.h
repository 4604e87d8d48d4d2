#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "platform/Task.h"

// The pool the window's work runs on: the one the program's start installs (tests install their
// own), else one made at the first use and shut down at the program's end.
TTaskPool& TaskPool();
void SetTaskPool(TTaskPool* pool);

// One task at a time whose outcome is taken on the GUI thread: a new start cancels the one before
// (superseded), and the continuation of a cancelled or superseded task never runs, nor any once
// this object is gone.
class TGuiTask : public QObject {
public:
    explicit TGuiTask(QObject* parent = nullptr);
    ~TGuiTask() override;

    // then runs on the GUI thread once work has ended, unless cancelled or superseded meanwhile;
    // it gets the handle, whose Finish rethrows what the work threw.
    void Start(std::string name, TTaskPool::TWork work, std::function<void(TTaskHandle&)> then);
    void Cancel();
    bool Running() const { return Current.Valid() && !Current.Done(); }
    int Progress() const { return Current.Progress(); }

private:
    struct TMailbox;
    std::shared_ptr<TMailbox> Mailbox;
    TTaskHandle Current;
    long Serial = 0;
};
