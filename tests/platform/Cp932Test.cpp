#include <gtest/gtest.h>

#include "platform/Cp932.h"

namespace {

struct TCodePair {
    const char* Utf8;
    const char* Cp932;
};

TEST(Cp932Test, RoundTripsBothWays) {
    const TCodePair cases[] = {
        {"plain ascii", "plain ascii"},
        {"日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
        {"ｱｲｳｴｵﾞ", "\xB1\xB2\xB3\xB4\xB5\xDE"}, // half-width katakana, one byte each
        {"ソ表\\", "\x83\x5C\x95\x5C\x5C"},     // 0x5C as trail byte, then a real backslash
        {"a①b～", "a\x87\x40"
                  "b\x81\x60"}, // NEC special, full-width tilde
        {"メモ_980315.txt", "\x83\x81\x83\x82_980315.txt"},
    };
    for (const TCodePair& c : cases) {
        EXPECT_EQ(Utf8ToCp932(c.Utf8), c.Cp932) << c.Utf8;
        EXPECT_EQ(Cp932ToUtf8(c.Cp932), c.Utf8) << c.Utf8;
    }
}

TEST(Cp932Test, Utf8WithoutCp932FormBecomesMiddleDot) {
    const TCodePair cases[] = {
        {"a\xF0\x9F\x98\x80"
         "b",
         "a\x81\x45"
         "b"}, // emoji: one dot for the whole character
        {"\xC2\xA5"
         "100",
         "\x81\x45"
         "100"},                      // yen sign must not turn into a backslash
        {"\xE2\x80\xBE", "\x81\x45"}, // overline must not turn into a tilde
        {"a\xFF"
         "b",
         "a\x81\x45"
         "b"},                            // invalid byte
        {"\xC0\xAF", "\x81\x45\x81\x45"}, // overlong '/': each byte alone
        {"\xED\xA0\x80"
         "x",
         "\x81\x45\x81\x45\x81\x45"
         "x"},                            // surrogate
        {"\xE3\x81", "\x81\x45\x81\x45"}, // cut at the end
        {"\xE3\x81"
         "a",
         "\x81\x45\x81\x45"
         "a"},
    };
    for (const TCodePair& c : cases)
        EXPECT_EQ(Utf8ToCp932(c.Utf8), c.Cp932) << testing::PrintToString(std::string(c.Utf8));
}

TEST(Cp932Test, InvalidCp932BecomesMiddleDot) {
    const TCodePair cases[] = {
        {"a・b", "a\x80"
                 "b"},
        {"・A", "\x85\x40"
                "A"},        // unassigned double-byte code: one dot, not "・@"
        {"・ ", "\x81\x20"}, // lead byte before a non-trail byte: only the lead is lost
        {"x・", "x\x81"},    // lead byte cut off by the end
        {"日・", "\x93\xFA\xFF"},
    };
    for (const TCodePair& c : cases)
        EXPECT_EQ(Cp932ToUtf8(c.Cp932), c.Utf8) << c.Utf8;
}

TEST(Cp932Test, ConverterRecoversAfterErrors) {
    // The descriptors stay open across calls; a failed call must not disturb the next one.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Cp932ToUtf8("\x83"), "・");
        EXPECT_EQ(Cp932ToUtf8("\x83\x81"), "メ");
        EXPECT_EQ(Utf8ToCp932("\xE3\x83"), "\x81\x45\x81\x45");
        EXPECT_EQ(Utf8ToCp932("メ"), "\x83\x81");
    }
}

TEST(Cp932Test, Utf8Validity) {
    struct TCase {
        std::string Text;
        bool Strict;
        bool CutAllowed;
    } cases[] = {
        {"", true, true},
        {"abc", true, true},
        {"日本", true, true},
        {"\xF0\x9F\x98\x80", true, true},
        {"\xF4\x8F\xBF\xBF", true, true},   // U+10FFFF
        {"\xF4\x90\x80\x80", false, false}, // above U+10FFFF
        {"\xC0\xAF", false, false},         // overlong
        {"\xE0\x80\xAF", false, false},     // overlong
        {"\xF0\x80\x80\xAF", false, false}, // overlong
        {"\xED\xA0\x80", false, false},     // surrogate
        {"\x80", false, false},             // lone continuation
        {"\xF5\x80\x80\x80", false, false},
        {"日\xE6\x9C", false, true}, // cut in the middle of 本
        {"\xF0\x9F", false, true},
        {"\xE0\x80", false, false}, // cut, but already overlong
        {"\xE6\x9C"
         "a",
         false, false}, // not cut: broken
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.Text), c.Strict) << testing::PrintToString(c.Text);
        EXPECT_EQ(IsValidUtf8(c.Text, true), c.CutAllowed) << testing::PrintToString(c.Text);
    }
}

TEST(Cp932Test, Cp932Validity) {
    EXPECT_TRUE(IsValidCp932("abc"));
    EXPECT_TRUE(IsValidCp932("\x93\xFA\x96\x7B\xB1\x83\x5C"));
    EXPECT_FALSE(IsValidCp932("\x85\x40"));
    EXPECT_FALSE(IsValidCp932("ab\x81"));
    EXPECT_FALSE(IsValidCp932("\xFF"));
}

TEST(Cp932Test, SjisLiteralIsCp932) {
    EXPECT_EQ(Sjis("確認"), "\x8A\x6D\x94\x46");
}

} // namespace
