#pragma once
#include <QPoint>
#include <QRect>
#include <vector>

// Where a window opens whose frame the settings place at frame: there when its whole title bar
// (the frame's top titleHeight pixels) lies on the screens; else on the screen it overlaps most,
// or lies nearest to, as near to that place as the window fits, its size kept. Screens are their
// areas free for windows; none leaves the place as it is.
QPoint VisiblePlace(const QRect& frame, int titleHeight, const std::vector<QRect>& screens);
