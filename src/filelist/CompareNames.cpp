#include "filelist/CompareNames.h"

#include <cstddef>

namespace {

inline int Fold(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

} // namespace

long long* CompareNamesCounter = nullptr;

int CompareNames(std::string_view a, std::string_view b) {
    if (CompareNamesCounter)
        ++*CompareNamesCounter;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        int d = Fold(static_cast<unsigned char>(a[i])) - Fold(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d;
    }
    // Lengths may exceed int, and only the sign is read.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
