#include <gtest/gtest.h>

#include "platform/AddBackslash.h"

TEST(AddBackslash, EndsInExactlyOneSeparator) {
    struct Case {
        std::string In, Out;
    };
    const Case cases[] = {
        {"", ""},
        {"C:\\", "C:\\"},
        {"C:\\MEMO", "C:\\MEMO\\"},
        {"C:\\MEMO\\", "C:\\MEMO\\"},
        {"C:", "C:\\"},
        // "ソ" is 0x83 0x5C: its trail byte is no separator.
        {"C:\\\x83\x5C", "C:\\\x83\x5C\\"},
        {"C:\\\x83\x5C\\", "C:\\\x83\x5C\\"},
        {"\x83\x5C", "\x83\x5C\\"},
        // The lead byte pairs with the next byte only: "ソ" then a real separator after "ア".
        {"\x83\x5C\x83\x41\\", "\x83\x5C\x83\x41\\"},
        // Half-width katakana (0xB1) is a single byte, so the 0x5C after it is a separator.
        {"C:\\\xB1\\", "C:\\\xB1\\"},
        // "ャ" is 0x83 0x83: its trail byte is no lead byte, so the 0x5C after it is a separator.
        {"\x83\x83\\", "\x83\x83\\"},
        {"\x83\x83\x83\x5C", "\x83\x83\x83\x5C\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddBackslash(c.In), c.Out) << "input: " << c.In;
}
