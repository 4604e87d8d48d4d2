#pragma once
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <array>

#include "app/FormState.h"

class QFrame;
class QWidget;
class TDialogs;
class TDirListBox;
class TDriveTabs;
class TFileGrid;
class TMemoScheduler;
class TSettings;

// The three borders of the window's layout, numbered as the layout counts them.
enum class TBorder { None = 0, GridLeft = 1, NameEnd = 2, InfoEnd = 3 };

// How far a press on a border has gone: the bar follows the pointer only from the third move on.
enum class TDragState { Idle, Pressed, Moved, Dragging };

// The controls the layout places.
struct TLayoutControls {
    QWidget* Window = nullptr; // the main window: its font is every control's font
    QFrame* BasePanel = nullptr;
    TDriveTabs* DrvTabs = nullptr;
    TDirListBox* DirList = nullptr;
    TFileGrid* FileGrid = nullptr;
    QFrame* SplitBar = nullptr;
};

// The main window's layout: the controls placed from the three border positions on every resize,
// the borders dragged with the mouse (a bar follows the pointer and the layout changes on
// release), and the tab and row sizes derived from the window's font.
class TFormLayout : public QObject {
public:
    // settings hold the window's font.
    TFormLayout(TLayoutControls controls, const TFormState& state, TDialogs& dialogs,
                TMemoScheduler& memos, TSettings& settings);

    // Positions in BasePanel coordinates; set from the settings before the first layout pass.
    int Border(TBorder border) const;
    void SetBorders(int gridLeft, int nameEnd, int infoEnd);
    TBorder DragBorder() const { return Dragged; }
    TDragState DragState() const { return Drag; }

    void FormResize();
    QPoint ToPanelPoint(QWidget* control, QPoint p) const;
    void HitBorder(QPoint p);
    void BasePanelMouseDown(QWidget* control, Qt::MouseButton button, int x, int y);
    void BasePanelMouseMove(QWidget* control, int x, int y);
    void BasePanelMouseUp(QWidget* control, Qt::MouseButton button);
    void DragSplitBar(int dx);
    void ApplyFontMetrics();
    void MMCFontClick();

protected:
    // Mouse events of the window, the panel and its children reach the border-drag handlers.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TMainFormProbe; // tests set the dragged border

    int& BorderRef(TBorder border);

    TLayoutControls C;
    const TFormState& State;
    TDialogs& Dialogs;
    TMemoScheduler& Memos;
    TSettings& Settings;
    std::array<int, 3> Borders{};
    TBorder Dragged = TBorder::None;
    TDragState Drag = TDragState::Idle;
    QPoint DownPoint;
    // The last mouse event seen, so that one passed on to a parent is not counted twice.
    QEvent::Type LastType = QEvent::None;
    quint64 LastStamp = 0;
    QPointF LastGlobal;
};
