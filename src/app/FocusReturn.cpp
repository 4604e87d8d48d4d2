/*
 * Remembers the active window and focus widget when built, and restores those still visible when
 * destroyed.
 */
#include "app/FocusReturn.h"

#include <QApplication>

TFocusReturn::TFocusReturn()
    : Window(QApplication::activeWindow()), Focus(QApplication::focusWidget()) {}

TFocusReturn::~TFocusReturn() {
    if (Window && Window->isVisible())
        Window->activateWindow();
    if (Focus && Focus->isVisible())
        Focus->setFocus(Qt::ActiveWindowFocusReason);
}
