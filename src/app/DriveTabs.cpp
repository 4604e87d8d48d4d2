#include "app/DriveTabs.h"

TDriveTabs::TDriveTabs(QWidget* parent) : QTabBar(parent) {
    // Reached by Tab like the list and the grid; the current tab shows the focus.
    setFocusPolicy(Qt::TabFocus);
}

void TDriveTabs::SetTabSize(QSize size) {
    if (size == TabSize)
        return;
    TabSize = size;
    // Lays the tabs out again at the new size.
    setIconSize(iconSize());
}

QSize TDriveTabs::tabSizeHint(int) const {
    return TabSize;
}

QSize TDriveTabs::minimumTabSizeHint(int) const {
    return TabSize;
}
