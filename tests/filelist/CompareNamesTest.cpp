#include <gtest/gtest.h>

#include <string>

#include "filelist/CompareNames.h"

namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

struct TOrderCase {
    std::string A, B;
    int Expected; // sign of CompareNames(A, B)
};

TEST(CompareNamesTest, OrdersByFoldedUnsignedBytes) {
    const TOrderCase cases[] = {
        {"abc", "ABCD", -1},
        {"ABC", "abc", 0},
        {"", "", 0},
        {"", "a", -1},
        {"a.txt", "a.txt.bak", -1},
        {"0abc", "abc", -1},
        {"9", "A", -1},
        {"Zeta", "_x", -1},
        {"Zeta", "[x]", -1},
        {"zeta", "`x", -1}, // 0x60 is not folded either
        {"~", "\xB1", -1},  // half-width katakana after ASCII
        {"\x9F\xFC", "\xB1", -1},
        {"\xB1", "\xE0\x40", -1},
        {"\xDF", "\xE0\x40", -1},
        {"z", "\x80", -1}, // bytes are unsigned
        // ア.txt and ヂ.txt differ only in a trail byte that folds like a letter.
        {"\x83\x41.txt", "\x83\x61.txt", 0},
        {"\x83\x5B", "\x83\x61", 1}, // 0x5B is not a letter, 0x61 folds to 0x41
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.A + " vs " + c.B);
        EXPECT_EQ(Sign(CompareNames(c.A, c.B)), c.Expected);
        EXPECT_EQ(Sign(CompareNames(c.B, c.A)), -c.Expected);
    }
}

} // namespace
