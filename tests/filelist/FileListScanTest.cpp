/*
 * Runs TFileList scans and refreshes against real files in a temporary folder. A refresh test
 * scans the folder first, changes files on disk, then calls RefreshList and checks which rows,
 * info texts and memos came through. A scan starts the list anew, while a refresh carries over
 * what is still valid, so the scan has to come first. The last test builds the expected rows a
 * second way, with DeleteRow and MergeEntry, and compares the two lists row by row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "filelist/EntryInfo.h"
#include "filelist/FileList.h"
#include "platform/DosPath.h"
#include "platform/FileSearch.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

namespace {

// Counts with FileCount, not RowCount: a list without files still has one empty row, and that row
// must not come out as a name.
std::vector<std::string> Names(const TFileList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.FileCount(); ++i)
        names.push_back(list.Row(i).Name);
    return names;
}

// Each memo is made from the name on its own row, so HasOwnMemo can tell a kept memo from one that
// was lost or ended up beside another file.
void SetMemos(TFileList& list) {
    for (int i = 0; i < list.FileCount(); ++i)
        list.SetCell(fcMemo, i, "m:" + list.Row(i).Name);
}

// Sets size and time only. That is enough to predict an info cell as long as the info text doesn't
// depend on the name.
TFoundFile Stamped(int64_t size, int64_t unixSeconds) {
    TFoundFile f;
    f.Size = size;
    f.Time = PackDosDateTime(unixSeconds);
    return f;
}

bool HasOwnMemo(const TFileList& list, int row) {
    return list.Cell(fcMemo, row) == "m:" + list.Row(row).Name;
}

TEST(FileListScanTest, ListsVisiblePlainFilesInOrder) {
    TTempDir dir;
    const int64_t stamp = 1173000000;
    for (const char* name : {"b.txt", "A.txt", "c.TXT", ".hidden"})
        ASSERT_TRUE(dir.Write(name, "12345"));
    ASSERT_TRUE(dir.SetMTime("A.txt", stamp));
    ASSERT_EQ(chmod(dir.Join("c.TXT").c_str(), 0444), 0);
    // The folder and the pipe have names the pattern would take, so only their type can keep them
    // out of the list.
    ASSERT_TRUE(dir.MakeDir("sub.txt"));
    ASSERT_EQ(mkfifo(dir.Join("pipe.txt").c_str(), 0600), 0);

    TFileList list(TestWorkers());
    list.AppendEntry({"old", 1, 0, 0, "old", {}}, false);
    list.AppendEntry({"older", 1, 0, 0, "older", {}}, false);
    list.SetCell(fcMemo, 0, "stale");
    // The scan has to drop these rows along with the selection and the memo; a fresh list would
    // pass those checks without proving anything.
    list.Select(1);
    struct : TFileListObserver {
        int Resets = 0;
        void Reset() override { ++Resets; }
    } events;
    list.SetObserver(&events);
    int found = 0;

    list.ScanDirectory(TNativePath(dir.Path()), "*.*", false, false, [&] { ++found; });
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A.txt", "b.txt", "c.TXT"}));
    // The callback runs once for each listed file; the hidden file, the folder and the pipe don't
    // count.
    EXPECT_EQ(found, 3);
    EXPECT_EQ(events.Resets, 1);
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(list.TopRow(), 0);
    EXPECT_EQ(list.Cell(fcMemo, 0), "");
    EXPECT_EQ(list.Cell(fcInfo, 0), FormatEntryInfo(Stamped(5, stamp), false));

    // The first flag picks the layout of the info text and the second the descending order, which
    // puts A.txt on row 2.
    list.ScanDirectory(TNativePath(dir.Path()), "*.*", true, true);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c.TXT", "b.txt", "A.txt"}));
    EXPECT_EQ(list.Cell(fcInfo, 2), FormatEntryInfo(Stamped(5, stamp), true));

    // A folder that isn't there empties the list instead of leaving the earlier rows. FindRow then
    // gives -1, which is ~0: not found, insert at 0.
    list.ScanDirectory(TNativePath(dir.Join("missing")), "*.*", false, false);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.FindRow("A.txt", false), -1);
}

TEST(FileListScanTest, RefreshFollowsTheFolderAndKeepsValidMemos) {
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        TTempDir dir;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            ASSERT_TRUE(dir.Write(name, "x"));
        TFileList list(TestWorkers());
        list.ScanDirectory(TNativePath(dir.Path()), "*.*", false, descending);
        SetMemos(list);

        std::filesystem::remove(dir.Join("b.txt"));
        // The size goes from 1 to 6 bytes, so the info differs even when both writes fall within
        // the same time stamp.
        ASSERT_TRUE(dir.Write("c.txt", "longer"));
        ASSERT_TRUE(dir.Write("ab.txt", "x"));
        ASSERT_TRUE(dir.Write("e.txt", "x"));
        int steps = 0;
        list.RefreshList(TNativePath(dir.Path()), "*.*", false, descending, [&] { ++steps; });

        std::vector<std::string> expected{"a.txt", "ab.txt", "c.txt", "d.txt", "e.txt"};
        if (descending)
            std::reverse(expected.begin(), expected.end());
        ASSERT_EQ(Names(list), expected);
        EXPECT_EQ(steps, 1 + 5);
        for (int i = 0; i < list.RowCount(); ++i) {
            const std::string& name = list.Row(i).Name;
            bool unchanged = name == "a.txt" || name == "d.txt";
            // The two checks together leave a changed or new row no memo at all; a memo that slid
            // over from a neighbour would fail the second one.
            EXPECT_EQ(HasOwnMemo(list, i), unchanged) << name;
            EXPECT_EQ(list.Cell(fcMemo, i).empty(), !unchanged) << name;
        }
        int c = list.FindRow("c.txt", descending);
        ASSERT_GE(c, 0);
        // The info text starts with the size, right-aligned in six columns: five blanks and a 6.
        EXPECT_EQ(list.Cell(fcInfo, c).substr(0, 6), "     6");
    }
}

TEST(FileListScanTest, RefreshAfterEveryFileWentLeavesTheEmptyList) {
    TTempDir dir;
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(dir.Write(name, "x"));
    TFileList list(TestWorkers());
    list.ScanDirectory(TNativePath(dir.Path()), "*.*", false, false);
    // The selected row is about to vanish with all the others, so the selection must come back to
    // the empty row 0.
    list.Select(2);
    for (const char* name : {"a", "b", "c"})
        std::filesystem::remove(dir.Join(name));
    list.RefreshList(TNativePath(dir.Path()), "*.*", false, false);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.Selected(), 0);

    // This refresh starts from the empty list, so the new file has to take over the empty row
    // rather than follow it.
    ASSERT_TRUE(dir.Write("new", "x"));
    list.RefreshList(TNativePath(dir.Path()), "*.*", false, false);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"new"}));
}

// On a case-sensitive file system README and readme are two files that CompareNames holds equal,
// and a file CP932 can't name is still reached by its native name.
TEST(FileListScanTest, RefreshKeepsEachFileOnItsOwnRow) {
    TTempDir dir;
    ASSERT_TRUE(dir.Write("README", "12345"));
    ASSERT_TRUE(dir.Write("readme", "1234567"));
    ASSERT_TRUE(dir.Write("\xF0\x9F\x98\x80.txt", "emoji"));
    TFileList list(TestWorkers());
    list.ScanDirectory(TNativePath(dir.Path()), "*.*", false, false);
    // Needs a case-sensitive file system; elsewhere the second write would replace the first file
    // and only two rows would come.
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.Row(2).Name, "\x81\x45.txt");
    SetMemos(list);

    ASSERT_TRUE(dir.Write("readme", "123456789"));
    for (int pass = 0; pass < 2; ++pass) {
        list.RefreshList(TNativePath(dir.Path()), "*.*", false, false);
        ASSERT_EQ(Names(list), (std::vector<std::string>{"README", "readme", "\x81\x45.txt"}));
        // Sizes 5 and 9 show that neither of the two equal-comparing files was given the other's
        // info.
        EXPECT_EQ(list.Cell(fcInfo, 0).substr(0, 6), "     5");
        EXPECT_EQ(list.Cell(fcInfo, 1).substr(0, 6), "     9");
        EXPECT_TRUE(HasOwnMemo(list, 0));
        EXPECT_TRUE(HasOwnMemo(list, 2));
        list.SetCell(fcMemo, 1, "m:readme"); // read again; the next pass must keep it
    }
}

// The refresh merges new files in one pass at the end; it must give exactly the rows that deleting
// each vanished row and merging each found file one by one gives.
TEST(FileListScanTest, RefreshMatchesMergingOneByOne) {
    // The fixed seed gives the same names and changes on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    auto randomName = [&] {
        std::string n;
        // One to three letters out of four, with two endings, make (4 + 16 + 64) * 2 = 168 names.
        // That leaves room for the 60 distinct ones the loop below waits for, and many of them
        // differ only in case.
        for (auto k = static_cast<int>(rng() % 3) + 1; k > 0; --k)
            n += "aAbB"[rng() % 4];
        return n + (rng() % 2 ? ".t" : ".T");
    };
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        TTempDir dir;
        std::set<std::string> names;
        while (names.size() < 60)
            names.insert(randomName());
        for (const auto& n : names)
            ASSERT_TRUE(dir.Write(n, "x"));
        TFileList list(TestWorkers());
        list.ScanDirectory(TNativePath(dir.Path()), "*.*", false, descending);
        SetMemos(list);
        // With the last row selected, rows that go or come above it move the selection, so the
        // final check covers that too.
        list.Select(list.RowCount() - 1);

        // Cases 2 and 3 do nothing, so about half of the files keep their info and must keep their
        // memos.
        for (const auto& n : names) {
            switch (rng() % 4) {
            case 0:
                std::filesystem::remove(dir.Join(n));
                break;
            case 1:
                ASSERT_TRUE(dir.Write(n, "changed"));
                break;
            }
        }
        // These names may hit files that exist or were just removed, so some rows change or come
        // back instead of being new.
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(dir.Write(randomName(), "new"));

        // Copied before the refresh, so both ways start from the same rows, memos and selection.
        TFileList expected = list;
        // The index stays put after a deletion because the next row moves into its place. RowCount
        // never falls below 1, so IsEmpty is what ends the loop once the last file has gone.
        for (int i = 0; i < expected.RowCount() && !expected.IsEmpty();) {
            if (FileExistsNative(NativeJoin(TNativePath(dir.Path()), expected.Row(i).Native)))
                ++i;
            else
                expected.DeleteRow(i);
        }
        SearchFiles(TestWorkers(), TNativePath(dir.Path()), "*.*",
                    [&](TFoundFile&& f) { expected.MergeEntry(f, false, descending); });

        list.RefreshList(TNativePath(dir.Path()), "*.*", false, descending);
        ASSERT_EQ(list.RowCount(), expected.RowCount());
        for (int i = 0; i < list.RowCount(); ++i) {
            // Compares native names, since these also show whether equal-comparing files stand in
            // the same order.
            EXPECT_EQ(list.Row(i).Native, expected.Row(i).Native) << i;
            EXPECT_EQ(list.Row(i).Info, expected.Row(i).Info) << i;
            EXPECT_EQ(list.Row(i).Memo, expected.Row(i).Memo) << i;
        }
        EXPECT_EQ(list.Selected(), expected.Selected());
    }
}

} // namespace
