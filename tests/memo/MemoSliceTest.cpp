#include "memo/MemoReader.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "platform/FileIo.h"
#include "support/TempDir.h"

namespace {

std::string Repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

// UTF-8 is converted in slices sized to the room left; text that shrinks less than expected or
// not at all in CP932 needs several slices, and characters get cut between them.
TEST(MemoSlices, Utf8NeedingSeveralSlices) {
    const std::string kana = "\xEF\xBD\xB1";  // ｱ: three bytes in UTF-8, one in CP932
    const std::string nichi = "\xE6\x97\xA5"; // 日: three bytes, two in CP932
    const struct {
        const char* Name;
        std::string Text;
        int Limit;
        std::string Memo;
    } cases[] = {
        {"HalfWidth", Repeat(kana, 400), 255, std::string(255, '\xB1')},
        {"Mixed", Repeat(kana + nichi + "a", 200), 255,
         Repeat("\xB1\x93\xFA"
                "a",
                63) +
             "\xB1\x93\xFA"},
        // 21 characters and their spaces fill 63 bytes; the 22nd does not fit and leaves a space.
        {"SpacesCollapse", Repeat(nichi + "   \r\n\t ", 100), 64, Repeat("\x93\xFA ", 21) + " "},
        {"Short", nichi + nichi, 255, "\x93\xFA\x93\xFA"},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MemoOfText(c.Text, c.Limit, false), c.Memo);
        ASSERT_TRUE(dir.Write(c.Name, c.Text));
        EXPECT_EQ(ReadMemo(TNativePath(dir.Join(c.Name)), c.Limit, false), c.Memo);
        EXPECT_EQ(ReadMemoAt(TFolder(TNativePath(dir.Path())), c.Name, c.Limit, false), c.Memo);
    }
}

// Shift-JIS goes in by runs; a run ends where a read ends, also inside a double-byte character.
TEST(MemoSlices, ShiftJisAcrossReads) {
    const struct {
        const char* Name;
        std::string Text;
        int Limit;
        std::string Memo;
    } cases[] = {
        // The tag hides the first 4095 bytes, so the character at 4095..4096 is the memo's start.
        {"CharAcrossRead", "<" + std::string(4093, 'x') + ">\x93\xFA" + "ab", 64,
         "\x93\xFA"
         "ab"},
        {"SpaceAcrossRead", "<" + std::string(4093, 'x') + ">\x81\x40" + "ab", 64, "ab"},
        {"RunFillsMemo", std::string(4094, 'a') + "\x93\xFA\x93\xFA", 4095,
         std::string(4094, 'a') + " "},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MemoOfText(c.Text, c.Limit, true), c.Memo);
        ASSERT_TRUE(dir.Write(c.Name, c.Text));
        EXPECT_EQ(ReadMemo(TNativePath(dir.Join(c.Name)), c.Limit, true), c.Memo);
        EXPECT_EQ(ReadMemoAt(TFolder(TNativePath(dir.Path())), c.Name, c.Limit, true), c.Memo);
    }
}

// A file may say it is empty and still have text: the size an opened file reports must not end
// the reading. A file whose size is 0 when looked at is not opened at all, and has no memo.
TEST(MemoSlices, SizeZeroFileWithText) {
    struct stat st;
    if (stat("/proc/self/status", &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        GTEST_SKIP() << "no /proc/self/status of size 0";
    EXPECT_EQ(ReadMemo(TNativePath("/proc/self/status"), 64, false), "");
    EXPECT_EQ(ReadMemoAt(TFolder(TNativePath("/proc/self")), "status", 64, false).substr(0, 5),
              "Name:");
}

} // namespace
