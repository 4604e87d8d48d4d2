#include "gui/DriveTabs.h"

#include <QStyleOptionTab>
#include <QStylePainter>

TDriveTabs::TDriveTabs(QWidget* parent) : QTabBar(parent) {
    // Reached by Tab like the list and the grid.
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

// The style's tab shapes, with the label centred over the whole tab: a style keeps more room
// beside a label than a tab of this size has. The current tab shows the focus.
void TDriveTabs::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    auto paintTab = [&](int index) {
        QStyleOptionTab tab;
        initStyleOption(&tab, index);
        painter.drawControl(QStyle::CE_TabBarTabShape, tab);
        painter.drawItemText(tab.rect, Qt::AlignCenter, tab.palette, isTabEnabled(index), tab.text,
                             QPalette::WindowText);
        if (index == currentIndex() && hasFocus()) {
            painter.setPen(palette().color(QPalette::Highlight));
            painter.drawRect(tab.rect.adjusted(2, 2, -3, -2));
        }
    };
    // The current tab last, over its neighbours' edges.
    for (int i = 0; i < count(); ++i)
        if (i != currentIndex())
            paintTab(i);
    if (currentIndex() >= 0)
        paintTab(currentIndex());
}
