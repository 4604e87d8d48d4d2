/*
 * Checks DOS timestamps, masks and the searches that list a folder's files and subdirectories. One
 * fixture holds an entry of each awkward kind, such as links, a pipe and a raw Shift-JIS name. The
 * other holds thousands of files, so that work moves to the worker pool, and its tests compare the
 * result with a plain readdir. The callback that receives files updates ordinary locals and
 * depends on being called for one file at a time, in the directory's order. The read-along
 * callback may run on several threads and therefore counts with atomics.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "platform/FileRing.h"
#include "platform/FileSearch.h"
#include "support/FaultTools.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"
#include "support/TimeZone.h"

namespace {

// Builds the expected value: years since 1980 from bit 25, then month, day, hour, minute and
// halved seconds. Seven bits of year reach 2107, as 2107 - 1980 is 127. The cast makes the result
// unsigned, since 127 << 25 reaches the sign bit of an int.
uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                                 minute << 5 | second / 2);
}

TEST(FileSearchTest, PacksLocalTimeAndClampsTheRange) {
    // Pins the zone, as the packed value is local time and would otherwise depend on the machine.
    TTimeZone utc("UTC");
    const struct {
        int64_t Unix;
        uint32_t Packed;
    } cases[] = {
        {1172984767, Dos(2007, 3, 4, 5, 6, 7)}, // odd second packs as the even one below
        {315532800, Dos(1980, 1, 1, 0, 0, 0)},
        {315532799, Dos(1980, 1, 1, 0, 0, 0)}, // 1979: clamped up
        {0, Dos(1980, 1, 1, 0, 0, 0)},
        {-86400, Dos(1980, 1, 1, 0, 0, 0)},
        {4354819199, Dos(2107, 12, 31, 23, 59, 59)},
        {4354819200, Dos(2107, 12, 31, 23, 59, 59)}, // 2108: clamped down
        {INT64_MAX, Dos(2107, 12, 31, 23, 59, 59)},
    };
    // The limits are tested one second to either side. INT64_MAX lies in a year that does not fit
    // the int field of struct tm, so the clamp must hold even where the conversion to local time
    // cannot succeed.
    for (const auto& c : cases)
        EXPECT_EQ(PackDosDateTime(c.Unix), c.Packed) << c.Unix;
    // Second 7 is stored as 7 / 2 = 3 in the low five bits, which reads back as 6.
    EXPECT_EQ(Dos(2007, 3, 4, 5, 6, 7) & 0x1F, 3u);
}

TEST(FileSearchTest, PacksInLocalTime) {
    // In a POSIX zone string the offset counts westward, so "JST-9" is nine hours ahead of UTC:
    // 05:06:07 becomes 14:06:07, and ten hours later the local date has moved on to the 5th.
    TTimeZone tokyo("JST-9");
    EXPECT_EQ(PackDosDateTime(1172984767), Dos(2007, 3, 4, 14, 6, 7));
    EXPECT_EQ(PackDosDateTime(1172984767 + 10 * 3600), Dos(2007, 3, 5, 0, 6, 7));
}

TEST(FileSearchTest, MaskMatchesTheWindowsWay) {
    const std::string me = Sjis("メ"), memo = Sjis("メモ");
    const struct {
        std::string Name, Mask;
        bool Match;
    } cases[] = {
        {"a.txt", "*.*", true},
        {"README", "*.*", true},
        {"abcd", "abc*.*", true},
        {"abc", "abc*.*", true},
        {"abd", "abc*.*", false},
        {"a", "a.*", true},
        {"README", "*.", true},
        {"a.txt", "*.", false},
        {"a", "a.", true},
        {"A.TXT", "*.txt", true},
        {"a.txt", "*.TXT", true},
        {"a.txt.bak", "*.txt", false},
        {"banana.txt", "*ana*.txt", true},
        {"ab.txt", "a*b*.txt", true},
        {"a", "?", true},
        {"ab", "?", false},
        {me, "?", true}, // a double-byte character is one
        {memo, "?", false},
        {memo + ".txt", "??.txt", true},
        {memo + ".txt", "?.txt", false},
        {memo + "x", "*?x", true},
        // A '?' takes one character other than a period, or nothing at a period or the end.
        {"a.txt", "a?.txt", true},
        {"ab.txt", "a?.txt", true},
        {"abc.txt", "a?.txt", false},
        {"a", "a??", true},
        {"ab", "a??", true},
        {"abc", "a??", true},
        {"abcd", "a??", false},
        {"a.b", "a?", false},
        {"ac", "a?c", false},
        {"a.c", "a?c", false},
        {"a..txt", "a?.txt", false}, // never the period itself
        {memo + ".txt", "???.txt", true},
        {"x.txt", "*a?.txt", false},
        {"xa.txt", "*a?.txt", true},
        {"a.b.txt", "a?.?.txt", true},
        {"a", "a?.*", true},
        {"a", "a?.", true},
        {"x", "", false},
        {"", "*", true},
        {Sjis("ア.txt"), Sjis("ヂ.txt"), false}, // trail bytes 0x41 and 0x61 are not letters
        {Sjis("Ａ"), Sjis("ａ"), false},         // full-width letters are not folded
        {"\xB1", "\xB1", true},                  // half-width katakana: one byte
    };
    // For "ac" against "a?c", the '?' takes the c because it is neither a period nor the end, and
    // nothing is left for the mask's own c. For "xa.txt" against "*a?.txt", the '?' stands at the
    // period and takes nothing, so the name matches.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Match)
            << testing::PrintToString(c.Name) << " / " << testing::PrintToString(c.Mask);
}

// A mask selects names within one folder, so a separator or a drive colon rules it out. The last
// case has a real backslash after ソ, which must be noticed although the 0x5C inside the character
// is passed over.
TEST(FileSearchTest, ListableMasks) {
    EXPECT_TRUE(IsListableMask("*.txt"));
    EXPECT_TRUE(IsListableMask(Sjis("ソ*"))); // 0x5C as a trail byte
    EXPECT_FALSE(IsListableMask(""));
    EXPECT_FALSE(IsListableMask("sub\\*.*"));
    EXPECT_FALSE(IsListableMask("sub/*.*"));
    EXPECT_FALSE(IsListableMask("c:*.*"));
    EXPECT_FALSE(IsListableMask(Sjis("ソ") + "\\*"));
}

class SearchFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Temp.Write("a.txt", "abc"));
        // The time is set after the write, which would change it. Its odd second shows the
        // rounding in the listing, and the zero time of old.txt shows the clamp.
        ASSERT_TRUE(Temp.SetMTime("a.txt", 1172984767));
        ASSERT_TRUE(Temp.Write("old.txt", ""));
        ASSERT_TRUE(Temp.SetMTime("old.txt", 0));
        ASSERT_TRUE(Temp.Write("ro.txt", "12345"));
        ASSERT_EQ(chmod(Temp.Join("ro.txt").c_str(), 0444), 0);
        ASSERT_TRUE(Temp.Write("big.bin", std::string(100000, 'x')));
        ASSERT_TRUE(Temp.Write("メモ.txt", "m"));
        ASSERT_TRUE(Temp.Write("\x83\x5C.txt", "raw"));
        ASSERT_TRUE(Temp.Write(".hidden", "h"));
        // The folder's name fits "*.txt", so only its type can keep it out of the files. The same
        // goes for the pipe and the links below.
        ASSERT_TRUE(Temp.MakeDir("sub.txt"));
        ASSERT_EQ(mkfifo(Temp.Join("fifo.txt").c_str(), 0644), 0);
        ASSERT_EQ(symlink("a.txt", Temp.Join("link.txt").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", Temp.Join("broken.txt").c_str()), 0);
        // The link points to itself, so following it fails with ELOOP, where the broken link fails
        // with ENOENT; neither may stop the search.
        ASSERT_EQ(symlink("loop.txt", Temp.Join("loop.txt").c_str()), 0);
        ASSERT_EQ(symlink("sub.txt", Temp.Join("dirlink.txt").c_str()), 0);
    }

    // Collects one search into a map keyed by the CP932 name. The order of arrival is lost here;
    // the large folder's tests check it. Pass ok to learn whether the search succeeded, since an
    // empty map alone does not tell.
    std::map<std::string, TFoundFile> Search(std::string_view mask, bool* ok = nullptr) {
        std::map<std::string, TFoundFile> files;
        bool result =
            SearchFiles(TestWorkers(), TNativePath(Temp.Path()), mask, [&](TFoundFile&& f) {
                // The assignment below would silently replace an earlier entry, so a file reported
                // twice is caught here.
                EXPECT_EQ(files.count(f.Name), 0u) << f.Name;
                // std::move is only a cast, so the key is copied from f.Name before the assignment
                // empties f.
                files[f.Name] = std::move(f);
            });
        if (ok)
            *ok = result;
        return files;
    }

    TTempDir Temp;
};

TEST_F(SearchFilesTest, ListsRegularVisibleFilesOnly) {
    TTimeZone utc("UTC");
    bool ok = false;
    std::map<std::string, TFoundFile> files = Search("*.*", &ok);
    EXPECT_TRUE(ok);
    std::vector<std::string> names;
    for (const auto& [name, file] : files)
        names.push_back(name);
    const std::string memo = Sjis("メモ.txt");
    std::vector<std::string> expected = {"\x83\x5C.txt", "a.txt",  "big.bin", "link.txt",
                                         "old.txt",      "ro.txt", memo};
    // The map iterates in std::string order, which compares bytes as unsigned, so the expected
    // names are sorted by the same rule and those starting with 0x83 come last.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    const TFoundFile& a = files["a.txt"];
    EXPECT_EQ(a.Size, 3);
    // The file's time ends in second 7, which packs to the same value as second 6.
    EXPECT_EQ(a.Time, Dos(2007, 3, 4, 5, 6, 6));
    EXPECT_EQ(a.Attr, uint32_t(faArchive));
    EXPECT_EQ(a.Native, "a.txt");
    EXPECT_EQ(files["old.txt"].Time, Dos(1980, 1, 1, 0, 0, 0));
    // Mode 0444 has no write permission for anyone; only the read-only bit is compared here,
    // whatever else is set.
    EXPECT_EQ(files["ro.txt"].Attr & faReadOnly, uint32_t(faReadOnly));
    EXPECT_EQ(files["ro.txt"].Size, 5);
    EXPECT_EQ(files["big.bin"].Size, 100000);
    EXPECT_EQ(files["link.txt"].Size, 3); // the target's, not the link's
    EXPECT_EQ(files["link.txt"].Time, a.Time);
    EXPECT_EQ(files[memo].Native, "メモ.txt");
    // Native keeps the name's own bytes, so a file whose name is not UTF-8 can be opened again by
    // it.
    EXPECT_EQ(files["\x83\x5C.txt"].Native, "\x83\x5C.txt");
}

TEST_F(SearchFilesTest, MaskIsMatchedOnTheCp932Name) {
    std::map<std::string, TFoundFile> files = Search(Sjis("メ*"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->second.Native, "メモ.txt");
    EXPECT_EQ(Search("*.BIN").size(), 1u);
    EXPECT_EQ(Search("?.txt").size(), 2u); // a.txt and the one-character ソ.txt
}

TEST_F(SearchFilesTest, RefusesWhatCannotBeListed) {
    bool ok = true;
    EXPECT_TRUE(Search("sub.txt\\*", &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Search("", &ok).empty());
    EXPECT_FALSE(ok);
    // Counts the reported files, so that a refused search is shown to hand out nothing before it
    // fails.
    int calls = 0;
    EXPECT_FALSE(SearchFiles(TestWorkers(), TNativePath(Temp.Join("missing")), "*.*",
                             [&](TFoundFile&&) { ++calls; }));
    EXPECT_FALSE(SearchFiles(TestWorkers(), TNativePath(Temp.Join("a.txt")), "*.*",
                             [&](TFoundFile&&) { ++calls; }));
    EXPECT_EQ(calls, 0);
    // A mask that fits no file is a success with no calls, unlike the failures above.
    EXPECT_TRUE(SearchFiles(TestWorkers(), TNativePath(Temp.Path()), "*.none",
                            [&](TFoundFile&&) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

// The error number comes back; a link out of reach is skipped like a broken one, but a folder
// whose files can't be looked at is no empty folder.
TEST_F(SearchFilesTest, ErrorNumberSaysWhatStoppedTheSearch) {
    auto none = [](TFoundFile&&) {};
    EXPECT_EQ(FindFiles(TestWorkers(), TNativePath(Temp.Join("missing")), "*.*", none).Error(),
              ENOENT);
    EXPECT_EQ(FindFiles(TestWorkers(), TNativePath(Temp.Join("a.txt")), "*.*", none).Error(),
              ENOTDIR);
    // The folder itself is fine; the mask with a separator is what gives EINVAL.
    EXPECT_EQ(FindFiles(TestWorkers(), TNativePath(Temp.Path()), "sub.txt\\*", none).Error(),
              EINVAL);

    ASSERT_TRUE(Temp.MakeDir("private"));
    ASSERT_TRUE(Temp.Write("private/p.txt", "p"));
    ASSERT_TRUE(Temp.MakeDir("open"));
    ASSERT_TRUE(Temp.Write("open/o.txt", "o"));
    ASSERT_EQ(symlink("../private/p.txt", Temp.Join("open/to-private.txt").c_str()), 0);
    // The other user has to pass through the temporary folder to reach the two folders inside it.
    ASSERT_EQ(chmod(Temp.Path().c_str(), 0755), 0);
    // Others may read this folder but not enter it, so its names can be listed while looking at
    // the status of p.txt fails with EACCES.
    ASSERT_EQ(chmod(Temp.Join("private").c_str(), 0744), 0);
    std::vector<std::string> found;
    int inPrivate = 0, inOpen = 0;
    {
        // The change of user is confined to this block, and the results are kept in locals and
        // checked after it.
        TOtherUser user;
        inPrivate =
            FindFiles(TestWorkers(), TNativePath(Temp.Join("private")), "*.*", none).Error();
        inOpen =
            FindFiles(TestWorkers(), TNativePath(Temp.Join("open")), "*.*", [&](TFoundFile&& f) {
                found.push_back(f.Name);
            }).Error();
    }
    EXPECT_EQ(inPrivate, EACCES);
    // Following to-private.txt also fails with EACCES, but a link out of reach is left out without
    // failing the search.
    EXPECT_EQ(inOpen, 0);
    EXPECT_EQ(found, std::vector<std::string>{"o.txt"});
    ASSERT_EQ(chmod(Temp.Join("private").c_str(), 0755), 0);
}

// Asked for, the search's one read also gives what SearchSubDirs finds, whatever the mask, and
// lists the same files as without.
TEST_F(SearchFilesTest, TheSameReadGivesTheSubdirectories) {
    ASSERT_TRUE(Temp.MakeDir("フォルダ") && Temp.MakeDir(".git"));
    ASSERT_EQ(symlink("sub.txt", Temp.Join("to-sub").c_str()), 0);
    // The order of subdirectories is not part of the promise, so both lists are sorted as pairs of
    // CP932 and native name before they are compared.
    auto sorted = [](std::vector<TSubDir> dirs) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (TSubDir& d : dirs)
            pairs.emplace_back(d.Name, d.Native);
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    std::vector<TSubDir> own;
    ASSERT_TRUE(SearchSubDirs(TNativePath(Temp.Path()), own));
    const auto expected = sorted(own);
    // Pins the reference list first, so that the two searches cannot agree on a wrong answer.
    // Links to folders count as subdirectories, and .git is left out like a hidden file.
    ASSERT_EQ(expected,
              (std::vector<std::pair<std::string, std::string>>{{"dirlink.txt", "dirlink.txt"},
                                                                {"sub.txt", "sub.txt"},
                                                                {"to-sub", "to-sub"},
                                                                {Sjis("フォルダ"), "フォルダ"}}));
    // The last mask is refused for files, yet the subdirectories are still expected in full along
    // with the same error.
    for (const std::string_view mask : {"*.*", "*.txt", "none", "sub.txt\\*"}) {
        SCOPED_TRACE(mask);
        std::vector<std::string> alone, along;
        const TResult plain = FindFiles(TestWorkers(), TNativePath(Temp.Path()), mask,
                                        [&](TFoundFile&& f) { alone.push_back(f.Native); });
        std::vector<TSubDir> dirs;
        const TResult both = FindFiles(
            TestWorkers(), TNativePath(Temp.Path()), mask,
            [&](TFoundFile&& f) { along.push_back(f.Native); }, nullptr, &dirs);
        EXPECT_EQ(both.Error(), plain.Error());
        EXPECT_EQ(along, alone);
        EXPECT_EQ(sorted(dirs), expected);
    }
}

TEST_F(SearchFilesTest, FileExistence) {
    EXPECT_TRUE(FileExistsNative(TNativePath(Temp.Join("a.txt"))));
    EXPECT_TRUE(FileExistsNative(TNativePath(Temp.Join("link.txt"))));
    // Existence means that the path, with links followed, leads to something other than a folder.
    // A pipe therefore counts, while a link to a folder and a broken link do not.
    EXPECT_TRUE(FileExistsNative(TNativePath(Temp.Join("fifo.txt")))); // not a directory
    EXPECT_FALSE(FileExistsNative(TNativePath(Temp.Join("sub.txt"))));
    EXPECT_FALSE(FileExistsNative(TNativePath(Temp.Join("dirlink.txt"))));
    EXPECT_FALSE(FileExistsNative(TNativePath(Temp.Join("broken.txt"))));
    EXPECT_FALSE(FileExistsNative(TNativePath(Temp.Join("missing"))));
    EXPECT_FALSE(FileExistsNative(TNativePath("")));

    SetDriveTable({{'C', Temp.Path(), dtFixed}});
    EXPECT_TRUE(FileExists(TDosPath("c:\\a.txt")));
    EXPECT_TRUE(FileExists(TDosPath("C:\\" + Sjis("メモ.txt"))));
    EXPECT_FALSE(FileExists(TDosPath("C:\\sub.txt")));
    EXPECT_FALSE(FileExists(TDosPath("Q:\\a.txt")));
    EXPECT_FALSE(FileExists(TDosPath("")));
    // The drive table outlives this test, and the fixture has no teardown that would restore it.
    ResetDriveTable();
}

// A folder of many files, so that the search goes over to the worker pool part of the way.
class LargeFolderTest : public ::testing::Test {
protected:
    // Must stay large enough to bring in the worker pool; the tests below also count their reads
    // against it.
    static constexpr int Files = 3000;

    void SetUp() override {
        // Names, extensions and sizes vary with i, so a status attached to the wrong file is
        // likely to show. For i = 51 the name is メモ51.txt and the size is 1; every third name
        // differs between its native and CP932 forms.
        for (int i = 0; i < Files; ++i) {
            const std::string name =
                (i % 3 == 0 ? "メモ" : "memo") + std::to_string(i) + (i % 2 ? ".txt" : ".htm");
            ASSERT_TRUE(Temp.Write(name, std::string(static_cast<size_t>(i % 50), 'x')));
        }
        ASSERT_TRUE(Temp.MakeDir("sub.txt"));
    }

    // The regular files in the order a plain readdir gives them.
    std::vector<std::string> ReaddirOrder(std::string_view mask) const {
        std::vector<std::string> names;
        DIR* d = opendir(Temp.Path().c_str());
        while (dirent* e = readdir(d)) {
            struct stat st;
            // Applies the same rules as the search, one file at a time: no leading dot, a regular
            // file once links are followed, and the mask matched on the CP932 name.
            if (e->d_name[0] != '.' && stat(Temp.Join(e->d_name).c_str(), &st) == 0 &&
                S_ISREG(st.st_mode) && MatchesMask(NativeNameToCp932(e->d_name), mask))
                names.push_back(e->d_name);
        }
        closedir(d);
        return names;
    }

    TTempDir Temp;
};

TEST_F(LargeFolderTest, FilesComeInTheDirectorysOrderWithTheirOwnStatus) {
    for (const std::string_view mask : {"*.*", "*.htm"}) {
        SCOPED_TRACE(mask);
        std::vector<std::string> names;
        bool sizesRight = true;
        const TResult listed =
            FindFiles(TestWorkers(), TNativePath(Temp.Path()), mask, [&](TFoundFile&& f) {
                names.push_back(f.Native);
                struct stat st;
                // Each file is looked at again independently, so a size that belongs to another
                // file is caught. The flag stays false after the first mismatch, which gives one
                // failure instead of thousands.
                sizesRight = sizesRight && stat(Temp.Join(f.Native).c_str(), &st) == 0 &&
                             st.st_size == f.Size && f.Name == NativeNameToCp932(f.Native);
            });
        EXPECT_TRUE(listed);
        EXPECT_EQ(names, ReaddirOrder(mask));
        EXPECT_TRUE(sizesRight);
    }
}

// The read along a file's status runs wherever the status ran and comes back with that very file,
// for every listed file and for nothing else; the head it is given, through a ring or not, is the
// start of that file, up to its end or ReadAlongHead bytes.
TEST_F(LargeFolderTest, TheReadAlongComesWithItsOwnFile) {
    // This link, large.txt and exact.txt are the three reads expected beyond Files; the broken
    // link must add none.
    ASSERT_EQ(symlink("memo1.txt", Temp.Join("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("nothing", Temp.Join("broken.txt").c_str()), 0);
    ASSERT_TRUE(Temp.Write("large.txt", std::string(ReadAlongHead, 'a') + "beyond the head"));
    // Exactly as long as the head, so the boundary is tested beside large.txt, which has to be
    // cut.
    ASSERT_TRUE(Temp.Write("exact.txt", std::string(ReadAlongHead, 'e')));
    for (const bool rings : {false, true}) {
        // The permission is a setting for the whole process, which is why it is given back after
        // the loop.
        TFileRing::Allow(rings);
        // The counter runs on between searches, so only the difference from here belongs to this
        // pass.
        const size_t before = TFileRing::FilesRead();
        std::atomic<int> reads{0}, heads{0};
        const TReadAlong readAlong = [&](const TFoundFile& f, const std::string_view* head) {
            ++reads;
            std::string bytes;
            // A null head means that the bytes were not read in advance, so the callback reads the
            // file itself and cuts it to the same length. Both routes must give the same text.
            if (head) {
                ++heads;
                bytes = *head;
            } else if (ReadWholeFile(TNativePath(Temp.Join(f.Native)), bytes)) {
                // The minimum matters, because resizing a shorter file to ReadAlongHead would pad
                // it with zero bytes.
                bytes.resize(std::min(bytes.size(), ReadAlongHead));
            } else {
                return std::string("unread");
            }
            // Name, size and content together tie the result to one file: memo1.txt gives
            // "memo1.txt:1:x".
            return f.Native + ":" + std::to_string(f.Size) + ":" + bytes;
        };
        std::vector<std::string> names;
        int wrong = 0;
        std::vector<TSubDir> subdirs;
        const TResult listed = FindFiles(
            TestWorkers(), TNativePath(Temp.Path()), "*.*",
            [&](TFoundFile&& f) {
                names.push_back(f.Native);
                std::string bytes;
                ReadWholeFile(TNativePath(Temp.Join(f.Native)), bytes);
                bytes.resize(std::min(bytes.size(), ReadAlongHead));
                // The expected text is rebuilt from a separate read of the file, so a result that
                // reached the wrong file counts as wrong, as does "unread".
                wrong += f.Read != f.Native + ":" + std::to_string(f.Size) + ":" + bytes;
            },
            nullptr, &subdirs, &readAlong);
        EXPECT_TRUE(listed);
        EXPECT_EQ(names, ReaddirOrder("*.*"));
        EXPECT_EQ(wrong, 0) << rings;
        // The link to a file too, no folder, no broken link.
        EXPECT_EQ(reads.load(), Files + 3);
        ASSERT_EQ(subdirs.size(), 1u);
        // Heads come only through a ring, and do when the kernel gives rings.
        const size_t throughRings = TFileRing::FilesRead() - before;
        // With rings forbidden there must be no ring reads at all; with them allowed, some are
        // required only where the kernel offers them.
        EXPECT_EQ(throughRings > 0, rings && TFileRing::Usable());
        // Every head has to come from a file read through a ring, so heads cannot outnumber those
        // reads, and without rings there can be none.
        EXPECT_LE(static_cast<size_t>(heads.load()), throughRings);
    }
    TFileRing::Allow(true);
}

// What must come first (a watch of the files) runs while the folder is read, and no file is looked
// at before it has returned; what it raises ends the search.
TEST_F(LargeFolderTest, NoFileIsLookedAtBeforeTheFirstWorkReturns) {
    std::atomic<bool> ready{false};
    std::atomic<int> early{0}, read{0};
    const TReadAlong readAlong = [&](const TFoundFile&, const std::string_view*) {
        // Counts each call made while the first work is still running; the total must remain zero.
        early += ready ? 0 : 1;
        ++read;
        return std::string();
    };
    size_t files = 0;
    const TResult listed = FindFileBatches(
        TestWorkers(), TNativePath(Temp.Path()), "*.*",
        [&](TFoundBatch&& batch) { files += batch.Files.size(); }, false, &readAlong,
        [&] {
            // The pause leaves workers time to start too early, which would otherwise easily go
            // unnoticed.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ready = true;
        });
    EXPECT_EQ(listed.Error(), 0);
    EXPECT_EQ(files, static_cast<size_t>(Files));
    EXPECT_EQ(read, Files);
    EXPECT_EQ(early, 0);
    // An exception from the first work must reach the caller as it is and not turn into an error
    // number.
    EXPECT_THROW(FindFileBatches(
                     TestWorkers(), TNativePath(Temp.Path()), "*.*", [](TFoundBatch&&) {}, false,
                     nullptr, [] { throw std::runtime_error("no watch"); }),
                 std::runtime_error);
}

// The search goes on after the folder went as it did file by file: what is gone is no failure.
TEST_F(LargeFolderTest, AFolderThatVanishesWhileListedEndsTheListingWithoutAnError) {
    // The reference order is taken first, since the folder will be gone by the end of the search.
    const std::vector<std::string> before = ReaddirOrder("*.*");
    std::vector<std::string> names;
    const TResult listed =
        FindFiles(TestWorkers(), TNativePath(Temp.Path()), "*.*", [&](TFoundFile&& f) {
            // The first reported file triggers the removal of everything, in the middle of the
            // listing. Files whose status was already taken may still arrive; the others are
            // simply left out.
            if (names.empty()) {
                for (const std::string& name : before)
                    unlink(Temp.Join(name).c_str());
                // The subfolder has to go before its parent, as rmdir removes only empty folders.
                rmdir(Temp.Join("sub.txt").c_str());
                rmdir(Temp.Path().c_str());
            }
            names.push_back(f.Native);
        });
    EXPECT_EQ(listed.Error(), 0);
    // At least the file that triggered the removal was reported. The comparison below then
    // requires the names to be an unbroken run from the start of the directory's order.
    ASSERT_FALSE(names.empty());
    // What was still reported is in the directory's order.
    EXPECT_TRUE(std::equal(names.begin(), names.end(), before.begin()));
    ASSERT_TRUE(Temp.MakeDir("")); // for the cleanup
}

// Every status call fails on the workers; the first failure in the directory's order is the
// search's, after nothing was listed.
TEST_F(LargeFolderTest, AFolderThatCanBeReadButNotEnteredFailsAsAWhole) {
    // Read permission without search permission lets the names be read but makes every status call
    // fail with EACCES.
    ASSERT_EQ(chmod(Temp.Path().c_str(), 0444), 0);
    // Dropping root cannot be undone, so it happens in a child process that reports through its
    // exit code.
    const int exit = RunInChild([&] {
        // Root is not held back by permission bits, so the test must run as another user. The
        // group is changed first, because after setuid the right to change it is gone. Exit code 2
        // tells a failed switch from a wrong result, which is 1.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 2;
        int found = 0;
        const TResult listed = FindFiles(TestWorkers(), TNativePath(Temp.Path()), "*.*",
                                         [&](TFoundFile&&) { ++found; });
        return listed.Error() == EACCES && found == 0 ? 0 : 1;
    });
    // Access is restored before the result is checked, so the folder can be cleaned up either way.
    ASSERT_EQ(chmod(Temp.Path().c_str(), 0755), 0);
    EXPECT_EQ(exit, 0);
}

} // namespace
