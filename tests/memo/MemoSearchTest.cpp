/*
 * Checks the search of files by name and text from three sides. Fixed cases pin down one rule at a
 * time, each on a single file in a new folder. Random folders are then searched both by
 * FindInFiles and by a slow model written here, and the two lists of names must agree. The model
 * works on whole characters, so it needs no special care for trail bytes. A last test runs
 * thousands of files to check the order of the matches and the step callback.
 */
#include "memo/MemoSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "filelist/FileList.h"
#include "memo/FindText.h"
#include "platform/Cp932.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

namespace {

constexpr size_t MiB = 1024 * 1024;

// Text is written to disk as "f" whatever FileName says, so FileName matters only as the name
// handed to the search and for its extension.
struct TFindCase {
    const char* Name;
    std::string FileName; // CP932
    std::string Text;     // the file's bytes
    std::string Typed;    // CP932
    bool Logical;
    bool Holds;
};

// The literals here are UTF-8, so expected CP932 bytes have to go through this conversion.
std::string S(const char* utf8) {
    return Sjis(utf8);
}

// The rules one by one, each on a file of its own.
TEST(MemoSearch, Rules) {
    // The first MiB ends four bytes into "needle": MiB - 4 bytes of 'x', then "need". A search for
    // "need" therefore succeeds and one for "needle" fails.
    const std::string farAway = std::string(MiB - 4, 'x') + "needle";
    const std::vector<TFindCase> cases = {
        {"NameHolds", "Memo-ABC.txt", "", "abc", false, true},
        {"NameCaseFolded", "memo.txt", "nothing", "MEMO", false, true},
        {"TextCaseFolded", "f.txt", "Shopping LIST", "list", false, true},
        {"NotThere", "f.txt", "Shopping", "food", false, false},
        {"SjisText", "f.txt", S("今日の買い物"), S("買い物"), false, true},
        {"Utf8Text", "f.txt", "今日の買い物", S("買い物"), false, true},
        {"Utf8WithMark", "f.txt", "\xEF\xBB\xBFkaimono 買い物", S("買い物"), false, true},
        {"Utf8NotInSjisForm", "f.txt", "今日の買い物", S("今日"), false, true},
        // "ア" is 83 41: its trail byte is an 'A' that neither an 'a' nor an 'A' finds.
        {"TrailByteNoLetter", "f.txt", S("アイ"), "a", false, false},
        {"TrailByteNoUpper", "f.txt", S("アイ"), "A", false, false},
        {"TrailByteNotFolded", "f.txt", S("ャ"), S("ア"), false, false},
        // "ソ" is 83 5C: a match starting on its trail byte is no match.
        {"MatchOnTrailByte", "f.txt", S("ソ") + "\\x", "\\x", false, true},
        {"OnlyOnTrailByte", "f.txt", S("ソ") + "x", "\\x", false, false},
        {"NameTrailByte", S("アイ.txt"), "", "a", false, false},
        {"FullWidthNotFolded", "f.txt", S("ＡＢＣ"), S("ａｂｃ"), false, false},
        {"TagsLeftOut", "f.html", S("<b>買</b>い物"), S("買い物"), true, true},
        {"TagsKeptUnlessLogical", "f.html", S("<b>買</b>い物"), S("買い物"), false, false},
        {"TagsKeptInText", "f.txt", S("<b>買</b>い物"), S("買い物"), true, false},
        {"TagTextNotSearched", "f.htm", "<font color=red>x</font>", "red", true, false},
        {"TagsLeftOutUtf8", "f.HTM", "<p>買</p>い物", S("買い物"), true, true},
        {"EndOfTextMark", "f.txt", "before\x1A after", "after", false, false},
        {"BeforeEndOfText", "f.txt", "before\x1A after", "before", false, true},
        {"FirstMiB", "f.txt", farAway, "need", false, true},
        {"PastFirstMiB", "f.txt", farAway, "needle", false, false},
        {"EmptyFile", "f.txt", "", "q", false, false},
    };
    for (const TFindCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir temp;
        ASSERT_TRUE(temp.Write("f", c.Text));
        TFolder folder(TNativePath(temp.Path()));
        // The name to match and the name to open are separate fields. A case such as NameHolds,
        // with its empty text, can only succeed through the first.
        const TSearchFile file{c.FileName, "f", static_cast<int64_t>(c.Text.size())};
        EXPECT_EQ(FileHoldsText(folder, file, TFindText(c.Typed), c.Logical), c.Holds);
    }
}

// An independent reading of the rules: a text as a line of characters, compared one by one.
struct TModelFile {
    std::string Name; // CP932
    std::string Text; // UTF-8, as it was written before encoding
    bool Utf8 = false;
};

// Cuts CP932 text into strings of one character each, with ASCII capitals made small. Bytes 83 41
// 61 give two entries, "\x83\x41" and "a", and the 41 is not taken for a letter.
std::vector<std::string> SjisChars(const std::string& cp932) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < cp932.size();) {
        const auto c = static_cast<unsigned char>(cp932[i]);
        // Bytes A1 to DF lie between the two lead ranges: they are half-width katakana, one byte
        // each.
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        // A lead byte at the end of the text, or before a byte that can't be a trail byte, counts
        // as a character of its own, so the loop neither reads past the end nor swallows the next
        // character.
        const bool pair = lead && i + 1 < cp932.size() &&
                          static_cast<unsigned char>(cp932[i + 1]) >= 0x40 &&
                          static_cast<unsigned char>(cp932[i + 1]) != 0x7F;
        std::string ch = cp932.substr(i, pair ? 2 : 1);
        if (!pair && ch[0] >= 'A' && ch[0] <= 'Z')
            ch[0] = static_cast<char>(ch[0] - 'A' + 'a');
        chars.push_back(ch);
        // Stepping over the whole character keeps a trail byte from being read as the start of the
        // next one.
        i += ch.size();
    }
    return chars;
}

// Comparing entries instead of bytes means a match can't begin in the middle of a character.
bool ModelHolds(const std::string& hay, const std::string& needle) {
    const std::vector<std::string> h = SjisChars(hay), n = SjisChars(needle);
    // The sum on the left avoids an unsigned subtraction that would wrap around when the needle is
    // longer than the text.
    for (size_t i = 0; i + n.size() <= h.size(); ++i)
        if (std::equal(n.begin(), n.end(), h.begin() + static_cast<long>(i)))
            return true;
    return false;
}

// Drops everything from a '<' through the next '>'. A '>' outside a tag stays and an unclosed '<'
// swallows the rest: "a<b>c>d" becomes "ac>d", and "a<b" becomes "a".
std::string ModelStripTags(const std::string& s) {
    std::string out;
    bool tag = false;
    for (char c : s) {
        if (c == '<')
            tag = true;
        if (!tag)
            out += c;
        // Cleared only after the append above, so that the closing '>' is left out with its tag.
        if (c == '>')
            tag = false;
    }
    return out;
}

// The name is compared first, and always as CP932, whatever the encoding of the text.
bool ModelFileHolds(const TModelFile& f, const std::string& typed, bool logical) {
    if (ModelHolds(f.Name, typed))
        return true;
    // Only the two HTML spellings that the random test generates are recognised.
    const bool html = f.Name.ends_with(".html") || f.Name.ends_with(".HTM");
    const std::string text = logical && html ? ModelStripTags(f.Text) : f.Text;
    if (!f.Utf8)
        return ModelHolds(Sjis(text), typed);
    // Plain byte search is enough in UTF-8, because the bytes of a multi-byte character are never
    // ASCII and a character can't begin inside another. Only ASCII letters are folded, so "Ａ" and
    // "ａ" stay different.
    std::string lower = text, want = Cp932ToUtf8(typed);
    for (std::string* s : {&lower, &want})
        for (char& c : *s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    return lower.find(want) != std::string::npos;
}

// Random folders of names and texts made of pieces that meet in many ways: mixed case, characters
// whose trail byte is an ASCII letter or a backslash, tags; a tenth of the texts in UTF-8.
TEST(MemoSearch, SameAsAPlainReadingOfEveryText) {
    const std::vector<std::string> pieces = {
        "a",  "B",  "ab", "AB", "x", "\\",  "アイ", "ア", "ャ", "ソ",   "買い物",
        "表", "日", "ａ", "Ａ", " ", "<b>", "</b>", "<",  ">",  "\r\n", "memo"};
    // The fixed seed makes a failing round repeatable. The numbers are taken with % because the
    // standard fixes this generator's output but not that of its distributions.
    std::mt19937 random(20270104);
    // Joins at least one piece and at most the given number, so the typed text is never empty.
    auto pick = [&](int most) {
        std::string s;
        const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
        for (int i = 0; i < n; ++i)
            s += pieces[random() % pieces.size()];
        return s;
    };
    for (int round = 0; round < 8; ++round) {
        TTempDir temp;
        std::vector<TModelFile> files;
        for (int i = 0; i < 60; ++i) {
            TModelFile f;
            std::string base = pick(2);
            std::erase_if(base, [](char c) {
                return c == '/' || c == '\\' || c == '<' || c == '>' || c == '\r' || c == '\n';
            });
            const char* ext = i % 3 == 0 ? ".html" : i % 3 == 1 ? ".HTM" : ".txt";
            // The leading number keeps the names distinct even when nothing is left of the base,
            // since no piece contains a digit.
            f.Name = Sjis(std::to_string(i) + base + ext);
            f.Text = pick(12);
            f.Utf8 = random() % 10 == 0;
            // The file gets its UTF-8 name on disk, while the model keeps the CP932 one, which is
            // what the rows are compared with below.
            ASSERT_TRUE(temp.Write(Cp932ToUtf8(f.Name), f.Utf8 ? f.Text : Sjis(f.Text)));
            files.push_back(f);
        }
        TFileList list(TestWorkers());
        ASSERT_TRUE(list.ScanDirectory(TNativePath(temp.Path()), "*.*", false, false));
        TFolder folder(TNativePath(temp.Path()));
        for (int n = 0; n < 12; ++n) {
            const std::string typed = Sjis(pick(2));
            const bool logical = n % 2 == 0;
            SCOPED_TRACE(Cp932ToUtf8(typed) + (logical ? " logical" : ""));
            std::vector<std::string> want, got;
            // The expected names are gathered in row order, so the comparison below checks the
            // order of the matches too.
            for (int row = 0; row < list.RowCount(); ++row) {
                const std::string name = list.Row(row).Name;
                for (const TModelFile& f : files)
                    if (f.Name == name && ModelFileHolds(f, typed, logical))
                        want.push_back(name);
            }
            FindInFiles(
                TestWorkers(), folder, static_cast<size_t>(list.RowCount()), TFindText(typed),
                logical,
                [&](size_t i) {
                    const TFileRow r = list.Row(static_cast<int>(i));
                    return TSearchFile{r.Name, r.Native, r.Size};
                },
                [&](size_t i) { got.push_back(list.Row(static_cast<int>(i)).Name); });
            EXPECT_EQ(got, want);
        }
    }
}

// Past a few files the reads run on the pool: the matches still come in the order asked.
TEST(MemoSearch, ManyFilesInOrder) {
    TTempDir temp;
    std::vector<size_t> want;
    for (size_t i = 0; i < 3000; ++i) {
        const bool holds = i % 7 == 3;
        ASSERT_TRUE(temp.Write(std::to_string(i), holds ? "a Needle here" : "nothing"));
        if (holds)
            want.push_back(i);
    }
    TFolder folder(TNativePath(temp.Path()));
    std::vector<size_t> got;
    size_t steps = 0;
    FindInFiles(
        TestWorkers(), folder, 3000, TFindText("needle"), false,
        [](size_t i) {
            // Each file is named "x", so only its text can match, and the size of -1 is no real
            // size: the text has to be found without one.
            return TSearchFile{"x", std::to_string(i), -1};
        },
        [&](size_t i) { got.push_back(i); }, [&] { ++steps; });
    EXPECT_EQ(got, want);
    // The step callback runs once per file, whether it matches or not: 3000 steps for 429 matches.
    EXPECT_EQ(steps, 3000u);
}

} // namespace
