/*
 * Pushes and pops entries on Qt's stack of override cursors.
 */
#include "gui/WaitCursor.h"

#include <QApplication>

TWaitCursor::TWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor() {
    QApplication::restoreOverrideCursor();
}

// A TWaitCursor still alive afterwards finds the stack empty, and its restore does nothing.
void RestoreDefaultCursor() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
