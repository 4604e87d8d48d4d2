/*
 * Places the window's controls around three vertical borders and lets the user drag these with the
 * mouse. An event filter turns mouse events into panel coordinates and feeds them to a drag state
 * that runs from Idle through Pressed and Moved to Dragging. A move while idle notes the border
 * under the pointer, a press starts from that choice, and a release after a real drag shifts the
 * borders and calls FormResize, which derives the widths from them. Border values may be any int,
 * so the sums are clamped or done in 64 bits.
 */
#include "app/FormLayout.h"

#include <QFrame>
#include <QMouseEvent>
#include <algorithm>
#include <initializer_list>

#include "gui/Dialogs.h"
#include "gui/DirListBox.h"
#include "gui/DriveTabs.h"
#include "gui/FileGrid.h"
#include "gui/FontChoice.h"
#include "gui/Guard.h"
#include "gui/WidgetPosition.h"
#include "memo/MemoScheduler.h"
#include "settings/ClampedInt.h"
#include "settings/Settings.h"

TFormLayout::TFormLayout(TLayoutControls controls, const TFormState& state, TDialogs& dialogs,
                         TMemoScheduler& memos, TSettings& settings)
    : C(controls), State(state), Dialogs(dialogs), Memos(memos), Settings(settings) {
    for (QWidget* w : {C.Window, static_cast<QWidget*>(C.BasePanel),
                       static_cast<QWidget*>(C.DrvTabs), static_cast<QWidget*>(C.DirList),
                       C.DirList->viewport(), static_cast<QWidget*>(C.FileGrid),
                       C.FileGrid->viewport(), static_cast<QWidget*>(C.SplitBar)}) {
        // Moves must arrive with no button down too, since they choose the border that a later
        // press takes. The viewports are listed as well because the views get their mouse events
        // there.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

int TFormLayout::Border(TBorder border) const {
    return border == TBorder::None ? 0 : Borders[static_cast<int>(border) - 1];
}

int& TFormLayout::BorderRef(TBorder border) {
    // Borders 1 to 3 are stored at 0 to 2. Unlike Border, this has no answer for None, which would
    // index -1.
    return Borders[static_cast<int>(border) - 1];
}

void TFormLayout::SetBorders(int gridLeft, int nameEnd, int infoEnd) {
    // Only stores the values; the controls move at the next FormResize.
    Borders = {gridLeft, nameEnd, infoEnd};
}

void TFormLayout::FormResize() {
    if (State == TFormState::Closing)
        return;
    int clientWidth = std::max(160, C.BasePanel->width());
    int clientHeight = std::max(160, C.BasePanel->height());
    int w = clientWidth, h = clientHeight; // the panel fills the client area
    // Borders from the settings may lie anywhere in the range of int: wide sums.
    const int gridLeft = Border(TBorder::GridLeft);
    const int leftWidth = std::max(0, SubClamped(gridLeft, 2));
    C.DrvTabs->resize(leftWidth, C.DrvTabs->height());
    C.DirList->setGeometry(C.DirList->x(), C.DirList->y(), leftWidth,
                           std::max(0, h - C.DirList->y()));
    const int64_t gridWidth = int64_t{w} - gridLeft - 1;
    C.FileGrid->setGeometry(WidgetPosition(gridLeft), C.FileGrid->y(),
                            std::max(0, ClampToInt(gridWidth)), std::max(0, h - C.FileGrid->y()));
    // With a panel 600 wide and borders at 200, 350 and 430, the grid is 399 wide and its columns
    // 150, 80 and the remaining 169.
    int nameWidth = SubClamped(Border(TBorder::NameEnd), gridLeft);
    int infoWidth = SubClamped(Border(TBorder::InfoEnd), Border(TBorder::NameEnd));
    C.FileGrid->SetColWidth(0, nameWidth);
    C.FileGrid->SetColWidth(1, infoWidth);
    // The memo column keeps at least 40 even when the others leave less, so it may reach past the
    // grid's edge.
    C.FileGrid->SetColWidth(2, std::max(40, ClampToInt(gridWidth - nameWidth - infoWidth)));
    C.SplitBar->resize(C.SplitBar->width(), std::max(0, h - C.SplitBar->y()));
    Memos.ScheduleMemos();
}

QPoint TFormLayout::ToPanelPoint(QWidget* control, QPoint p) const {
    // Positions in a child are shifted by the child's place in the panel; those of the panel
    // itself pass through.
    if (control == C.DrvTabs || control == C.DirList || control == C.FileGrid ||
        control == C.SplitBar)
        return {AddClamped(control->x(), p.x()), AddClamped(control->y(), p.y())};
    return p;
}

void TFormLayout::HitBorder(QPoint p) {
    Dragged = TBorder::None;
    for (TBorder b : {TBorder::GridLeft, TBorder::NameEnd, TBorder::InfoEnd}) {
        const int64_t border = Border(b);
        // A border at 200 is caught from 198 to 202. Where two borders lie close together the
        // leftmost in order wins.
        if (border - 2 <= p.x() && p.x() < border + 3) {
            Dragged = b;
            return;
        }
    }
}

void TFormLayout::BasePanelMouseDown(QWidget* control, Qt::MouseButton button, int x, int y) {
    // Dragged comes from the last idle move, so a press away from any border does nothing.
    if (Dragged == TBorder::None || button != Qt::LeftButton)
        return;
    DownPoint = ToPanelPoint(control, {x, y});
    C.SplitBar->move(WidgetPosition(Border(Dragged)), C.SplitBar->y());
    C.SplitBar->resize(C.SplitBar->width(), std::max(0, C.BasePanel->height() - C.SplitBar->y()));
    C.SplitBar->raise();
    C.SplitBar->show();
    Drag = TDragState::Pressed;
}

void TFormLayout::BasePanelMouseMove(QWidget* control, int x, int y) {
    QPoint p = ToPanelPoint(control, {x, y});
    switch (Drag) {
    case TDragState::Dragging:
        // Measured from the press point, not the last move, so the pointer keeps its offset:
        // border 200, pressed at 201, now at 231 puts the bar at 230.
        DragSplitBar(SubClamped(p.x(), DownPoint.x()));
        break;
    // The first two moves after the press only count.
    case TDragState::Pressed:
        // A release in this state or the next leaves the borders alone, so a click with up to two
        // small moves changes nothing.
        Drag = TDragState::Moved;
        break;
    case TDragState::Moved:
        Drag = TDragState::Dragging;
        break;
    case TDragState::Idle: {
        HitBorder(p);
        Qt::CursorShape shape = Dragged != TBorder::None ? Qt::SplitHCursor : Qt::ArrowCursor;
        if (control)
            control->setCursor(shape);
        break;
    }
    }
}

void TFormLayout::DragSplitBar(int dx) {
    const int64_t x = int64_t{Border(Dragged)} + dx;
    // The grid's left border stops at 80, the others 40 right of the border before them: with that
    // one at 200, at 240. Borders to the right set no limit, as they shift along on release.
    // Outside the limits the bar stays at its last valid place.
    const int64_t lower =
        Dragged == TBorder::GridLeft
            ? 80
            : int64_t{Border(static_cast<TBorder>(static_cast<int>(Dragged) - 1))} + 40;
    if (lower <= x && x < C.BasePanel->width())
        C.SplitBar->move(static_cast<int>(x), C.SplitBar->y());
}

void TFormLayout::BasePanelMouseUp(QWidget*, Qt::MouseButton button) {
    if (Drag != TDragState::Dragging) {
        Drag = TDragState::Idle;
        C.SplitBar->hide();
        return;
    }
    // Releasing another button during a drag doesn't end it.
    if (button != Qt::LeftButton)
        return;
    Drag = TDragState::Idle;
    C.SplitBar->hide();
    // The columns right of the dragged border keep their widths.
    const int64_t d = int64_t{C.SplitBar->x()} - Border(Dragged);
    for (int i = static_cast<int>(Dragged); i <= 3; ++i) {
        int& border = BorderRef(static_cast<TBorder>(i));
        border = ClampToInt(border + d);
    }
    FormResize();
}

void TFormLayout::ApplyFontMetrics() {
    int h = C.DirList->ItemHeight();
    int tabHeight = h + 2;
    // An item height of 16 gives tabs 18 high and 22 wide, as 68 / 3 is rounded down.
    int tabWidth = (4 * tabHeight - 4) / 3;
    QFontInfo info(C.Window->font());
    C.FileGrid->SetDefaultRowHeight(info.pixelSize() + 2);
    C.DrvTabs->SetTabSize({tabWidth, tabHeight});
    C.DrvTabs->setGeometry(C.DrvTabs->x(), C.DrvTabs->y(), C.DrvTabs->width(), tabHeight + 7);
    // The directory list starts where the tabs end, so the tabs must have their new height first.
    int top = C.DrvTabs->y() + C.DrvTabs->height();
    C.DirList->setGeometry(C.DirList->x(), top, C.DirList->width(),
                           std::max(0, C.BasePanel->height() - top));
    Memos.ScheduleMemos();
}

void TFormLayout::MMCFontClick() {
    QFont f = ShownFont(C.Window->font());
    if (!Dialogs.ChooseFont(f))
        return;
    const QFont kept = KeptFont(C.Window->font(), f);
    Settings.SetFont(FontSetting(kept));
    // What the settings don't keep of the font chosen (a pixel size, a weight) the window still
    // shows.
    C.Window->setFont(kept);
    ApplyFontMetrics();
}

bool TFormLayout::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // An event a child leaves unhandled travels on to its parent: count it once.
    if (type == LastType && mouse->timestamp() == LastStamp &&
        mouse->globalPosition() == LastGlobal)
        return Drag != TDragState::Idle;
    LastType = type;
    LastStamp = mouse->timestamp();
    LastGlobal = mouse->globalPosition();
    QWidget* control = widget;
    QPoint p = mouse->position().toPoint();
    // From here on the view stands for its viewport, with the point moved by the viewport's offset
    // inside it.
    if (widget == C.DirList->viewport() || widget == C.FileGrid->viewport()) {
        control = widget->parentWidget();
        p = widget->mapTo(control, p);
    }
    if (control == C.Window) {
        // The window's own events are treated as the panel's: with the panel at (0, 25), the point
        // (10, 40) becomes (10, 15).
        p = C.Window->mapTo(C.Window, p) - C.BasePanel->pos();
        control = C.BasePanel;
    }
    // Noted before the handlers run: the release that ends a drag sets Drag to Idle, yet must be
    // kept from the control as well.
    bool dragging = Drag != TDragState::Idle;
    Guarded(Dialogs, [&] {
        if (type == QEvent::MouseButtonPress)
            BasePanelMouseDown(control, mouse->button(), p.x(), p.y());
        else if (type == QEvent::MouseMove)
            BasePanelMouseMove(control, p.x(), p.y());
        else
            BasePanelMouseUp(control, mouse->button());
    });
    // While a border is pressed or dragged the control under the pointer gets nothing.
    return dragging || Drag != TDragState::Idle;
}
