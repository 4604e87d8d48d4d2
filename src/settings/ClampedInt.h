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
