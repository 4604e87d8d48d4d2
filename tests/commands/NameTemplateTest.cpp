/*
 * Checks two steps of turning a template into a file name. Table rows first pin the marker
 * positions that ScanNameTemplate reports for a string alone. The fixture tests then run
 * MakeNewFileName against real temporary directories, because the sequence character it picks
 * depends on which files are already there.
 */
#include <gtest/gtest.h>

#include <vector>

#include "commands/NameTemplate.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "support/TempDir.h"

TEST(ScanNameTemplate, RecordsLastOccurrenceOfEachMarker) {
    struct Case {
        // Positions count from 1 and point at the marker's first character, with 0 for an absent
        // marker. In "?Y?M?D_$.txt" the three question marks stand at 1, 3 and 5 and the dollar
        // sign at 8. Both sequence markers share one field, so "$x%.txt" gives 3, the later one.
        std::string Template;
        int Year, Month, Day, Seq;
    };
    const Case cases[] = {
        {"?Y?M?D_$.txt", 1, 3, 5, 8}, {"?d?m?y.log", 5, 3, 1, 0}, {"?Y?Y.txt", 3, 0, 0, 0},
        {"$x%.txt", 0, 0, 0, 3},      {"?$", 0, 0, 0, 2},         {"??Y", 2, 0, 0, 0},
        {"?YM", 1, 0, 0, 0}, // the letter after a date marker is not looked at again
        {"note?", 0, 0, 0, 0},        {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TNameTemplatePos p = ScanNameTemplate(c.Template);
        EXPECT_EQ(p.YearPos, c.Year) << c.Template;
        EXPECT_EQ(p.MonthPos, c.Month) << c.Template;
        EXPECT_EQ(p.DayPos, c.Day) << c.Template;
        EXPECT_EQ(p.SeqPos, c.Seq) << c.Template;
    }
}

class MakeNewFileNameTest : public ::testing::Test {
protected:
    const TLocalDate Date{1998, 3, 15};

    TDosPath Dir() const { return NativeToDos(TNativePath(Tmp.Path())) + "\\"; }

    TTempDir Tmp;
};

TEST_F(MakeNewFileNameTest, TemplateTable) {
    struct Case {
        std::string Template;
        std::vector<std::string> Files;
        // Names made as directories. The row that uses it still expects 980315_a.txt, so a
        // directory does not use up a letter.
        std::vector<std::string> Dirs;
        std::string Expected;
    };
    // With every letter or digit taken, the expected name is the last one, z or 9, although that
    // file exists.
    std::vector<std::string> allLetters, allDigits;
    for (char c = 'a'; c <= 'z'; ++c)
        allLetters.push_back(std::string("980315_") + c + ".txt");
    for (char c = '0'; c <= '9'; ++c)
        allDigits.push_back(std::string("980315_") + c + ".txt");
    const std::vector<std::string> ab = {"980315_a.txt", "980315_b.txt"};
    const Case cases[] = {
        {"?Y?M?D_$.txt", {}, {}, "980315_a.txt"},
        {"?Y?M?D_$.txt", {"980315_a.txt"}, {}, "980315_b.txt"},
        {"?Y?M?D_$.txt", ab, {}, "980315_c.txt"},
        {"?Y?M?D_$.txt", {}, {"980315_a.txt"}, "980315_a.txt"},
        {"?Y?M?D_$.txt", allLetters, {}, "980315_z.txt"},
        {"?Y?M?D_%.txt", ab, {}, "980315_0.txt"},
        {"?Y?M?D_%.txt", allDigits, {}, "980315_9.txt"},
        {"?d?m?y.log", ab, {}, "150398.log"},
        {"memo$.txt", ab, {}, "memoa.txt"},
        {"$x$.txt", ab, {}, "$xa.txt"},
        {"?Y?M?D.txt", {"980315.txt"}, {}, "980315.txt"},
        {"?Y?M?D.txt", {}, {}, "980315.txt"},
        {"note?", ab, {}, "note?"},
        {"?y-?m-?d.txt", {}, {}, "98-03-15.txt"},
        {"?Y?Y.txt", {}, {}, "?Y98.txt"},
        {"?%.txt", {}, {}, "?0.txt"},
        {"", {}, {}, ""},
    };
    for (const Case& c : cases) {
        // A fresh directory for each row keeps one row's files from shifting the next row's
        // sequence character.
        TTempDir dir;
        for (const std::string& f : c.Files)
            ASSERT_TRUE(dir.Write(f, "x"));
        for (const std::string& d : c.Dirs)
            ASSERT_TRUE(dir.MakeDir(d));
        EXPECT_EQ(MakeNewFileName(c.Template, Date, NativeToDos(TNativePath(dir.Path())) + "\\"),
                  c.Expected)
            << "template " << c.Template << " with " << c.Files.size() << " files";
    }
}

TEST_F(MakeNewFileNameTest, OtherDateAndEmptyDirectory) {
    // The year is cut to two digits and every part is padded with a zero, so 2005, 1, 7 becomes
    // 050107.
    EXPECT_EQ(MakeNewFileName("?Y?M?D_$.txt", {2005, 1, 7}, TDosPath(Dir())), "050107_a.txt");
    EXPECT_EQ(MakeNewFileName("?Y?M?D_$.txt", {2000, 12, 31}, TDosPath(Dir())), "001231_a.txt");
}

TEST_F(MakeNewFileNameTest, DoubleByteTemplateTestsTheNativeName) {
    // The template is CP932; the file on disk has the UTF-8 name.
    ASSERT_TRUE(Tmp.Write("メモa.txt", "x"));
    // Getting b proves that the lookup found the UTF-8 name; a search for the raw CP932 bytes
    // would have missed it and returned a.
    EXPECT_EQ(MakeNewFileName(Sjis("メモ$.txt"), Date, TDosPath(Dir())), Sjis("メモb.txt"));
}
