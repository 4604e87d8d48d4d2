/*
 * Exercises the mapping between CP932 DOS paths and native paths over a drive table whose roots
 * are temporary folders. The fixture tests work on state shared by the whole process: the drive
 * table, the current directory and the directory remembered for each drive. SetUp therefore starts
 * each test in C:\, and several tests enter D first and C last, so that relative paths on both
 * drives have a known base. Most expected values are written out as bytes or literal names rather
 * than computed by the converters under test.
 */
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "support/TempDir.h"

namespace {

// C: and D: on temporary folders, E: on a folder that does not exist.
class DosPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Temp.MakeDir("c"));
        ASSERT_TRUE(Temp.MakeDir("d"));
        C = Temp.Join("c");
        D = Temp.Join("d");
        SetDriveTable(
            {{'C', C, dtFixed}, {'D', D, dtRemovable}, {'E', Temp.Join("gone"), dtFixed}});
        ASSERT_TRUE(SetCurrentDir(TDosPath("C:\\")));
    }
    // The table and the current directory outlive the test object, so both are put back here;
    // otherwise the process would stay inside a temporary folder of a finished test.
    void TearDown() override {
        ResetDriveTable();
        if (chdir("/") != 0)
            ADD_FAILURE() << "chdir /";
    }

    TTempDir Temp;
    // Native roots of the two drives, without a final slash, so tests append "/name" to them.
    std::string C, D;
};

TEST_F(DosPathTest, ExpandFileNameResolvesLikeWindows) {
    ASSERT_TRUE(Temp.MakeDir("c/memo"));
    ASSERT_TRUE(Temp.MakeDir("c/memo/sub"));
    ASSERT_TRUE(Temp.MakeDir("d/work"));
    ASSERT_TRUE(SetCurrentDir(TDosPath("D:\\work")));
    // Entering C after D leaves C:\memo\sub current while D still remembers \work, which is the
    // base for "D:rel" and "d:" in the cases below.
    ASSERT_TRUE(SetCurrentDir(TDosPath("c:\\memo\\sub")));
    const std::string so = "\x83\x5C"; // ソ: its second byte is 0x5C
    const struct {
        std::string In, Out;
    } cases[] = {
        {"a.txt", "C:\\memo\\sub\\a.txt"},
        {".", "C:\\memo\\sub"},
        {"..\\x", "C:\\memo\\x"},
        {"..\\..\\..\\..\\x", "C:\\x"},
        {"C:\\..", "C:\\"},
        {"\\x\\y\\", "C:\\x\\y"},
        {"/x//y/./z/", "C:\\x\\y\\z"},
        {"D:rel", "D:\\work\\rel"},
        {"d:", "D:\\work"},
        {"d:\\", "D:\\"},
        {"c:x", "C:\\memo\\sub\\x"}, // the current drive's own directory
        {"E:x", "E:\\x"},            // no directory was ever current on E:
        {"C:\\" + so, "C:\\" + so},
        {"C:\\a" + so + "\\", "C:\\a" + so},
        {so + "\\" + so, "C:\\memo\\sub\\" + so + "\\" + so},
    };
    // From C:\memo\sub, the first two ".." of "..\..\..\..\x" reach the root and the other two
    // stay there, which gives C:\x. A final separator is dropped except after a bare root, and the
    // 0x5C inside ソ must not count as one.
    for (const auto& c : cases)
        EXPECT_EQ(ExpandFileName(TDosPath(c.In)).Str(), c.Out) << c.In;
}

TEST_F(DosPathTest, CurrentDirectoryPerDrive) {
    ASSERT_TRUE(Temp.MakeDir("c/memo"));
    ASSERT_TRUE(Temp.MakeDir("d/work"));
    ASSERT_TRUE(Temp.Write("c/file", ""));
    EXPECT_EQ(GetCurrentDir().Str(), "C:\\");
    ASSERT_TRUE(SetCurrentDir(TDosPath("d:/work/")));
    EXPECT_EQ(GetCurrentDir().Str(), "D:\\work");
    ASSERT_TRUE(SetCurrentDir(TDosPath("C:memo")));
    EXPECT_EQ(GetCurrentDir().Str(), "C:\\memo");
    EXPECT_EQ(GetDriveCurrentDir('d').Str(), "D:\\work");
    EXPECT_EQ(GetDriveCurrentDir('C').Str(), "C:\\memo");
    // A drive that was never entered answers with its root, and the missing folder behind E makes
    // no difference.
    EXPECT_EQ(GetDriveCurrentDir('E').Str(), "E:\\");

    // The reason comes with the failure: the folder list shows it as a DOS error number.
    EXPECT_EQ(SetCurrentDir(TDosPath("C:\\file")).Error(), ENOTDIR);
    EXPECT_EQ(SetCurrentDir(TDosPath("C:\\missing")).Error(), ENOENT);
    EXPECT_EQ(SetCurrentDir(TDosPath("E:\\")).Error(), ENOENT);
    EXPECT_EQ(SetCurrentDir(TDosPath("Q:\\")).Error(), ENOENT);
    EXPECT_EQ(SetCurrentDir(TDosPath("")).Error(), ENOENT);
    // None of the five refused changes may move the current directory, not even in part.
    EXPECT_EQ(GetCurrentDir().Str(), "C:\\memo");

    // A chdir behind our back shows in the next answer.
    ASSERT_EQ(chdir((D + "/work").c_str()), 0);
    // The plain chdir bypasses SetCurrentDir, so the answer has to come from the process's real
    // directory, mapped back through D's root, and not from the last path that was entered.
    EXPECT_EQ(GetCurrentDir().Str(), "D:\\work");
}

TEST_F(DosPathTest, EnteredThroughLinkKeepsTheLinkName) {
    ASSERT_TRUE(Temp.MakeDir("c/real"));
    ASSERT_EQ(symlink("real", (C + "/link").c_str()), 0);
    ASSERT_TRUE(SetCurrentDir(TDosPath("C:\\link")));
    // getcwd resolves links and would lead to C:\real, so the name used for entering has to be
    // remembered.
    EXPECT_EQ(GetCurrentDir().Str(), "C:\\link");
}

// The current folder changed behind the program's back shows as it is now, in both forms alike.
TEST_F(DosPathTest, CurrentFolderChangedBehindOurBackShowsAsItIsNow) {
    // An empty From marks the case that repoints the link instead of renaming a folder. Dos and
    // Native are the two forms expected afterwards, Native being relative to C's root.
    const struct {
        const char* What;
        std::string Entered, From, To, Dos, Native;
    } cases[] = {
        {"folder renamed", "C:\\old", "c/old", "c/new", "C:\\new", "/new"},
        {"parent renamed", "C:\\up\\in", "c/up", "c/top", "C:\\top\\in", "/top/in"},
        {"link retargeted", "C:\\link", "", "", "C:\\real", "/real"},
    };
    ASSERT_TRUE(Temp.MakeDir("c/old"));
    ASSERT_TRUE(Temp.MakeDir("c/up"));
    ASSERT_TRUE(Temp.MakeDir("c/up/in"));
    ASSERT_TRUE(Temp.MakeDir("c/real"));
    ASSERT_TRUE(Temp.MakeDir("c/other"));
    ASSERT_EQ(symlink("real", (C + "/link").c_str()), 0);
    for (const auto& c : cases) {
        ASSERT_TRUE(SetCurrentDir(TDosPath(c.Entered))) << c.What;
        // Confirms that the entered name is reported before the change, so that the later checks
        // really see a remembered path going stale.
        ASSERT_EQ(GetCurrentDir().Str(), c.Entered) << c.What;
        if (c.From.empty()) {
            // The process stays in "real" while C:\link now leads to "other". The remembered name
            // still exists but names a different folder, so checking that it exists is not enough
            // and the answer must become C:\real.
            ASSERT_EQ(unlink((C + "/link").c_str()), 0);
            ASSERT_EQ(symlink("other", (C + "/link").c_str()), 0);
        } else {
            // A rename leaves the process in the same directory and changes only the path to it,
            // so the path that was entered no longer exists.
            ASSERT_EQ(rename(Temp.Join(c.From).c_str(), Temp.Join(c.To).c_str()), 0) << c.What;
        }
        EXPECT_EQ(GetCurrentDir().Str(), c.Dos) << c.What;
        EXPECT_EQ(GetCurrentDirNative().Str(), C + c.Native) << c.What;
        // The pair from one call must agree with what the two single calls gave.
        const auto [dos, native] = GetCurrentDirs();
        EXPECT_EQ(dos.Str(), c.Dos) << c.What;
        EXPECT_EQ(native.Str(), C + c.Native) << c.What;
    }
}

TEST_F(DosPathTest, DosAndNativeRoundTrip) {
    const std::string memo = Sjis("メモ");
    ASSERT_TRUE(Temp.MakeDir("c/メモ"));
    ASSERT_TRUE(Temp.Write("c/メモ/a.txt", "x"));
    EXPECT_EQ(DosToNative(TDosPath("C:\\" + memo + "\\a.txt")).Str(), C + "/メモ/a.txt");
    EXPECT_EQ(NativeToDos(TNativePath(C + "/メモ/a.txt")).Str(), "C:\\" + memo + "\\a.txt");
    // A drive root loses its final slash on the native side and regains the backslash on the DOS
    // side.
    EXPECT_EQ(DosToNative(TDosPath("c:/")).Str(), C);
    EXPECT_EQ(NativeToDos(TNativePath(C)).Str(), "C:\\");
    // The folders x and y do not exist, so repeated slashes, "." and ".." are resolved on the text
    // alone: "//x/./y/../z" becomes x/z.
    EXPECT_EQ(NativeToDos(TNativePath(C + "//x/./y/../z")).Str(), "C:\\x\\z");
    // A path that does not exist yet still maps, for files about to be made.
    EXPECT_EQ(DosToNative(TDosPath("D:\\" + memo + "\\new.txt")).Str(), D + "/メモ/new.txt");
    EXPECT_EQ(DosToNative(TDosPath("Q:\\x")).Str(), "");
    // The temporary folder lies above the drive roots and so belongs to no drive. An empty path is
    // the answer for that, for an unknown letter and for a relative native path.
    EXPECT_EQ(NativeToDos(TNativePath(Temp.Path())).Str(), "");
    EXPECT_EQ(NativeToDos(TNativePath("relative/x")).Str(), "");
}

TEST_F(DosPathTest, RawShiftJisNameIsReached) {
    const std::string so = "\x83\x5C.txt"; // ソ.txt in Shift-JIS, not UTF-8
    ASSERT_TRUE(Temp.Write("c/" + so, "old"));
    // The bytes 0x83 0x5C are not valid UTF-8, so the name is taken as CP932 already and passes
    // through unchanged.
    EXPECT_EQ(NativeNameToCp932(so), so);
    EXPECT_EQ(NativeToDos(TNativePath(C + "/" + so)).Str(), "C:\\" + so);
    // No file has the UTF-8 spelling yet, so the name made of the raw bytes is the one found.
    EXPECT_EQ(DosToNative(TDosPath("C:\\" + so)).Str(), C + "/" + so);
    // Once the UTF-8 name exists too, it wins.
    ASSERT_TRUE(Temp.Write("c/ソ.txt", "new"));
    EXPECT_EQ(DosToNative(TDosPath("C:\\" + so)).Str(), C + "/ソ.txt");
}

// Whatever has no CP932 form or would be misread becomes one middle dot, 0x81 0x45. The result
// then holds no separator, drive colon or control character and can stand as a single component of
// a DOS path.
TEST_F(DosPathTest, NativeNameToCp932) {
    const struct {
        std::string Native, Cp932;
    } cases[] = {
        {"abc.txt", "abc.txt"},
        {"メモ.txt", "\x83\x81\x83\x82.txt"},
        {"\x83\x5C\x95\x5C", "\x83\x5C\x95\x5C"}, // not UTF-8: taken as CP932 bytes
        {"caf\xE9", "caf\x81\x45"},               // a lead byte without its second byte is "・"
        {"\xE9.txt", "\x81\x45.txt"},
        {"a\xF0\x9F\x98\x80", "a\x81\x45"}, // no CP932 form
        {"a\\b", "a\x81\x45"
                 "b"}, // would read as a separator
        {"12:30", "12\x81\x45"
                  "30"},                    // would read as a drive colon
        {"\x83\x5C\\", "\x83\x5C\x81\x45"}, // raw ソ keeps its trail byte, the real '\' goes
        {"\xC2\xA5", "\x81\x45"},
        // Control characters would split an exported line or reach a terminal.
        {"new\nline\r.txt", "new\x81\x45line\x81\x45.txt"},
        {"\x1B[2J\t\x7F", "\x81\x45[2J\x81\x45\x81\x45"},
        {"\x01\x1F ~", "\x81\x45\x81\x45 ~"},
        {"\xE3\x83\xA1\n", "\x83\x81\x81\x45"}, // UTF-8 メ and LF
        {"\x83\x5C\x1B", "\x83\x5C\x81\x45"},   // raw ソ and ESC
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeNameToCp932(c.Native), c.Cp932) << testing::PrintToString(c.Native);
}

TEST_F(DosPathTest, LossyNamesMapBackWhenUnambiguous) {
    const char* names[] = {"a〜b.txt", "x\xF0\x9F\x98\x80.txt", "12:30.txt", "back\\slash.txt"};
    for (const char* name : names) {
        ASSERT_TRUE(Temp.Write(std::string("c/") + name, name));
        // The conversion can lose a character: "12:30.txt" becomes "12・30.txt". No file has that
        // literal name, so the way back depends on finding the one entry in the folder with the
        // same CP932 form.
        std::string dos = (NativeToDos(TNativePath(C + "/" + name))).Str();
        EXPECT_EQ(DosToNative(TDosPath(dos)).Str(), C + "/" + name) << name;
    }
    // Two names that both list as "p・.txt": neither is guessed.
    ASSERT_TRUE(Temp.Write("c/p\xF0\x9F\x98\x80.txt", "1"));
    ASSERT_TRUE(Temp.Write("c/p\xF0\x9F\x98\x81.txt", "2"));
    // With two candidates the result is the plain UTF-8 spelling, a file that does not exist, so a
    // caller fails to open it instead of reaching the wrong one of the two.
    EXPECT_EQ(DosToNative(TDosPath("C:\\p\x81\x45.txt")).Str(), C + "/p・.txt");
}

TEST_F(DosPathTest, LongestRootWinsComponentWise) {
    ASSERT_TRUE(Temp.MakeDir("c/mnt"));
    ASSERT_TRUE(Temp.MakeDir("c/mnt/a"));
    ASSERT_TRUE(Temp.MakeDir("c/mnt/ab"));
    // D's root lies inside C's, and F's root begins with the text of D's, so neither the first
    // match nor a plain prefix comparison gives the right drive.
    SetDriveTable(
        {{'C', C, dtFixed}, {'D', C + "/mnt/a/", dtFixed}, {'F', C + "/mnt/ab", dtFixed}});
    EXPECT_EQ(NativeToDos(TNativePath(C + "/mnt/a/x")).Str(), "D:\\x");
    EXPECT_EQ(NativeToDos(TNativePath(C + "/mnt/ab/x")).Str(), "F:\\x");
    // "/mnt/abc" begins with the text of F's root "/mnt/ab" but is a different component, so the
    // path falls back to C.
    EXPECT_EQ(NativeToDos(TNativePath(C + "/mnt/abc")).Str(), "C:\\mnt\\abc");
    EXPECT_EQ(NativeToDos(TNativePath(C + "/mnt/a")).Str(), "D:\\");
    EXPECT_EQ(DosToNative(TDosPath("D:\\x")).Str(),
              C + "/mnt/a/x"); // the root's final slash was dropped
}

TEST_F(DosPathTest, DriveTypes) {
    EXPECT_EQ(GetDriveType(TDosPath("C:\\")), dtFixed);
    EXPECT_EQ(GetDriveType(TDosPath("d:\\")), dtRemovable);
    EXPECT_EQ(GetDriveType(TDosPath("E:\\")), dtNoRootDir); // its root is gone
    EXPECT_EQ(GetDriveType(TDosPath("Q:\\")), dtNoRootDir); // no entry
    // Only the root of a drive has a type; a path below it gives dtNoRootDir even on a fixed
    // drive.
    EXPECT_EQ(GetDriveType(TDosPath("C:\\x")), dtNoRootDir);
    // The root is looked at on each call, not just when the table is set, so D loses its type as
    // soon as its folder is removed.
    ASSERT_EQ(rmdir(D.c_str()), 0);
    EXPECT_EQ(GetDriveType(TDosPath("D:\\")), dtNoRootDir);
}

TEST_F(DosPathTest, FileNameParts) {
    const std::string so = "\x83\x5C";
    EXPECT_EQ(ExtractFileName("C:\\a\\b.txt"), "b.txt");
    EXPECT_EQ(ExtractFileName("C:b"), "b");
    EXPECT_EQ(ExtractFileName("C:\\a\\" + so), so);
    EXPECT_EQ(ExtractFileName("C:\\a\\"), "");
    EXPECT_EQ(ChangeFileExt("C:\\app\\vellitor.exe", ".INI"), "C:\\app\\vellitor.INI");
    // The only dot belongs to a folder, so the extension is appended and nothing is replaced.
    EXPECT_EQ(ChangeFileExt("C:\\a.b\\c", ".INI"), "C:\\a.b\\c.INI");
    EXPECT_EQ(ChangeFileExt("x.tar.gz", ".z"), "x.tar.z");
    // Reading the 0x5C in ソ as the last separator would split the folder name; the extension must
    // still go after "f".
    EXPECT_EQ(ChangeFileExt("C:\\d." + so + "\\f", ".hlp"), "C:\\d." + so + "\\f.hlp");

    using TNames = std::vector<std::string_view>;
    // Separators of both kinds split, and leading, doubled or final ones add no empty names. "."
    // and ".." are kept as they are.
    EXPECT_EQ(SplitDosPath("memo\\" + so + "\\x/y"), (TNames{"memo", so, "x", "y"}));
    EXPECT_EQ(SplitDosPath("\\\\a//b\\"), (TNames{"a", "b"}));
    EXPECT_EQ(SplitDosPath(".\\..\\" + so), (TNames{".", "..", so}));
    EXPECT_EQ(SplitDosPath("\x81"), (TNames{"\x81"})); // a lead byte at the end stands alone
    EXPECT_EQ(SplitDosPath(""), TNames{});
}

// Unlike the CP932 form, the shown form keeps backslashes, colons and characters outside CP932.
// Control characters and bytes that cannot be decoded still become a middle dot.
TEST_F(DosPathTest, NativeNamesAreShownAsTheyAre) {
    const struct {
        std::string Native, Shown;
    } cases[] = {
        {"café.txt", "café.txt"},
        {"a\\b:c.txt", "a\\b:c.txt"},
        {"〜.txt", "〜.txt"},
        {"caf\x01.txt", "caf・.txt"},
        {"tab\there\x7F", "tab・here・"},
        {"\x83\x5C.txt", "ソ.txt"}, // not UTF-8: read as CP932
        {"caf\xE9", "caf・"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeNameToShownUtf8(c.Native), c.Shown) << testing::PrintToString(c.Native);
}

TEST_F(DosPathTest, TypedPathsReachTheNamesTyped) {
    ASSERT_TRUE(Temp.MakeDir("c/memo"));
    ASSERT_TRUE(Temp.MakeDir("c/memo/café"));
    ASSERT_TRUE(Temp.Write("c/memo/～.txt", "fullwidth tilde"));
    ASSERT_TRUE(Temp.MakeDir("d/work"));
    ASSERT_TRUE(SetCurrentDir(TDosPath("D:\\work")));
    ASSERT_TRUE(SetCurrentDir(TDosPath("C:\\memo")));
    const std::string memo = C + "/memo";
    const struct {
        std::string Typed, Native;
    } cases[] = {
        {"〜.txt", memo + "/〜.txt"}, // not the existing ～.txt that shares its CP932 form
        {"café.txt", memo + "/café.txt"},
        {"sub\\x.txt", memo + "/sub/x.txt"},
        {"sub/x.txt", memo + "/sub/x.txt"},
        {"..\\x.txt", C + "/x.txt"},
        {"..\\..\\..\\x", C + "/x"},
        {"\\x.txt", C + "/x.txt"},
        {"C:\\memo\\.\\y.txt", memo + "/y.txt"},
        {"d:\\y.txt", D + "/y.txt"},
        {"D:y.txt", D + "/work/y.txt"},
        {"caf・\\n.txt", memo + "/café/n.txt"}, // a folder found by the form the list showed
        {"cafè\\n.txt", memo + "/cafè/n.txt"},  // but never another name's folder
        {"Q:\\x", ""},
        {"", ""},
    };
    // Typed text is UTF-8 and relative to the folder passed in. "caf・" finds the folder café
    // because that is how café is listed, while "cafè" has the same CP932 form but is a different
    // name, so it is kept literally.
    for (const auto& c : cases)
        EXPECT_EQ(TypedPathToNative(c.Typed, TNativePath(memo)).Str(), c.Native) << c.Typed;
    EXPECT_EQ(TypedPathToNative("x", TNativePath(Temp.Path())).Str(), ""); // a folder on no drive
}

TEST_F(DosPathTest, EnteringANativeFolderTellsFoldersWithOneDosPathApart) {
    ASSERT_TRUE(Temp.MakeDir("c/a\\b"));
    ASSERT_TRUE(Temp.MakeDir("c/a・b"));
    ASSERT_TRUE(Temp.Write("c/a\\b/in.txt", ""));
    const std::string dos = "C:\\a" + Sjis("・") + "b";
    // Both folders have the DOS path C:\a・b, so only the native path can say which one is meant.
    ASSERT_TRUE(SetCurrentDirNative(TNativePath(C + "/a\\b")));
    EXPECT_EQ(GetCurrentDir().Str(), dos);
    EXPECT_EQ(GetCurrentDirNative().Str(), C + "/a\\b");
    // A relative lookup shows that the process itself is in the folder, since in.txt exists only
    // in "a\b".
    EXPECT_EQ(access("in.txt", F_OK), 0);
    // The drive keeps its directory by its native path too.
    ASSERT_TRUE(SetCurrentDir(TDosPath("D:\\")));
    EXPECT_EQ(GetDriveCurrentDir('C').Str(), dos);
    // Going back from the DOS path would lead to the folder literally named "a・b", so the
    // remembered native path is needed to get this one.
    EXPECT_EQ(GetDriveCurrentDirNative('c').Str(), C + "/a\\b");
    EXPECT_EQ(GetDriveCurrentDirNative('D').Str(), D);
    EXPECT_EQ(GetDriveCurrentDirNative('Q').Str(), "");
    ASSERT_TRUE(SetCurrentDirNative(TNativePath(C + "/a・b")));
    EXPECT_EQ(GetCurrentDirNative().Str(), C + "/a・b");

    EXPECT_FALSE(SetCurrentDirNative(TNativePath(Temp.Path()))); // on no drive
    EXPECT_FALSE(SetCurrentDirNative(TNativePath(C + "/a\\b/in.txt")));
    EXPECT_FALSE(SetCurrentDirNative(TNativePath(C + "/missing")));
    // The three refusals, for a folder on no drive, a file and a missing folder, leave the current
    // directory as it was.
    EXPECT_EQ(GetCurrentDirNative().Str(), C + "/a・b");
}

TEST(NativeJoinTest, Joins) {
    EXPECT_EQ(NativeJoin(TNativePath("/a"), "b").Str(), "/a/b");
    EXPECT_EQ(NativeJoin(TNativePath("/"), "b").Str(), "/b");
    EXPECT_EQ(NativeJoin(TNativePath("/a/"), "b").Str(), "/a/b");
    // An empty name adds nothing, not even a slash.
    EXPECT_EQ(NativeJoin(TNativePath("/a"), "").Str(), "/a");
}

} // namespace
