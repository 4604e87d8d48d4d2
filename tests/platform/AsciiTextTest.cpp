#include <gtest/gtest.h>

#include <string>

#include "platform/AsciiText.h"

namespace {

// Only the 26 letters fold, in every locale: the bytes beside them and every byte above 0x7F (a
// Latin-1 locale folds 0xE9 onto 0xC9) stay apart.
TEST(AsciiTextTest, OnlyAsciiLettersMatchInEitherCase) {
    const struct {
        std::string A, B;
        bool Same;
    } cases[] = {
        {"C:\\Memo\\a.TXT", "c:\\MEMO\\A.txt", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"@[\\]^_", "`{|}~\x7F", false}, // 0x40..0x5F and 0x60..0x7F beside the letters
        {"caf\xE9", "CAF\xC9", false},
        {"\x83\x41", "\x83\x61", true}, // a trail byte in the letters' range folds like one
        {"\x82\xA0", "\x82\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameAsciiText(c.A, c.B), c.Same) << c.A << " vs " << c.B;
    EXPECT_EQ(AsciiUpper('z'), 'Z');
    EXPECT_EQ(AsciiLower('Q'), 'q');
    EXPECT_EQ(AsciiUpper('\xE9'), '\xE9');
    EXPECT_FALSE(IsAsciiLetter('@') || IsAsciiLetter('[') || IsAsciiLetter('`') ||
                 IsAsciiLetter('{') || IsAsciiLetter('\xC1'));
}

} // namespace
