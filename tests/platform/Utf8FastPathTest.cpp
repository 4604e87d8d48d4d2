#include <gtest/gtest.h>

#include <string>

#include "platform/Cp932.h"

namespace {

// The validator takes ASCII eight bytes at a time and the plain two- and three-byte forms in one
// step; a fault must be found wherever it falls against those steps.
TEST(Utf8FastPath, FaultsAtEveryOffset) {
    for (int k = 0; k < 20; ++k) {
        const std::string ascii(k, 'a');
        SCOPED_TRACE(k);
        EXPECT_FALSE(IsValidUtf8(ascii + "\x80" + "bbbbbbbb"));
        EXPECT_FALSE(IsValidUtf8(ascii + "\xE6\x97" + "bbbbbbbb"));
        EXPECT_FALSE(IsValidUtf8(ascii + "\xC3" + "bbbbbbbb"));
        EXPECT_TRUE(IsValidUtf8(ascii + "\xE6\x97\xA5" + "bbbbbbbb"));
        EXPECT_FALSE(IsValidUtf8(ascii + "\xE6\x97", false));
        EXPECT_TRUE(IsValidUtf8(ascii + "\xE6\x97", true));
    }
}

TEST(Utf8FastPath, EdgesOfTheQuickForms) {
    const std::pair<const char*, bool> cases[] = {
        {"\xC2\x80", true},         {"\xDF\xBF", true},
        {"\xC2\x41", false},        {"\xC1\xBF", false},
        {"\xE1\x80\x80", true},     {"\xEC\xBF\xBF", true},
        {"\xED\x9F\xBF", true},     {"\xED\xA0\x80", false},
        {"\xEE\x80\x80", true},     {"\xEF\xBF\xBF", true},
        {"\xE0\xA0\x80", true},     {"\xE0\x9F\xBF", false},
        {"\xE6\xC0\x80", false},    {"\xE6\x80\xC0", false},
        {"\xF0\x90\x80\x80", true}, {"\xE6\x97\xA5\xE6\x9C\xAC", true},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsValidUtf8(text), valid) << testing::PrintToString(std::string(text));
}

} // namespace
