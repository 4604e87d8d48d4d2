#pragma once
#include <algorithm>

// Qt keeps a widget's edges as ints (left + width - 1): a position is held within Qt's largest
// widget size, so that no edge of a widget placed there overflows. Nothing there is on a screen.
inline int WidgetPosition(int value) {
    constexpr int Most = 16777215; // QWIDGETSIZE_MAX
    return std::clamp(value, -Most, Most);
}
