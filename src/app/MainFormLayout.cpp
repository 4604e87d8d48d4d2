/*
 * Lays out the main window around three vertical borders and lets the mouse drag them. Borders[1]
 * is the grid's left edge, Borders[2] and Borders[3] are the ends of its first two columns, all in
 * panel coordinates, and FormResize derives the widths from them. eventFilter turns mouse events
 * into down, move and up calls: a hovering move picks DragBorder, a press arms DragState, later
 * moves slide SplitBar alone, and the release writes the new place into Borders and calls
 * FormResize.
 */
#include <QMouseEvent>
#include <QTabBar>
#include <algorithm>

#include "app/ClampedInt.h"
#include "app/Dialogs.h"
#include "app/DirListBox.h"
#include "app/DriveTabs.h"
#include "app/FileGrid.h"
#include "app/FontChoice.h"
#include "app/MainForm.h"

void TMainForm::FormResize() {
    if (FormState >= 2)
        return;
    int clientWidth = std::max(160, BasePanel->width());
    int clientHeight = std::max(160, BasePanel->height());
    int w = clientWidth, h = clientHeight; // the panel fills the client area
    // Borders from the settings may lie anywhere in the range of int: wide sums.
    const int leftWidth = std::max(0, SubClamped(Borders[1], 2));
    DrvTabs->resize(leftWidth, DrvTabs->height());
    DirList->setGeometry(DirList->x(), DirList->y(), leftWidth, std::max(0, h - DirList->y()));
    int gridLeft = Borders[1];
    // With a panel 421 wide and borders at 120, 210 and 330 the grid gets 300 and its columns 90,
    // 120 and the remaining 90. The last column never goes below 40, even when the others leave
    // less.
    const int64_t gridWidth = int64_t{w} - gridLeft - 1;
    FileGrid->setGeometry(WidgetPosition(gridLeft), FileGrid->y(),
                          std::max(0, ClampToInt(gridWidth)), std::max(0, h - FileGrid->y()));
    int nameWidth = SubClamped(Borders[2], Borders[1]);
    int infoWidth = SubClamped(Borders[3], Borders[2]);
    FileGrid->SetColWidth(0, nameWidth);
    FileGrid->SetColWidth(1, infoWidth);
    FileGrid->SetColWidth(2, std::max(40, ClampToInt(gridWidth - nameWidth - infoWidth)));
    SplitBar->resize(SplitBar->width(), std::max(0, h - SplitBar->y()));
    ScheduleMemos();
}

// A point at (10, 5) in a list placed at (0, 28) becomes (10, 33). Points of other controls are
// taken to be in panel coordinates already.
QPoint TMainForm::ToPanelPoint(QWidget* control, QPoint p) const {
    if (control == DrvTabs || control == DirList || control == FileGrid || control == SplitBar)
        return {AddClamped(control->x(), p.x()), AddClamped(control->y(), p.y())};
    return p;
}

void TMainForm::HitBorder(QPoint p) {
    DragBorder = 0;
    for (int i = 1; i <= 3; ++i) {
        const int64_t border = Borders[i];
        // Five pixels catch a border: one at 120 answers to 118 through 122. Where two borders lie
        // close together the lower index wins.
        if (border - 2 <= p.x() && p.x() < border + 3) {
            DragBorder = i;
            return;
        }
    }
}

void TMainForm::BasePanelMouseDown(QWidget* control, Qt::MouseButton button, int x, int y) {
    // DragBorder comes from the last hovering move, so a press takes hold of the border whose
    // cursor was being shown.
    if (DragBorder == 0 || button != Qt::LeftButton)
        return;
    DownPoint = ToPanelPoint(control, {x, y});
    SplitBar->move(WidgetPosition(Borders[DragBorder]), SplitBar->y());
    SplitBar->resize(SplitBar->width(), std::max(0, BasePanel->height() - SplitBar->y()));
    SplitBar->raise();
    SplitBar->show();
    DragState = 1;
}

void TMainForm::BasePanelMouseMove(QWidget* control, int x, int y) {
    QPoint p = ToPanelPoint(control, {x, y});
    if (DragState >= 3) {
        DragSplitBar(SubClamped(p.x(), DownPoint.x()));
    } else if (DragState == 1 || DragState == 2) {
        // The first two moves after a press are only counted, and the bar follows from the third
        // on. A release before the second move therefore counts as a click and leaves the borders
        // alone.
        ++DragState;
    } else {
        HitBorder(p);
        Qt::CursorShape shape = DragBorder > 0 ? Qt::SplitHCursor : Qt::ArrowCursor;
        if (control)
            control->setCursor(shape);
    }
}

void TMainForm::DragSplitBar(int dx) {
    int k = DragBorder;
    const int64_t x = int64_t{Borders[k]} + dx;
    // The first border stops at 80, the others 40 right of their neighbour: with borders at 120
    // and 210 the second can't go below 160. A move outside the limits leaves the bar at its last
    // allowed place.
    const int64_t lower = k == 1 ? 80 : int64_t{Borders[k - 1]} + 40;
    if (lower <= x && x < BasePanel->width())
        SplitBar->move(static_cast<int>(x), SplitBar->y());
}

void TMainForm::BasePanelMouseUp(QWidget*, Qt::MouseButton button) {
    if (DragState <= 2) {
        DragState = 0;
        SplitBar->hide();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    DragState = 0;
    SplitBar->hide();
    int k = DragBorder;
    // Taken before the loop changes Borders[k]. Borders to the right shift along, keeping their
    // columns' widths: moving 120 to 150 turns 120, 210, 330 into 150, 240, 360.
    const int64_t d = int64_t{SplitBar->x()} - Borders[k];
    for (int i = k; i <= 3; ++i)
        Borders[i] = ClampToInt(Borders[i] + d);
    FormResize();
}

void TMainForm::ApplyFontMetrics() {
    int h = DirList->ItemHeight();
    int tabHeight = h + 2;
    // Integer division: an item height of 12 gives tabs 14 high and (56 - 4) / 3 = 17 wide.
    int tabWidth = (4 * tabHeight - 4) / 3;
    QFontInfo info(font());
    FileGrid->SetDefaultRowHeight(info.pixelSize() + 2);
    static_cast<TDriveTabs*>(DrvTabs)->SetTabSize({tabWidth, tabHeight});
    DrvTabs->setGeometry(DrvTabs->x(), DrvTabs->y(), DrvTabs->width(), tabHeight + 7);
    // Read after the tab bar has its new height, so that the directory list begins right below it.
    int top = DrvTabs->y() + DrvTabs->height();
    DirList->setGeometry(DirList->x(), top, DirList->width(),
                         std::max(0, BasePanel->height() - top));
    ScheduleMemos();
}

void TMainForm::MMCFontClick() {
    QFont f = ShownFont(font());
    if (!Dialogs().ChooseFont(f))
        return;
    setFont(KeptFont(font(), f));
    ApplyFontMetrics();
}

// Mouse events of the panel and its children reach the border-drag handlers, in the coordinates of
// the control they happened on.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // An event a child leaves unhandled travels on to its parent: count it once.
    static QEvent::Type lastType = QEvent::None;
    static quint64 lastStamp = 0;
    static QPointF lastGlobal;
    if (type == lastType && mouse->timestamp() == lastStamp &&
        mouse->globalPosition() == lastGlobal)
        return DragState >= 1;
    lastType = type;
    lastStamp = mouse->timestamp();
    lastGlobal = mouse->globalPosition();
    QWidget* control = widget;
    QPoint p = mouse->position().toPoint();
    // The scrolling controls get their mouse events on the viewport, so the point is mapped to the
    // control itself, which ToPanelPoint knows.
    if (widget == DirList->viewport() || widget == FileGrid->viewport()) {
        control = widget->parentWidget();
        p = widget->mapTo(control, p);
    }
    // The window's own coordinates include the menu bar: with the panel at y 22, a point at y 100
    // becomes 78.
    if (control == this) {
        p = mapTo(this, p) - BasePanel->pos();
        control = BasePanel;
    }
    // Noted before the handlers run, because a release sets DragState back to 0 and must still be
    // kept from the control, which never saw the press.
    bool dragging = DragState >= 1;
    Guard([&] {
        if (type == QEvent::MouseButtonPress)
            BasePanelMouseDown(control, mouse->button(), p.x(), p.y());
        else if (type == QEvent::MouseMove)
            BasePanelMouseMove(control, p.x(), p.y());
        else
            BasePanelMouseUp(control, mouse->button());
    });
    // While a border is pressed or dragged the control under the pointer gets nothing.
    return dragging || DragState >= 1;
}
