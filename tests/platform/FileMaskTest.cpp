#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "platform/FileMask.h"

namespace {

struct TMaskCase {
    std::string Mask;
    std::vector<std::string> Taken, Left;
};

// Each case also with 70 letters before mask and name, which takes the mask past the 63 parts it
// matches in one word of bits (but for "*.*" alone, which letters before it would change).
void ExpectCases(const std::vector<TMaskCase>& cases) {
    const std::string letters(70, 'x');
    for (const TMaskCase& c : cases)
        for (const std::string& before : {std::string(), letters}) {
            if (!before.empty() && c.Mask.starts_with("*.*") &&
                c.Mask.find_first_not_of(". ", 3) == std::string::npos)
                continue;
            const TFileMask mask(before + c.Mask);
            for (const std::string& name : c.Taken)
                EXPECT_TRUE(mask.Matches(before + name))
                    << "\"" << before + c.Mask << "\" should take \"" << before + name << "\"";
            for (const std::string& name : c.Left)
                EXPECT_FALSE(mask.Matches(before + name))
                    << "\"" << before + c.Mask << "\" should leave \"" << before + name << "\"";
        }
}

// The two steps as the search applies them: each rewrite, then each part's matching.
TEST(FileMaskTest, TheRewriteAndTheMatchingOfEachPart) {
    ExpectCases({
        // A '?' is one character or none at a period or the end, never a period itself.
        {"??*", {"$", "ab", "abc", "a.b"}, {}},
        {"a?.txt", {"a.txt", "ab.txt"}, {"abc.txt", "a..txt"}},
        {"a?b", {"abb", "a$b"}, {"a.b", "ab"}},
        {"a??b", {"axyb"}, {"ab", "abb", "a.b", "axyzb"}},
        {"a??", {"a", "ab", "abc"}, {"abcd", "a.b"}},
        // A '.' before a '?' or a '*' is a period or nothing at the end.
        {"?*.?*", {"ab", "x.", "a.b", "a.b.c"}, {}},
        {"*.?", {"ab", "a.b", "a", "x.y.z"}, {"a.txt", "a.bc"}},
        {"*.*.*", {"ab", "a.b", "a.b.c", "a.", ".a", "a.b.c.d"}, {}},
        // A '*' before a '.' stops at the name's last period, or takes it and ends.
        {"*.", {"ab", "README", "a.", "a.b."}, {"a.b", "a.txt", ".a"}},
        {"*.txt", {"a.txt", "a.b.txt", ".txt", "A.TXT"}, {"a.txt.bak", "atxt", "a.txtx"}},
        {"*.b*", {"a.b", "a.bx", "a.b.c", "a.c.b"}, {"abc", "a.c.d"}},
        // Trailing dots and blanks go, "*.*" alone is every name.
        {"a.", {"a", "A"}, {"a.", "ab", "a.b"}},
        {"a..  ", {"a"}, {"a.", "a.."}},
        {"*.*", {"a", "a.", ".a", "a.b.c", "a b"}, {}},
        {"*", {"a", "a.", ".a", "a.b.c"}, {}},
        // A mask that ended in a dot and ends in '*' stops at the last period.
        {"*.*.", {"abc", "ab."}, {"a.b"}},
        // Anything else is itself, ASCII letters in either case only.
        {"ABC", {"abc", "aBc"}, {"abcd", "ab"}},
        {Sjis("メモ*"), {Sjis("メモ.txt")}, {Sjis("メ.txt")}},
        {Sjis("?.txt"), {Sjis("メ.txt"), "a.txt", ".txt"}, {Sjis("メモ.txt")}},
        {Sjis("ア"), {Sjis("ア")}, {Sjis("ヂ")}}, // trail bytes 0x41 and 0x61 are no letters
        {Sjis("ａ"), {Sjis("ａ")}, {Sjis("Ａ")}},
        {"", {}, {"a", "."}},
        {"...", {}, {"a", "."}},
    });
}

// What the platform's directory search is known to list over long names, from its name
// matching's rule: the folder's names with periods anywhere and extensions of every length.
TEST(FileMaskTest, LongNamesAsThePlatformsSearchListsThem) {
    ExpectCases({
        {"*.??", {"abc", "a.b", "a.bc", "a.b.cd", "abcdefghij"}, {"a.bcd", "a.b.cde"}},
        {"????????.???",
         {"readme", "abc.txt", "abcdefgh.txt", "a.b", "abcdefgh"},
         {"abcdefghi.txt", "abc.html", "abcdefghi", "a.b.c"}},
        {"???", {"a", "ab", "abc"}, {"abcd", "a.b", ".ab"}},
        {"?", {"a"}, {"ab", "."}},
        {"a*.", {"a", "abc", "ab."}, {"ab.c", "bac"}},
        {".*", {".a", ".", ".a.b"}, {"a", "a.b"}},
        {"*a", {"ba", "a.a", "a"}, {"ab", "a.b"}},
        {"*.html", {"index.html"}, {"index.htm", "index.html.bak"}},
        {"*.htm", {"index.htm"}, {"index.html"}}, // no short names: an extension is all of it
        {"*.t*", {"a.txt", "a.t", "a.b.txt"}, {"atxt", "a.b", "t"}},
        {"*1*.*", {"1", "a1", "a1.b", "a.1", "a.b1"}, {"a.b"}},
        {"a*b.c", {"ab.c", "axxb.c", "a.b.c"}, {"ab.cd", "ab"}},
        {"* .txt", {"a .txt"}, {"a.txt"}},
    });
}

} // namespace
