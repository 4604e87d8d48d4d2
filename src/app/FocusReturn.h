#pragma once
#include <QPointer>
#include <QWidget>

// Gives the keyboard focus back where it was once a box has closed: not every window manager
// activates the box's owner again, and then the keys would reach no control.
class TFocusReturn {
public:
    TFocusReturn();
    ~TFocusReturn();
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

private:
    QPointer<QWidget> Window;
    QPointer<QWidget> Focus;
};
