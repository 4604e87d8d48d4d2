#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>

// Sums and differences of positions and widths that may come from a hand-edited settings file, at
// the limits of int: computed wide and held at the limit instead of overflowing.

inline int ClampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

inline int AddClamped(int a, int b) {
    return ClampToInt(int64_t{a} + b);
}

inline int SubClamped(int a, int b) {
    return ClampToInt(int64_t{a} - b);
}

// Qt keeps a widget's edges as ints (left + width - 1): a position is held within Qt's largest
// widget size, so that no edge of a widget placed there overflows. Nothing there is on a screen.
inline int WidgetPosition(int value) {
    constexpr int Most = 16777215; // QWIDGETSIZE_MAX
    return std::clamp(value, -Most, Most);
}
