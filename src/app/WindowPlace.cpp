/*
 * Keeps a window's title bar reachable: a frame whose bar is fully covered by the screens stays
 * put, otherwise one screen is picked and each axis is fitted into it separately.
 */
#include "app/WindowPlace.h"

#include <QRegion>
#include <algorithm>
#include <cstdint>

namespace {

std::int64_t Overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : std::int64_t{both.width()} * both.height();
}

// How far a point lies outside a rectangle, squared.
std::int64_t Distance(const QPoint& p, const QRect& r) {
    const std::int64_t dx = std::max(
        {std::int64_t{r.left()} - p.x(), std::int64_t{0}, std::int64_t{p.x()} - r.right()});
    const std::int64_t dy = std::max(
        {std::int64_t{r.top()} - p.y(), std::int64_t{0}, std::int64_t{p.y()} - r.bottom()});
    return dx * dx + dy * dy;
}

const QRect& NearestScreen(const QRect& frame, const std::vector<QRect>& screens) {
    const QRect* best = &screens.front();
    std::int64_t bestOverlap = -1, bestDistance = 0;
    for (const QRect& s : screens) {
        const std::int64_t overlap = Overlap(frame, s), distance = Distance(frame.center(), s);
        // The start value of -1 lets the first screen win at once. Equal overlaps keep the earlier
        // screen; distance decides only while none overlaps.
        if (overlap > bestOverlap ||
            (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = &s;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return *best;
}

// The edge as near to at as lets the length fit between first and last; the first edge where
// it is longer.
int Fit(int at, int length, int first, int last) {
    // QRect's right and bottom are the last pixels inside, hence the + 1: at 1800, length 400,
    // within 0 to 1919 gives 1520.
    return std::max(first, std::min(at, last + 1 - length));
}

} // namespace

QPoint VisiblePlace(const QRect& frame, int titleHeight, const std::vector<QRect>& screens) {
    if (screens.empty())
        return frame.topLeft();
    QRegion shown;
    for (const QRect& s : screens)
        shown += s;
    // At least one pixel high, since an empty bar would count as shown anywhere. The united region
    // lets a bar span two adjoining screens.
    const QRect bar(frame.left(), frame.top(), frame.width(), std::max(titleHeight, 1));
    if (shown.intersected(bar) == QRegion(bar))
        return frame.topLeft();
    const QRect& s = NearestScreen(frame, screens);
    return {Fit(frame.left(), frame.width(), s.left(), s.right()),
            Fit(frame.top(), frame.height(), s.top(), s.bottom())};
}
