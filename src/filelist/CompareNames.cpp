/*
 * Orders names byte by byte, ignoring the case of ASCII letters; comparison, sort and prefix key
 * share one folding step, so their orders agree.
 */
#include "filelist/CompareNames.h"

#include <algorithm>
#include <cstddef>

#include "platform/AsciiText.h"
#include "platform/SubDirs.h"

namespace {

inline int Fold(char c) {
    // Without the unsigned cast, bytes from 0x80 up could turn negative and sort before ASCII.
    return static_cast<unsigned char>(AsciiUpper(c));
}

} // namespace

long long* CompareNamesCounter = nullptr;

int CompareNames(std::string_view a, std::string_view b) {
    if (CompareNamesCounter)
        ++*CompareNamesCounter;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        int d = Fold(a[i]) - Fold(b[i]);
        if (d != 0)
            return d;
    }
    // Lengths may exceed int, and only the sign is read.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

uint64_t FoldedNamePrefix(std::string_view name) {
    uint64_t prefix = 0;
    // Runs eight times whatever the length, so "ab" gives 0x4142000000000000.
    for (std::size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | static_cast<uint64_t>(i < name.size() ? Fold(name[i]) : 0);
    return prefix;
}

void SortSubDirs(std::vector<TSubDir>& dirs) {
    std::stable_sort(dirs.begin(), dirs.end(), [](const TSubDir& a, const TSubDir& b) {
        return CompareNames(a.Name, b.Name) < 0;
    });
}
