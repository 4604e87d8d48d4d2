/*
 * Drives TIniFile against real files: a test puts exact bytes into vellitor.INI in a temporary
 * folder, reads and writes through TIniFile, and compares the bytes left behind. Put and Text use
 * the native path while TIniFile gets a DOS path; the drive table set up by the fixture makes both
 * lead to the same file. Refused writes are checked through ExpectRefused, which wants an
 * EIniWriteError whose message is the DOS path followed by a fixed CP932 text. The integer parser
 * is tested without the fixture, since it needs no file.
 */
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "platform/FileOps.h"
#include "settings/IniFile.h"
#include "support/TempDir.h"

namespace {

// " に書き込めません" in CP932.
const std::string CannotWrite = " \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1";
const std::string IniPath = "C:\\vellitor.INI";

class IniFileTest : public ::testing::Test {
protected:
    // C: must lead to the temporary folder before a TIniFile is used. The table outlives the
    // fixture, so TearDown resets it before the folder it names goes away.
    void SetUp() override { SetDriveTable({{'C', Temp.Path(), dtFixed}}); }
    void TearDown() override { ResetDriveTable(); }

    void Put(const std::string& text) { Temp.Write("vellitor.INI", text); }
    std::string Text() const {
        // EXPECT is used because ASSERT cannot be used in a function that returns a value; a
        // failed read marks the test and the comparison goes on with the text as it stands.
        std::string text;
        EXPECT_TRUE(ReadWholeFile(TNativePath(Temp.Join("vellitor.INI")), text));
        return text;
    }
    // The write must fail with the exact message and leave the file as it was.
    void ExpectRefused(TIniFile& ini, const std::string& section, const std::string& key,
                       const std::string& value, const std::string& path = IniPath) {
        // A write that returns normally runs into ADD_FAILURE, and an exception of another type
        // leaves this function and fails the test. Callers that care about the file's content
        // compare Text() afterwards.
        try {
            ini.WriteIniText(section, key, value);
            ADD_FAILURE() << "write of [" << section << "] " << key << " not refused";
        } catch (const EIniWriteError& e) {
            EXPECT_EQ(e.what(), path + CannotWrite);
        }
    }

    TTempDir Temp;
};

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefaults) {
    TIniFile ini{TDosPath(IniPath)};
    EXPECT_EQ(ini.ReadIniText("ViewType", "FindMask", "*.*"), "*.*");
    EXPECT_EQ(ini.ReadIniInt("Config", "Length", 64), 64);
    EXPECT_TRUE(ini.ReadIniFlag("ViewType", "Logical", true));
    Put("[Config]\r\nLength=32\r\n[Window]\r\n");
    EXPECT_EQ(ini.ReadIniText("ViewType", "FindMask", "*.*"), "*.*"); // no section
    EXPECT_EQ(ini.ReadIniInt("Window", "Left", -3), -3);              // empty section
    EXPECT_EQ(ini.ReadIniInt("Config", "FontSize", 9), 9);            // no key
    // The stored 32 differs from the default 64, which shows that the file was found and that the
    // defaults above come from the missing names.
    EXPECT_EQ(ini.ReadIniInt("Config", "Length", 64), 32);
}

TEST_F(IniFileTest, EveryReadSeesTheFileAsItIsNow) {
    TIniFile ini{TDosPath(IniPath)};
    Put("[Print]\r\nNameLen=20\r\n");
    EXPECT_EQ(ini.ReadIniInt("Print", "NameLen", 16), 20);
    // The same object must now give 24 and not 20, so content may not be kept from one read to the
    // next.
    Put("[Print]\r\nNameLen=24\r\n");
    EXPECT_EQ(ini.ReadIniInt("Print", "NameLen", 16), 24);
}

TEST_F(IniFileTest, NamesMatchWithoutAsciiCaseOnly) {
    // "\x83\x41" and "\x83\x61" are two katakana whose trail bytes are 'A' and 'a'.
    Put("[wINDOW]\r\nlEfT=5\r\n[\x83\x41]\r\nk=1\r\n[S]\r\n\x83\x41=2\r\n");
    TIniFile ini{TDosPath(IniPath)};
    EXPECT_EQ(ini.ReadIniInt("Window", "LEFT", 0), 5);
    EXPECT_EQ(ini.ReadIniInt("\x83\x41", "K", 0), 1);
    // Folding case byte by byte would turn 0x61 into 0x41, match the section above and give 1; a
    // trail byte must not be taken for a letter.
    EXPECT_EQ(ini.ReadIniInt("\x83\x61", "k", 0), 0);
    EXPECT_EQ(ini.ReadIniInt("s", "\x83\x41", 0), 2);
    EXPECT_EQ(ini.ReadIniInt("s", "\x83\x61", 0), 0);
}

TEST_F(IniFileTest, BlanksAndOnePairOfQuotesAreDropped) {
    // Blanks around the value go first, then one pair of quotes, so blanks inside the quotes stay:
    // b gives "  x ". A lone quote is no pair (c, e), four quotes leave two (d), and g is split at
    // its first equals sign only. The blanks in "[ S ]" do not count either.
    Put("[ S ]\r\n"
        "a =  x  \r\n"
        "b=\t\"  x \"\t\r\n"
        "c=\"\r\n"
        "d=\"\"\"\"\r\n"
        "e=\"x\r\n"
        "f = \r\n"
        " \tg\t = a=b\r\n");
    const struct {
        const char* Key;
        const char* Value;
    } cases[] = {{"a", "x"},   {"b", "  x "}, {"c", "\""}, {"d", "\"\""},
                 {"e", "\"x"}, {"f", ""},     {"g", "a=b"}};
    TIniFile ini{TDosPath(IniPath)};
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadIniText("S", c.Key, "default"), c.Value) << c.Key;
}

TEST_F(IniFileTest, ReadingTakesTheFirstSectionAndKeyAndSkipsOtherLines) {
    Put("k=0\n"
        "[S]\n"
        ";k=1\n"
        "k\n"
        "[not a section\n"
        "k=2\n"
        "k=3\n"
        "[Other]\n"
        "only=4\n"
        "[s]\n"
        "k=5\n"
        "late=6\n");
    TIniFile ini{TDosPath(IniPath)};
    // The result is 2: k=0 stands before any section, ;k=1 is a comment, "k" has no equals sign,
    // and "[not a section" lacks its bracket and so does not end [S]. Of the two keys left the
    // first wins.
    EXPECT_EQ(ini.ReadIniInt("S", "k", -1), 2);
    // The key late stands only in the second [s], which is not searched once the first section has
    // been found.
    EXPECT_EQ(ini.ReadIniInt("S", "late", -1), -1);
    EXPECT_EQ(ini.ReadIniInt("Other", "only", -1), 4);
}

TEST_F(IniFileTest, CrAloneEndsALineAsCrLfAndLfDo) {
    Put("[Config]\rLength=40\rFontSize=12\n[Window]\r\nLeft=5\rTop=6");
    TIniFile ini{TDosPath(IniPath)};
    EXPECT_EQ(ini.ReadIniInt("Config", "Length", 64), 40);
    EXPECT_EQ(ini.ReadIniInt("Config", "FontSize", 9), 12);
    EXPECT_EQ(ini.ReadIniInt("Window", "Left", 0), 5);
    EXPECT_EQ(ini.ReadIniInt("Window", "Top", 0), 6);
    ini.WriteIniInt("Config", "Length", 64);       // each line keeps its own line break
    // The added line ends in CRLF although its neighbours end in CR and LF; existing breaks are
    // not used as a pattern.
    ini.WriteIniText("Config", "Editor", "ed");    // after the section's last key
    ini.WriteIniInt("Window", "Top", 7);           // the last line, without a line break
    ini.WriteIniText("ViewType", "FindMask", "*"); // a new section at the end
    EXPECT_EQ(Text(), "[Config]\rLength=64\rFontSize=12\nEditor=ed\r\n"
                      "[Window]\r\nLeft=5\rTop=7\r\n[ViewType]\r\nFindMask=*\r\n");
    // A last line ended by CR alone is complete.
    Put("[Config]\rLength=40\r");
    // The section header must follow the CR directly. Taking the last line for an unfinished one
    // would add a further break and so an empty line.
    ini.WriteIniText("ViewType", "FindMask", "*");
    EXPECT_EQ(Text(), "[Config]\rLength=40\r[ViewType]\r\nFindMask=*\r\n");
}

TEST_F(IniFileTest, AByteOrderMarkIsSkippedOnReadingAndKeptOnWriting) {
    const std::string bom = "\xEF\xBB\xBF";
    Put(bom + "[ViewType]\r\nFindMask=*.txt\r\n");
    TIniFile ini{TDosPath(IniPath)};
    EXPECT_EQ(ini.ReadIniText("ViewType", "FindMask", "*.*"), "*.txt");
    ini.WriteIniText("ViewType", "FindMask", "*.log");
    ini.WriteIniFlag("ViewType", "Descend", true);
    EXPECT_EQ(Text(), bom + "[ViewType]\r\nFindMask=*.log\r\nDescend=1\r\n");
    Put(bom); // the mark alone: the first section follows it directly
    ini.WriteIniInt("Config", "Length", 64);
    EXPECT_EQ(Text(), bom + "[Config]\r\nLength=64\r\n");
    // In the second line the three bytes belong to the key's name, so a search for plain k finds
    // nothing and gives the default 0.
    Put("[S]\r\n" + bom + "k=1\r\n"); // only at the start is it a mark
    EXPECT_EQ(ini.ReadIniInt("S", "k", 0), 0);
}

// UTF-16 units as the file's bytes, in either byte order.
std::string Utf16Bytes(std::u16string_view units, bool bigEndian) {
    // Works on code units, so a surrogate pair passes as two units and a lone surrogate can be
    // written too. U+FEFF becomes FF FE in little-endian and FE FF in big-endian order, which
    // gives the file its mark.
    std::string bytes;
    for (char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// A file marked as UTF-8 or UTF-16 is read and written in its own encoding: the values come and go
// as program text, the lines the program does not own (here a character CP932 lacks) stay as they
// were, and no CP932 byte ever lands in it.
TEST_F(IniFileTest, AFileInUtf8OrUtf16StaysInItsEncoding) {
    // The comment line holds Korean text and an emoji, which CP932 lacks: sending the whole file
    // through CP932 would lose them. The two texts differ only in the InitPath value and the three
    // lines added after it.
    const std::u16string before = u"; 한국어 \U0001F600\r\n[Config]\r\nInitPath=C:\\メモ\\\r\n";
    const std::u16string after =
        u"; 한국어 \U0001F600\r\n[Config]\r\nInitPath=C:\\日記\\\r\nNewName=?Y_メモ.txt\r\n"
        u"[Window]\r\nLeft=12\r\n";
    struct TCase {
        const char* What;
        // These are std::string because UTF-16 text is full of zero bytes, at which a plain C
        // string would end.
        std::string Before, After;
    } cases[] = {
        {"UTF-16, little-endian", Utf16Bytes(u"\uFEFF" + before, false),
         Utf16Bytes(u"\uFEFF" + after, false)},
        {"UTF-16, big-endian", Utf16Bytes(u"\uFEFF" + before, true),
         Utf16Bytes(u"\uFEFF" + after, true)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF; 한국어 😀\r\n[Config]\r\nInitPath=C:\\メモ\\\r\n",
         "\xEF\xBB\xBF; 한국어 😀\r\n[Config]\r\nInitPath=C:\\日記\\\r\nNewName=?Y_メモ.txt\r\n"
         "[Window]\r\nLeft=12\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Put(c.Before);
        TIniFile ini{TDosPath(IniPath)};
        // Sjis gives the CP932 form in which the program handles text, so the value has been
        // converted from the file's encoding; names still match without case.
        EXPECT_EQ(ini.ReadIniText("config", "initpath", ""), Sjis("C:\\メモ\\"));
        ini.WriteIniText("Config", "InitPath", Sjis("C:\\日記\\"));
        // The write above goes to the file at once and the next two through a batch, so both ways
        // are checked for keeping the encoding.
        ini.BeginBatch();
        ini.WriteIniText("Config", "NewName", Sjis("?Y_メモ.txt"));
        ini.WriteIniInt("Window", "Left", 12);
        ini.CommitBatch();
        EXPECT_EQ(Text(), c.After);
        EXPECT_EQ(ini.ReadIniText("Config", "NewName", ""), Sjis("?Y_メモ.txt"));
    }
    // A CP932 value that an older write put into a UTF-8 file reads as it is, and is replaced in
    // UTF-8 by the next write.
    Put("\xEF\xBB\xBF[Config]\r\nInitPath=" + Sjis("C:\\メモ\\") + "\r\n");
    {
        TIniFile ini{TDosPath(IniPath)};
        EXPECT_EQ(ini.ReadIniText("Config", "InitPath", ""), Sjis("C:\\メモ\\"));
        ini.WriteIniText("Config", "InitPath", Sjis("C:\\日記\\"));
        EXPECT_EQ(Text(), "\xEF\xBB\xBF[Config]\r\nInitPath=C:\\日記\\\r\n");
    }
    // UTF-16 that would not come back as it was (a lone surrogate) is read, but never rewritten.
    const std::string broken = Utf16Bytes(u"\uFEFF[Config]\r\nLength=40\r\n; \xD800\r\n", false);
    Put(broken);
    TIniFile ini{TDosPath(IniPath)};
    EXPECT_EQ(ini.ReadIniInt("Config", "Length", 64), 40);
    // The change touches only the Length line, but a write renders the whole file anew, and the
    // lone surrogate in the comment line could not be rendered again.
    ExpectRefused(ini, "Config", "Length", "50");
    EXPECT_EQ(Text(), broken);
}

TEST_F(IniFileTest, LongValuesAreCutTo1023BytesWithoutSplittingACharacter) {
    TIniFile ini{TDosPath(IniPath)};
    const std::string plain(2000, 'a');
    ini.WriteIniText("S", "plain", plain);
    // The limit belongs to reading: the file holds all 2000 bytes, of which a read returns the
    // first 1023.
    EXPECT_NE(Text().find(plain), std::string::npos); // written whole
    EXPECT_EQ(ini.ReadIniText("S", "plain", ""), plain.substr(0, 1023));
    // A double-byte character on bytes 1023 and 1024 is left out whole.
    const std::string wide = std::string(1022, 'a') + "\x82\xA0" + "bbb";
    ini.WriteIniText("S", "wide", wide);
    // The character starts at byte 1023, so a plain cut there would leave its lead byte alone; the
    // read stops after 1022 bytes instead.
    EXPECT_EQ(ini.ReadIniText("S", "wide", ""), std::string(1022, 'a'));
    // Here 1021 letters and the two bytes make exactly 1023, so the character must stay.
    const std::string fits = std::string(1021, 'a') + "\x82\xA0" + "bbb";
    ini.WriteIniText("S", "fits", fits);
    EXPECT_EQ(ini.ReadIniText("S", "fits", ""), fits.substr(0, 1023));
}

TEST(TryStrToIntTest, FollowsTheIntegerTextRule) {
    // A leading $ marks hexadecimal digits filling 32 bits, the top bit being the sign: $FFFFFFFF
    // is -1, while the nine digits of $123456789 do not fit. Leading spaces are allowed, but not a
    // tab, trailing blanks or other text after the number. The 0x form is refused here; the
    // reading of integers from the file accepts it.
    const struct {
        const char* Text;
        bool Ok;
        int Value;
    } cases[] = {
        {"64", true, 64},
        {"   64", true, 64},
        {"+5", true, 5},
        {"-16", true, -16},
        {"000000000000012", true, 12},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"$40", true, 64},
        {"$7fffffff", true, INT_MAX},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT_MIN},
        {"  $10", true, 16},
        {"-$10", false, 0}, // a sign only before decimal digits
        {"+$10", false, 0},
        {"$-10", false, 0},
        {"$123456789", false, 0},
        {"$", false, 0},
        {"$G", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"64 ", false, 0},
        {"64abc", false, 0},
        {"- 5", false, 0},
        {"\t5", false, 0},
        {"0x40", false, 0},
        {"1.5", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects 12345, so finding it afterwards shows that a refused text left the
        // variable untouched.
        int value = 12345;
        EXPECT_EQ(TryStrToInt(c.Text, value), c.Ok) << '"' << c.Text << '"';
        EXPECT_EQ(value, c.Ok ? c.Value : 12345) << '"' << c.Text << '"';
    }
}

TEST_F(IniFileTest, IntegersAndFlagsReadByTheIniRule) {
    Put("[Config]\r\n"
        "hex=0x40\r\n"
        "upper=0X40\r\n"
        "blanks=  64  \r\n"
        "letters=64abc\r\n"
        "empty=\r\n"
        "allf=$FFFFFFFF\r\n"
        "min=-2147483648\r\n"
        "over=2147483648\r\n"
        "bare0x=0x\r\n"
        "quoted=\"12\"\r\n"
        "[ViewType]\r\n"
        "Descend=2\r\n"
        "TimeFirst=yes\r\n"
        "Logical=0\r\n");
    // The default 7 is none of the stored values, so it marks each text that is no integer.
    // "blanks" reads as 64 although the parser alone refuses a trailing blank, because the line's
    // blanks are dropped first; the quotes of "quoted" go the same way. INT_MIN is written as a
    // difference because 2147483648 does not fit an int.
    const struct {
        const char* Key;
        int Value;
    } cases[] = {{"hex", 64},
                 {"upper", 64},
                 {"blanks", 64},
                 {"letters", 7},
                 {"empty", 7},
                 {"allf", -1},
                 {"min", -2147483647 - 1},
                 {"over", 7},
                 {"bare0x", 7},
                 {"quoted", 12},
                 {"missing", 7}};
    TIniFile ini{TDosPath(IniPath)};
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadIniInt("Config", c.Key, 7), c.Value) << c.Key;
    // A flag is an integer that counts as true when it is not 0, so 2 is true. "yes" is no
    // integer, and the next two reads, with opposite defaults, show that the default is returned.
    EXPECT_TRUE(ini.ReadIniFlag("ViewType", "Descend", false));
    EXPECT_FALSE(ini.ReadIniFlag("ViewType", "TimeFirst", false));
    EXPECT_TRUE(ini.ReadIniFlag("ViewType", "TimeFirst", true));
    EXPECT_FALSE(ini.ReadIniFlag("ViewType", "Logical", true));
    EXPECT_EQ(IniValueToInt("0x", 3), 3);
    // The prefix must be followed by digits; a sign after it gives the default, as the bare prefix
    // does.
    EXPECT_EQ(IniValueToInt("0x-1", 3), 3);
}

TEST_F(IniFileTest, ANewFileGetsSectionsAndKeysInWriteOrderWithCrLf) {
    TIniFile ini{TDosPath(IniPath)};
    ini.WriteIniText("ViewType", "FindMask", "*.*");
    ini.WriteIniFlag("ViewType", "Descend", false);
    ini.WriteIniInt("Config", "Length", 64);
    ini.WriteIniInt("Window", "Left", -12);
    ini.WriteIniFlag("viewtype", "Logical", true); // joins the existing section
    // Sections stand in the order of their first write. Logical was written last but stands before
    // [Config], because it joined its own section and did not go to the end of the file.
    EXPECT_EQ(Text(), "[ViewType]\r\nFindMask=*.*\r\nDescend=0\r\nLogical=1\r\n"
                      "[Config]\r\nLength=64\r\n"
                      "[Window]\r\nLeft=-12\r\n");
    EXPECT_EQ(ini.ReadIniInt("Window", "Left", 0), -12);
    EXPECT_EQ(ini.FileName().Str(), IniPath);
}

TEST_F(IniFileTest, AWriteKeepsEveryOtherLineByteForByte) {
    Put("; settings, edited by hand\r\n"
        "[Config]\r\n"
        "  Length = 32  ; odd\r\n"
        "FontSize=9\n"
        "Length=48\r\n"
        "\r\n"
        "[Print]\n"
        "NameLen=20\n"
        "FontName=\"\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E\"\n"
        "\n"
        "junk without equals\r\n"
        "[Config]\r\n"
        "Editor=second section\r\n"
        "\r\n"
        "[Window]\r\n"
        "Left=1");
    TIniFile ini{TDosPath(IniPath)};
    // The line is kept up to and including its equals sign, and everything after it is replaced: "
    // Length = 32  ; odd" becomes "  Length =64", losing the trailing remark. The later Length=48
    // stays.
    ini.WriteIniInt("CONFIG", "length", 64);       // first of two, spelling kept
    // Editor exists, but only in the second [Config]. A write searches the first section as a read
    // does, so the key is added there and the read at the end of this test finds "ed".
    ini.WriteIniText("Config", "Editor", "ed");    // after the last key of the first section
    // The place is after the last line that is a key, not at the section's end: the blank line and
    // "junk without equals" also belong to [Print] and stay below.
    ini.WriteIniText("Print", "PosGap", "30");     // after the last key, before the blank line
    ini.WriteIniText("Window", "Top", "2");        // after a last line without a line break
    ini.WriteIniText("ViewType", "FindMask", "*"); // a new section at the end
    EXPECT_EQ(Text(), "; settings, edited by hand\r\n"
                      "[Config]\r\n"
                      "  Length =64\r\n"
                      "FontSize=9\n"
                      "Length=48\r\n"
                      "Editor=ed\r\n"
                      "\r\n"
                      "[Print]\n"
                      "NameLen=20\n"
                      "FontName=\"\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E\"\n"
                      "PosGap=30\r\n"
                      "\n"
                      "junk without equals\r\n"
                      "[Config]\r\n"
                      "Editor=second section\r\n"
                      "\r\n"
                      "[Window]\r\n"
                      "Left=1\r\n"
                      "Top=2\r\n"
                      "[ViewType]\r\n"
                      "FindMask=*\r\n");
    EXPECT_EQ(ini.ReadIniText("Config", "Editor", ""), "ed");
}

TEST_F(IniFileTest, ABatchReplacesTheFileOnceAndLeavesOutOnlyTheRefusedValues) {
    const std::string old = "; mine\r\n[Config]\r\nInitPath=C:\\old\\\r\nLength=40\r\n";
    Put(old);
    TIniFile ini{TDosPath(IniPath)};
    ini.BeginBatch();
    ini.WriteIniText("ViewType", "FindMask", "*.txt");
    // A line break in the value makes this one unwritable, so the old InitPath must survive. The
    // Editor value below fails for its zero byte; its length is given because the text would
    // otherwise end at "ed" and be accepted.
    ini.WriteIniText("Config", "InitPath", "C:\\a\r\nb\\");
    ini.WriteIniInt("Config", "Length", 64);
    ini.WriteIniText("Config", "Editor", std::string("ed\0x", 4));
    ini.WriteIniInt("Window", "Left", 3);
    EXPECT_EQ(Text(), old) << "a write reached the file before the end of the batch";
    // Reads during a batch still go to the file, so the pending 64 is not seen yet.
    EXPECT_EQ(ini.ReadIniInt("Config", "Length", 0), 40);
    int errors = 0;
    try {
        ini.CommitBatch();
    } catch (const EIniWriteError& e) {
        ++errors;
        EXPECT_EQ(e.what(), IniPath + CannotWrite);
    }
    // Two of the five values were refused, but the commit raises one error, and only after the
    // other three have been written.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(Text(), "; mine\r\n[Config]\r\nInitPath=C:\\old\\\r\nLength=64\r\n"
                      "[ViewType]\r\nFindMask=*.txt\r\n[Window]\r\nLeft=3\r\n");
    // The batch is over: a write goes to the file at once, and a refusal is raised at once.
    ini.WriteIniInt("Window", "Left", 4);
    EXPECT_EQ(ini.ReadIniInt("Window", "Left", 0), 4);
    ExpectRefused(ini, "Config", "InitPath", "a\nb");
}

TEST_F(IniFileTest, ABatchOnAFileThatCantBeWrittenFailsOnceAndChangesNothing) {
    const std::string original = "[Config]\r\nLength=64\r\n";
    Put(original);
    chmod(Temp.Join("vellitor.INI").c_str(), 0444);
    TIniFile ini{TDosPath(IniPath)};
    ini.BeginBatch();
    // The value equals the stored one, so the commit has nothing to write and the read-only mode
    // does not matter.
    ini.WriteIniInt("Config", "Length", 64);
    ini.CommitBatch(); // nothing to change, nothing refused
    ini.BeginBatch();
    ini.WriteIniInt("Config", "Length", 65);
    ini.WriteIniInt("Config", "FontSize", 9);
    EXPECT_THROW(ini.CommitBatch(), EIniWriteError);
    EXPECT_EQ(Text(), original);
}

TEST_F(IniFileTest, AFileOfTheNameInOtherCaseIsUsedWhenTheNameIsMissing) {
    // The exact name wins, then a single file that differs only in case. Where two such files
    // compete, as in the third row, neither is used and the first write makes vellitor.INI. In the
    // last row the longer name, the X in place of the dot and the folder do not count as matches.
    const struct {
        std::vector<std::string> Files, Dirs;
        std::string Used;
    } cases[] = {
        {{"vellitor.ini"}, {}, "vellitor.ini"},
        {{"VELLITOR.INI", "vellitor.INI"}, {}, "vellitor.INI"}, // the exact name first
        {{"vellitor.ini", "Vellitor.Ini"}, {}, "vellitor.INI"}, // which of two is not guessed
        {{"vellitor.ini.bak", "vellitorXINI"}, {"VELLITOR.ini"}, "vellitor.INI"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each row gets a folder of its own, since a file left by an earlier row would take part
        // in the search.
        const std::string dir = "case" + std::to_string(n++);
        SCOPED_TRACE(dir);
        Temp.MakeDir(dir);
        for (const std::string& name : c.Files)
            Temp.Write(dir + "/" + name, "[Config]\r\nLength=40\r\n");
        for (const std::string& name : c.Dirs)
            Temp.MakeDir(dir + "/" + name);
        TIniFile ini{TDosPath("C:\\" + dir + "\\vellitor.INI")};
        EXPECT_EQ(ini.FileName().Str(), "C:\\" + dir + "\\" + c.Used);
        ini.WriteIniInt("Config", "FontSize", 12);
        for (const std::string& name : c.Files) {
            std::string text;
            ASSERT_TRUE(ReadWholeFile(TNativePath(Temp.Join(dir + "/" + name)), text));
            // The new key must appear in the file that was used and in no other; in the third row
            // it appears in neither of the prepared files.
            EXPECT_EQ(text.find("FontSize=12") != std::string::npos, name == c.Used) << name;
        }
        // A used file that was prepared still has its Length=40, while one newly made by the write
        // has no such key and gives the default 64.
        const bool existed = std::find(c.Files.begin(), c.Files.end(), c.Used) != c.Files.end();
        EXPECT_EQ(ini.ReadIniInt("Config", "Length", 64), existed ? 40 : 64);
    }
}

TEST_F(IniFileTest, AnEqualValueLeavesTheFileAlone) {
    const std::string original = "[Config]\r\nFontName = \"Mono\"  \r\nLength=64\n";
    Put(original);
    // The file is read-only: only a write that changes something is refused.
    chmod(Temp.Join("vellitor.INI").c_str(), 0444);
    TIniFile ini{TDosPath(IniPath)};
    // The comparison uses the value as a read gives it, without quotes and blanks. Comparing the
    // raw text would rewrite the line, and the read-only file would refuse that.
    ini.WriteIniText("Config", "FontName", "Mono");
    ini.WriteIniInt("config", "LENGTH", 64);
    EXPECT_EQ(Text(), original);
    ExpectRefused(ini, "Config", "Length", "65");
    EXPECT_EQ(Text(), original);
}

TEST_F(IniFileTest, ReadOnlyFileAndUnwritableFolderRaiseTheMessage) {
    Put("[Config]\r\nLength=64\r\n");
    chmod(Temp.Join("vellitor.INI").c_str(), 0444);
    TIniFile ini{TDosPath(IniPath)};
    ExpectRefused(ini, "Config", "FontSize", "9");
    EXPECT_EQ(Text(), "[Config]\r\nLength=64\r\n");
    // A folder that is a plain file can't take the file, even for root, who ignores permission
    // bits.
    Temp.Write("blocker", "not a folder");
    const std::string blocked = "C:\\blocker\\vellitor.INI";
    TIniFile under{TDosPath(blocked)};
    // The message must carry this object's own path, so the path is passed in place of IniPath.
    ExpectRefused(under, "Config", "Length", "64", blocked);
}

// A file in the user's configuration folder: its folders are made by the first write, private,
// and not before; where they can't be made the message names the file.
TEST_F(IniFileTest, AFileWhoseFolderMayBeMissingGetsItAtTheFirstWrite) {
    const std::string path = "C:\\config\\vellitor\\vellitor.INI";
    // The second argument asks for missing folders to be made. Reading does not make them: the
    // check below comes after a read and a pending write.
    TIniFile ini{TDosPath(path), true};
    EXPECT_EQ(ini.ReadIniInt("Config", "Length", 64), 64);
    ini.BeginBatch();
    // This is the same number the read above gave as its default, but with no file there is no
    // stored value to equal, so it must be written.
    ini.WriteIniInt("Config", "Length", 64);
    EXPECT_FALSE(DirectoryExistsNative(TNativePath(Temp.Join("config"))))
        << "made before the write";
    ini.CommitBatch();
    std::string text;
    ASSERT_TRUE(ReadWholeFile(TNativePath(Temp.Join("config/vellitor/vellitor.INI")), text));
    EXPECT_EQ(text, "[Config]\r\nLength=64\r\n");
    for (const char* dir : {"config", "config/vellitor"}) {
        struct stat st;
        ASSERT_EQ(stat(Temp.Join(dir).c_str(), &st), 0);
        // The mask 07777 takes in the set-id and sticky bits too, so the mode must be exactly 0700
        // on both levels that were made.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
    }
    // A fresh object and the default 0 make sure that the 64 comes from the file.
    EXPECT_EQ(TIniFile(TDosPath(path), true).ReadIniInt("Config", "Length", 0), 64);

    // Without the request no folder is made; a plain file in the way stops the request too.
    TIniFile plain{TDosPath("C:\\other\\vellitor.INI")};
    ExpectRefused(plain, "Config", "Length", "64", "C:\\other\\vellitor.INI");
    EXPECT_FALSE(DirectoryExistsNative(TNativePath(Temp.Join("other"))));
    Temp.Write("blocker", "not a folder");
    TIniFile blocked{TDosPath("C:\\blocker\\vellitor\\vellitor.INI"), true};
    // Asking for folders does not help when a plain file stands where one is needed: vellitor
    // can't be made under blocker, and the write ends in the usual error.
    ExpectRefused(blocked, "Config", "Length", "64", "C:\\blocker\\vellitor\\vellitor.INI");
}

TEST_F(IniFileTest, AFileThatCantBeReadIsNotReplaced) {
    // A folder of the file's name can't be read as a file. For a read that is the same as a
    // missing file, but a write must tell the two apart, or it would take the content for empty
    // and put a new file in its place.
    Temp.MakeDir("vellitor.INI");
    TIniFile ini{TDosPath(IniPath)};
    EXPECT_EQ(ini.ReadIniText("S", "k", "d"), "d");
    ExpectRefused(ini, "S", "k", "v");
    struct stat st;
    ASSERT_EQ(stat(Temp.Join("vellitor.INI").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(IniFileTest, ValuesAndNamesThatWouldAddLinesAreRefused) {
    const std::string original = "[S]\r\nk=1\r\n";
    Put(original);
    // Any of these would change the file's structure and not just one value. "k=x" with the value
    // 2 would read back as key k with the value "x=2", "[x]" would look like a section line, ";k"
    // like a comment, and "S]x" would close its header early. The length 3 keeps the zero byte in
    // its value.
    const struct {
        const char* Section;
        const char* Key;
        std::string Value;
    } cases[] = {
        {"S", "k", "2\r\n[Evil]\r\nx=1"},
        {"S", "k", "2\r"},
        {"S", "k", "2\n"},
        {"S", "k", std::string("2\0x", 3)},
        {"S", "k\r\nx", "2"},
        {"S\n", "k", "2"},
        {"S", "k=x", "2"},
        {"S]x", "k", "2"},
        {"S", "[x]", "2"},
        {"S", ";k", "2"},
    };
    TIniFile ini{TDosPath(IniPath)};
    for (const auto& c : cases) {
        ExpectRefused(ini, c.Section, c.Key, c.Value);
        // The text is compared after each row, so a partial write shows up at the row that caused
        // it.
        EXPECT_EQ(Text(), original) << c.Key;
    }
}

} // namespace
