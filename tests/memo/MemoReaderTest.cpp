#include "memo/MemoReader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "support/FileOpens.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

namespace {

struct TMemoCase {
    const char* Name;
    std::string Text;
    int Limit;
    bool SkipTags;
    std::string Memo;
};

constexpr size_t MiB = 1024 * 1024;

// A UTF-8 character cut by the first 4 KiB read, behind a long tag so the memo shows it.
std::string Utf8AcrossWindow() {
    // 3 + 1 + 4090 + 1 bytes put the first byte of "本" at offset 4095.
    return "日<" + std::string(4090, 'x') + ">本語";
}

// Every case of the reading rules; each is checked in memory and from a file.
const std::vector<TMemoCase>& MemoCases() {
    static const std::vector<TMemoCase> cases = {
        {"Empty", "", 64, false, ""},
        {"OnlyBlanks", " \t\r\n \r \n\t\r", 64, false, ""},
        {"CrLfLines", "abc\r\ndef\r\n", 64, false, "abc def "},
        {"NoFinalLineEnd", "abc\r\ndef", 64, false, "abc def"},
        {"LfLines", "abc\ndef\n", 64, false, "abc def "},
        {"CrLines", "abc\rdef\r", 64, false, "abc def "},
        {"LeadingSpaces", "   abc", 64, false, "abc"},
        {"Tabs", "a\t\tb", 64, false, "a b"},
        {"EmptyLine", "a\r\n\r\nb", 64, false, "a b"},
        {"FullWidthSpaces",
         "a\x81\x40\x81\x40"
         "b",
         64, false, "a b"},
        {"LeadingFullWidthSpace", "\x81\x40 a", 64, false, "a"},
        {"Limit32", std::string(40, 'q'), 32, false, std::string(32, 'q')},
        {"CharNotFitting", "abcd\x82\xA0", 5, false, "abcd "},
        {"CharFitting", "abcd\x82\xA0", 6, false, "abcd\x82\xA0"},
        {"NotFittingAfterSpace", "a \x82\xA0", 3, false, "a  "},
        {"SpaceAfterCharKept", "a \x82\xA0 b", 64, false, "a \x82\xA0 b"},
        {"LoneLeadBeforeDigit",
         "a\x82"
         "1",
         64, false, "a.1"},
        {"LoneLeadBetweenSpaces", "a \x82 b", 64, false, "a .b"},
        {"LoneLeadBeforeLineEnd", "a\x82\r\nb", 64, false, "a. b"},
        {"LeadPendingAtEnd", "ab\x82", 64, false, "ab"},
        {"Unprintables", "\x01\x7F\xA0\xFD", 64, false, "...."},
        {"HalfWidthKatakana", "\xB1", 64, false, "\xB1"},
        {"LeadE0", "\xE0\x40", 64, false, "\xE0\x40"},
        {"CtrlZEnds",
         "abc\x1A"
         "def",
         64, false, "abc"},
        {"CtrlZAfterCr",
         "a\r\x1A"
         "b",
         64, false, "a "},
        {"LimitZero", "abc", 0, false, ""},
        {"LimitNegative", "abc", -3, false, ""},
        {"TagsKept", "<b>x</b>", 64, false, "<b>x</b>"},
        {"Tags", "<html><body>Hello <b>World</b></body></html>", 64, true, "Hello World"},
        {"TagsLineEnd", "<html><body>Hello <b>World</b></body></html>\r\n", 64, true,
         "Hello World "},
        {"TagAcrossLines", "a<b\r\nc>d", 64, true, "ad"},
        {"LoneCloseBracket", "a > b", 64, true, "a > b"},
        {"UnclosedTag", "a<b\r\nmore text", 64, true, "a"},
        {"AllTagsLargeText", "<" + std::string(20000, 'x') + ">tail", 64, true, "tail"},
        // Reading stops after the first MiB: what a tag or blanks keep out of it is never seen.
        {"TextEndingAtTheBound", "<" + std::string(MiB - 6, 'x') + ">tail and more", 64, true,
         "tail"},
        {"TagOpenAtTheBound", "<" + std::string(MiB - 2, 'x') + ">tail", 64, true, ""},
        {"BlanksUpToTheBound", std::string(MiB, ' ') + "late", 64, false, ""},
        // UTF-8 text becomes CP932 before the rules see it.
        {"Utf8", "日本語メモ", 64, false, "\x93\xFA\x96\x7B\x8C\xEA\x83\x81\x83\x82"},
        {"Utf8Bom", "\xEF\xBB\xBF日本語", 64, false, "\x93\xFA\x96\x7B\x8C\xEA"},
        {"Utf8BomAscii",
         "\xEF\xBB\xBF"
         "abc",
         64, false, "abc"},
        {"Utf8NotInCp932", "a😀b", 64, false,
         "a\x81\x45"
         "b"},
        {"Utf8CharNotFitting", "あいう", 5, false, "\x82\xA0\x82\xA2 "},
        {"Utf8FullWidthSpaces", "a　　b", 64, false, "a b"},
        {"Utf8Lines", "日本\r\n語", 64, false, "\x93\xFA\x96\x7B \x8C\xEA"},
        {"Utf8AcrossWindow", Utf8AcrossWindow(), 64, true, "\x93\xFA\x96\x7B\x8C\xEA"},
        {"Utf8CutAtEnd", "日<" + std::string(5000, 'x') + ">本\xE6", 64, true, "\x93\xFA\x96\x7B"},
        // Shift-JIS that is not valid UTF-8 stays as it is, a short cut sequence included.
        {"ShiftJis", "\x93\xFA\x96\x7B\x8C\xEA", 64, false, "\x93\xFA\x96\x7B\x8C\xEA"},
        {"Utf8CutShortFile", "\xE3\x81", 64, false, "\xE3\x81"},
        // An ASCII start leaves the decision to what follows it, up to the 4 KiB.
        {"Utf8AfterAsciiStart", std::string(100, ' ') + "日本", 64, false, "\x93\xFA\x96\x7B"},
        {"Utf8AfterAsciiCutByWindow", "<" + std::string(4092, 'x') + ">日本", 64, true,
         "\x93\xFA\x96\x7B"},
        {"ShiftJisAfterAsciiStart", "abc \x93\xFA", 64, false, "abc \x93\xFA"},
        {"NotUtf8LateInWindow", "日本" + std::string(3000, 'a') + "\x93\xFA", 64, false,
         "\xE6\x97\xA5\xE6\x9C\xAC" + std::string(58, 'a')},
        {"CtrlZBeforeAnyNonAscii", "abc\x1A\xE6\x97\xA5", 64, false, "abc"},
    };
    return cases;
}

TEST(MemoRules, InMemory) {
    for (const TMemoCase& c : MemoCases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MemoOfText(c.Text, c.Limit, c.SkipTags), c.Memo);
    }
}

TEST(MemoFile, SameAsInMemory) {
    TTempDir dir;
    const TFolder folder(TNativePath(dir.Path()));
    for (const TMemoCase& c : MemoCases()) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(dir.Write(c.Name, c.Text));
        EXPECT_EQ(ReadMemo(TNativePath(dir.Join(c.Name)), c.Limit, c.SkipTags), c.Memo);
        EXPECT_EQ(ReadMemoAt(folder, c.Name, c.Limit, c.SkipTags), c.Memo);
    }
}

// The memo as the window shows it: as written, with the same rules over its CP932 form.
std::string ShownOf(const TShownMemo& memo) {
    return memo.Written.empty() ? Cp932ToUtf8(memo.Memo) : memo.Written;
}

// Asking for the written form changes no byte of any memo.
TEST(MemoWritten, MemoIsTheSameWithTheWrittenForm) {
    for (const TMemoCase& c : MemoCases()) {
        SCOPED_TRACE(c.Name);
        std::string written;
        EXPECT_EQ(MemoOfText(c.Text, c.Limit, c.SkipTags, &written), c.Memo);
    }
}

// UTF-8 memos as written: characters CP932 lacks or takes for a look-alike, under the rules of
// lengths in CP932 bytes, tags, blanks and whole characters.
TEST(MemoWritten, Utf8TextAsWritten) {
    const std::string dot = "\x81\x45"; // what CP932 has in place of a character it lacks
    const struct {
        const char* Name;
        std::string Text;
        int Limit;
        bool SkipTags;
        std::string Memo, Shown;
    } cases[] = {
        {"Hangul", "한글 메모", 64, false, dot + dot + " " + dot + dot, "한글 메모"},
        {"Emoji", "a😀b", 64, false, "a" + dot + "b", "a😀b"},
        {"WaveDash", "10〜20", 64, false,
         "10\x81\x60"
         "20",
         "10〜20"},
        {"Yen", "¥100", 64, false, dot + "100", "¥100"},
        {"Japanese", "日本語😀です", 64, false,
         "\x93\xFA\x96\x7B\x8C\xEA" + dot + "\x82\xC5\x82\xB7", "日本語😀です"},
        {"UserArea", "a\uE000b", 64, false,
         "a\xF0\x40"
         "b",
         "a\uE000b"},
        {"MiddleDotItself", "a・😀", 64, false, "a" + dot + dot, "a・😀"},
        {"EmojiFits", "ab😀😀", 6, false, "ab" + dot + dot, "ab😀😀"},
        {"EmojiNotFitting", "ab😀😀", 5, false, "ab" + dot + " ", "ab😀 "},
        {"OnlyTheCutOne", "abc😀", 4, false, "abc ", "abc "},
        {"Blanks", "  😀\r\n\r\n\t한　　x", 64, false, dot + " " + dot + " x", "😀 한 x"},
        {"Tags", "<b title=\"😀\">한</b>😀", 64, true, dot + dot, "한😀"},
        {"TagsKept", "<b>한</b>", 64, false, "<b>" + dot + "</b>", "<b>한</b>"},
        {"Bom", "\xEF\xBB\xBF한", 64, false, dot, "한"},
        {"AfterALongTag", "<" + std::string(600, 'x') + ">😀한", 64, true, dot + dot, "😀한"},
        {"ShiftJis", "\x93\xFA\x96\x7B", 64, false, "\x93\xFA\x96\x7B", "日本"},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownMemo memo;
        memo.Memo = MemoOfText(c.Text, c.Limit, c.SkipTags, &memo.Written);
        EXPECT_EQ(memo.Memo, c.Memo);
        EXPECT_EQ(memo.Memo, MemoOfText(c.Text, c.Limit, c.SkipTags));
        EXPECT_EQ(ShownOf(memo), c.Shown);
        // Nothing kept apart where the memo says it all.
        EXPECT_EQ(memo.Written.empty(), Cp932ToUtf8(c.Memo) == c.Shown);
        ASSERT_TRUE(dir.Write(c.Name, c.Text));
        const TShownMemo read = ReadShownMemo(TNativePath(dir.Join(c.Name)), c.Limit, c.SkipTags);
        EXPECT_EQ(read.Memo, c.Memo);
        EXPECT_EQ(read.Written, memo.Written);
    }
}

// Many memos at once, in the order asked for, each as one read alone gives it.
TEST(MemoFile, ManyAtOnceAsEachAlone) {
    TTempDir dir;
    std::vector<std::string> names;
    for (int round = 0; round < 20; ++round)
        for (const TMemoCase& c : MemoCases()) {
            names.push_back(std::to_string(round) + c.Name);
            ASSERT_TRUE(dir.Write(names.back(), c.Text));
        }
    names.push_back("missing");
    const TFolder folder(TNativePath(dir.Path()));
    std::vector<TMemoFile> files;
    for (size_t i = 0; i < names.size(); ++i)
        files.push_back(TMemoFile{names[i], i % 2 == 0});
    for (const int limit : {64, 0}) {
        SCOPED_TRACE(limit);
        const std::vector<std::string> memos = ReadMemos(TestWorkers(), folder, files, limit);
        ASSERT_EQ(memos.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(memos[i], ReadMemo(TNativePath(dir.Join(names[i])), limit, i % 2 == 0))
                << names[i];
    }
}

TEST(MemoFile, LargeFileMemoFromFirstLine) {
    TTempDir dir;
    std::string text = "first line\r\n";
    const std::string line = std::string(50, 'z') + "\r\n";
    while (text.size() < (10u << 20))
        text += line;
    ASSERT_TRUE(dir.Write("big.txt", text));
    EXPECT_EQ(ReadMemo(TNativePath(dir.Join("big.txt")), 20, false), "first line zzzzzzzzz");
}

TEST(MemoFile, UnreadableGivesOneSpace) {
    TTempDir dir;
    ASSERT_TRUE(dir.Write("a.txt", "abc"));
    EXPECT_EQ(ReadMemo(TNativePath(dir.Join("missing.txt")), 64, false), " ");
    EXPECT_EQ(ReadMemo(TNativePath(dir.Join("missing.txt")), 0, false), " ");
    EXPECT_EQ(ReadMemo(TNativePath(dir.Path()), 64, false), " ");
    // Readable but no room: empty, which is not the mark of an unreadable file.
    EXPECT_EQ(ReadMemo(TNativePath(dir.Join("a.txt")), 0, false), "");

    ASSERT_EQ(mkfifo(dir.Join("fifo").c_str(), 0600), 0);
    alarm(5); // a FIFO that is waited on kills the test run instead of hanging it
    EXPECT_EQ(ReadMemo(TNativePath(dir.Join("fifo")), 64, false), " ");
    alarm(0);
}

// What took a listed file's place since: opened without waiting, never read, and the memo of a
// file that can't be opened, as with a status call first.
TEST(MemoFile, InAFolderWhatIsNoFileGivesOneSpace) {
    TTempDir dir;
    ASSERT_TRUE(dir.Write("a.txt", "abc"));
    ASSERT_TRUE(dir.MakeDir("sub"));
    ASSERT_EQ(mkfifo(dir.Join("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("a.txt", dir.Join("link").c_str()), 0);
    ASSERT_EQ(symlink("fifo", dir.Join("fifo-link").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.Join("device-link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", dir.Join("broken").c_str()), 0);
    const TFolder folder(TNativePath(dir.Path()));
    const struct {
        const char* Name;
        std::string Memo, MemoWithoutRoom;
    } cases[] = {
        {"a.txt", "abc", ""},      {"link", "abc", ""},  {"missing", " ", " "},
        {"sub", " ", " "},         {"fifo", " ", " "},   {"fifo-link", " ", " "},
        {"device-link", " ", " "}, {"broken", " ", " "}, {"", " ", " "},
    };
    alarm(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadMemoAt(folder, c.Name, 64, false), c.Memo);
        EXPECT_EQ(ReadMemoAt(folder, c.Name, 0, false), c.MemoWithoutRoom);
        EXPECT_EQ(ReadMemo(TNativePath(dir.Join(c.Name)), 64, false), c.Memo);
        // As listed, with the size the listing found.
        EXPECT_EQ(ReadMemo(TNativePath(dir.Join(c.Name)), 64, false, 3), c.Memo);
        EXPECT_EQ(ReadMemo(TNativePath(dir.Join(c.Name)), 0, false, 3), c.MemoWithoutRoom);
    }
    alarm(0);
    // A folder that can't be opened has no files to read.
    const TFolder gone(TNativePath(dir.Join("missing")));
    EXPECT_EQ(ReadMemoAt(gone, "a.txt", 64, false), " ");
}

// A file whose size is 0 is not opened, by any reader: some are no text (/proc/kmsg hands its
// messages to whoever reads them first). What is no regular file is not opened either.
TEST(MemoFile, AnEmptyFileIsNotOpened) {
    TTempDir dir;
    ASSERT_TRUE(dir.Write("empty.txt", ""));
    ASSERT_TRUE(dir.Write("text.txt", "text"));
    ASSERT_EQ(mkfifo(dir.Join("fifo").c_str(), 0600), 0);
    TFileOpens opens(dir.Path());
    ASSERT_TRUE(opens.Watched);
    const TFolder folder(TNativePath(dir.Path()));
    alarm(5);
    for (const int limit : {64, 0}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(ReadMemo(TNativePath(dir.Join("empty.txt")), limit, false), "");
        EXPECT_EQ(ReadMemo(TNativePath(dir.Join("empty.txt")), limit, false, 0), "");
        EXPECT_EQ(ReadShownMemo(TNativePath(dir.Join("empty.txt")), limit, false).Memo, "");
        EXPECT_EQ(ReadMemos(TestWorkers(), folder, {TMemoFile{"empty.txt", false, 0}}, limit),
                  std::vector<std::string>{""});
        EXPECT_EQ(ReadMemo(TNativePath(dir.Join("fifo")), limit, false), " ");
        EXPECT_EQ(opens.Take(), (std::map<std::string, int>{}));
    }
    alarm(0);
    // The count sees the openings of a file with text.
    EXPECT_EQ(ReadMemo(TNativePath(dir.Join("text.txt")), 64, false), "text");
    EXPECT_EQ(ReadMemos(TestWorkers(), folder, {TMemoFile{"text.txt", false, 4}}, 64),
              std::vector<std::string>{"text"});
    EXPECT_EQ(opens.Take(), (std::map<std::string, int>{{"text.txt", 2}}));
}

TEST(MemoFile, ReadErrorKeepsMemoSoFar) {
    // Reading this regular file at offset 0 fails with EIO.
    struct stat st;
    if (stat("/proc/self/mem", &st) != 0 || !S_ISREG(st.st_mode))
        GTEST_SKIP() << "no /proc/self/mem";
    // Its size is 0: only the folder's reader, which knows no size, opens it.
    EXPECT_EQ(ReadMemoAt(TFolder(TNativePath("/proc/self")), "mem", 64, false), "");
}

TEST(MemoRules, NeverPastLimitWhenFull) {
    MemoBuilder memo;
    memo.Limit = 2;
    EXPECT_TRUE(PutMemoChar(memo, 'a'));
    EXPECT_FALSE(PutMemoChar(memo, 'b'));
    for (const int c : {0x63, 0x20, 0x82, 0xA0, 0x82, 0x01})
        EXPECT_FALSE(PutMemoChar(memo, static_cast<unsigned char>(c)));
    EXPECT_EQ(memo.Memo, "ab");

    MemoBuilder empty; // limit 0
    EXPECT_FALSE(PutMemoChar(empty, 'a'));
    EXPECT_EQ(empty.Memo, "");
}

TEST(MemoHtmlName, Extensions) {
    const struct {
        const char* Name;
        bool Html;
    } cases[] = {
        {"index.htm", true},  {"INDEX.HTML", true},    {"a.Htm", true},       {".htm", true},
        {"a.htm.txt", false}, {"a.shtml", false},      {"htm", false},        {"a.", false},
        {"a.htmx", false},    {"C:\\d.htm\\a", false}, {"d.x\\a.html", true}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsHtmlFile(c.Name), c.Html) << c.Name;
}

} // namespace
