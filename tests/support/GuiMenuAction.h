#pragma once

#include <QAction>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

// Chooses the window's menu command whose action has the object name name, as the menu does: the
// window's own wiring runs the handler, guarded, and sets the check marks.
inline void TriggerAction(QWidget& form, const char* name) {
    auto* action = form.findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << "no action " << name;
    ASSERT_TRUE(action->isEnabled()) << name << " is disabled";
    action->trigger();
}
