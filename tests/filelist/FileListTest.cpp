/*
 * Checks TFileList in memory, with entries built by hand instead of read from a folder. Fill and
 * Found set up the rows, a call changes them, and the tests look at the cells, the selection, the
 * top row and the notifications that TEvents counts. Searching and merging rely on rows already in
 * the order passed to the call, because appending doesn't sort. Several tests attach the observer
 * only after the setup, so that the counts cover just the calls under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "filelist/CompareNames.h"
#include "filelist/EntryInfo.h"
#include "filelist/FileList.h"
#include "support/TestWorkers.h"

namespace {

// The second bytes, 0x41 and 0x61, are the ASCII codes of A and a. Ignoring case byte by byte
// therefore makes these two different characters equal, and the tests use them as names that
// compare equal but belong to different files.
const std::string A_KATA = "\x83\x41.txt";  // ア.txt
const std::string DI_KATA = "\x83\x61.txt"; // ヂ.txt

// The time is fixed, so two entries of one name differ in their info only through the size.
// Without a native name the program name serves as one, and two calls with the same name then
// stand for the same file.
TFoundFile Found(const std::string& name, int64_t size = 1, std::string native = {}) {
    TFoundFile f;
    f.Name = name;
    f.Size = size;
    // A packed DOS date counts years from 1980 in the bits from 25 up, here 27, with the month
    // from bit 21 and the day from bit 16. The low word holds the time and stays zero, which is
    // midnight.
    f.Time = (27u << 25) | (1u << 21) | (1u << 16); // 2007-01-01
    f.Native = native.empty() ? name : std::move(native);
    return f;
}

// Goes by RowCount, so an empty list gives one entry for its empty row, not an empty vector.
std::vector<std::string> Names(const TFileList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.RowCount(); ++i)
        names.push_back(list.Row(i).Name);
    return names;
}

// Appends in the order given. A test that searches or merges afterwards has to pass the names
// already sorted in the direction it will use.
void Fill(TFileList& list, const std::vector<std::string>& names) {
    for (const auto& n : names)
        list.AppendEntry(Found(n), false);
}

// Counts what a view hears; a change of rows must be announced before it is reported.
struct TEvents : TFileListObserver {
    int Resets = 0, Changed = 0, Selections = 0, Tops = 0, Inserts = 0, Removes = 0;
    // Announced is true between an announcement and its report. OutOfOrder stays true once set, so
    // one check at the end covers the whole sequence.
    bool Announced = false, OutOfOrder = false;
    void Attach(TFileList& list) { list.SetObserver(this); }
    // A second announcement before the first was reported counts as out of order, as changes must
    // not overlap.
    void Announce() {
        OutOfOrder = OutOfOrder || Announced;
        Announced = true;
    }
    // Takes the counter by reference, so inserts, removes and resets share one order check.
    void Report(int& count) {
        OutOfOrder = OutOfOrder || !Announced;
        Announced = false;
        ++count;
    }
    void RowsAboutToBeInserted(int, int) override { Announce(); }
    void RowsInserted() override { Report(Inserts); }
    void RowsAboutToBeRemoved(int, int) override { Announce(); }
    void RowsRemoved() override { Report(Removes); }
    void AboutToReset() override { Announce(); }
    void Reset() override { Report(Resets); }
    // Changed cells, the selection and the top row come without an announcement, so these three
    // only count.
    void RowsChanged(int, int) override { ++Changed; }
    void SelectionChanged() override { ++Selections; }
    void TopRowChanged() override { ++Tops; }
};

TEST(FileListTest, NewAndClearedListIsOneEmptyRow) {
    TFileList list(TestWorkers());
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.FileCount(), 0);
    // -1 is ~0, the insertion point of an empty list, and it is the same in both directions.
    EXPECT_EQ(list.FindRow("a", false), -1);
    EXPECT_EQ(list.FindRow("a", true), -1);

    Fill(list, {"a", "b", "c"});
    list.Select(2);
    list.ClearList();
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(list.Cell(fcInfo, 0), "");
}

// The layout is the list's: the last one given holds for every row.
TEST(FileListTest, AppendFillsRowZeroFirstAndThenAppends) {
    TFileList list(TestWorkers());
    EXPECT_EQ(list.AppendEntry(Found("z", 5), false), 0);
    EXPECT_EQ(list.Cell(fcInfo, 0), FormatEntryInfo(Found("z", 5), false));
    // Row 0 was written with the other layout and must be rewritten by this call, though only row
    // 1 is added.
    EXPECT_EQ(list.AppendEntry(Found("a", 7), true), 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"z", "a"}));
    EXPECT_EQ(list.Cell(fcInfo, 0), FormatEntryInfo(Found("z", 5), true));
    EXPECT_EQ(list.Cell(fcInfo, 1), FormatEntryInfo(Found("a", 7), true));
    EXPECT_EQ(list.Cell(fcMemo, 1), "");
}

TEST(FileListTest, FindRowInsertionPointsInBothDirections) {
    // A hit gives the row, a miss the complement of the place to insert at. C among B, D, F
    // belongs before D at 1, so the result is ~1, or -2. A plain minus sign wouldn't do, since
    // place 0 would look like a hit on row 0.
    struct {
        bool Descending;
        std::vector<std::string> Rows;
        std::string Name;
        int Expected;
    } const cases[] = {
        {false, {"B", "D", "F"}, "A", ~0},
        {false, {"B", "D", "F"}, "C", ~1},
        {false, {"B", "D", "F"}, "E", ~2},
        {false, {"B", "D", "F"}, "G", ~3},
        {false, {"B", "D", "F"}, "d", 1},
        {true, {"F", "D", "B"}, "G", ~0},
        {true, {"F", "D", "B"}, "E", ~1},
        {true, {"F", "D", "B"}, "C", ~2},
        {true, {"F", "D", "B"}, "A", ~3},
        {true, {"F", "D", "B"}, "b", 2},
        {false, {"X"}, "x", 0},
        {false, {"X"}, "Y", ~1},
    };
    for (const auto& c : cases) {
        TFileList list(TestWorkers());
        Fill(list, c.Rows);
        EXPECT_EQ(list.FindRow(c.Name, c.Descending), c.Expected) << c.Name;
    }

    // FindRow goes by the comparison alone and reports another file's row as a hit. Telling the
    // two files apart is left to MergeEntry.
    TFileList list(TestWorkers());
    Fill(list, {A_KATA});
    EXPECT_EQ(list.FindRow(DI_KATA, false), 0);
}

TEST(FileListTest, MergeUpdatesInfoAndEmptiesMemoOnlyWhenInfoDiffers) {
    TFileList list(TestWorkers());
    Fill(list, {"a.txt", "c.txt"});
    list.SetCell(fcMemo, 0, "memo");

    EXPECT_EQ(list.MergeEntry(Found("a.txt"), false, false), 0); // same info: nothing changes
    EXPECT_EQ(list.Cell(fcMemo, 0), "memo");

    // Only the size differs, 2000 instead of 1. The file keeps its row and takes the new info, but
    // the memo belonged to the old contents and goes.
    EXPECT_EQ(list.MergeEntry(Found("a.txt", 2000), false, false), 0);
    EXPECT_EQ(list.Cell(fcInfo, 0), FormatEntryInfo(Found("a.txt", 2000), false));
    EXPECT_EQ(list.Cell(fcMemo, 0), "");
    EXPECT_EQ(list.RowCount(), 2);
}

TEST(FileListTest, MergeInsertsAtSortedPlace) {
    TFileList up(TestWorkers());
    Fill(up, {"b", "d"});
    // Each result is the row at the time of the call: c goes between b and d at 1, e after b, c, d
    // at 3, and a at 0, which pushes the other four down.
    EXPECT_EQ(up.MergeEntry(Found("c"), false, false), 1);
    EXPECT_EQ(up.MergeEntry(Found("e"), false, false), 3);
    EXPECT_EQ(up.MergeEntry(Found("a"), false, false), 0);
    EXPECT_EQ(Names(up), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    TFileList down(TestWorkers());
    Fill(down, {"d", "b"});
    EXPECT_EQ(down.MergeEntry(Found("c"), false, true), 1);
    EXPECT_EQ(down.MergeEntry(Found("a"), false, true), 3);
    EXPECT_EQ(Names(down), (std::vector<std::string>{"d", "c", "b", "a"}));

    // The first file takes over the empty row, so the count stays at 1.
    TFileList empty(TestWorkers());
    EXPECT_EQ(empty.MergeEntry(Found("x"), false, false), 0);
    EXPECT_EQ(empty.RowCount(), 1);
    EXPECT_EQ(empty.Cell(fcName, 0), "x");
}

// Names that compare equal but are different files must never share a row, or each refresh
// writes one file's info over the other's.
TEST(FileListTest, MergeKeepsEqualComparingNamesApart) {
    // The second name has to land behind the row it compares equal to, in descending order as
    // well: equal names keep the order they came in and aren't mirrored.
    struct {
        std::string First, Second;
        bool Descending;
    } const cases[] = {
        {A_KATA, DI_KATA, false},
        {"README", "readme", false},
        {"README", "readme", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Second);
        TFileList list(TestWorkers());
        Fill(list, c.Descending ? std::vector<std::string>{"z", c.First, "a"}
                                : std::vector<std::string>{"a", c.First, "z"});
        list.SetCell(fcMemo, 1, "first memo");
        const std::string firstInfo = list.Cell(fcInfo, 1);

        // Size 777 gives the second file an info of its own, so writing it over row 1 would show
        // in the checks below.
        EXPECT_EQ(list.MergeEntry(Found(c.Second, 777), false, c.Descending), 2);
        EXPECT_EQ(list.RowCount(), 4);
        EXPECT_EQ(list.Cell(fcName, 1), c.First);
        EXPECT_EQ(list.Cell(fcInfo, 1), firstInfo);
        EXPECT_EQ(list.Cell(fcMemo, 1), "first memo");

        // Each later merge finds its own row, whichever equal row the search hits.
        list.SetCell(fcMemo, 2, "second memo");
        // Same size as in Fill, so the info is unchanged and the first memo must survive this
        // merge.
        EXPECT_EQ(list.MergeEntry(Found(c.First), false, c.Descending), 1);
        EXPECT_EQ(list.MergeEntry(Found(c.Second, 777), false, c.Descending), 2);
        // Only now does the second file's info differ, so row 2 alone loses its memo.
        EXPECT_EQ(list.MergeEntry(Found(c.Second, 778), false, c.Descending), 2);
        EXPECT_EQ(list.Cell(fcMemo, 1), "first memo");
        EXPECT_EQ(list.Cell(fcInfo, 1), firstInfo);
        EXPECT_EQ(list.Cell(fcMemo, 2), "");
        EXPECT_EQ(list.RowCount(), 4);
    }
}

// Two native names CP932 can't hold may map to the same program name.
TEST(FileListTest, MergeTellsFilesApartByNativeName) {
    const std::string name = "a\x81\x45.txt"; // a・.txt
    TFileList list(TestWorkers());
    list.AppendEntry(Found(name, 1, "a\xF0\x9F\x98\x80.txt"), false);
    list.SetCell(fcMemo, 0, "memo");
    // The program name is that of row 0, but the native name differs, so this is another file and
    // gets a row of its own behind it.
    EXPECT_EQ(list.MergeEntry(Found(name, 2, "a\xF0\x9F\x98\x83.txt"), false, false), 1);
    EXPECT_EQ(list.Cell(fcMemo, 0), "memo");
    // Row 0's own native name and size again: the merge must come back to it and find nothing to
    // change.
    EXPECT_EQ(list.MergeEntry(Found(name, 1, "a\xF0\x9F\x98\x80.txt"), false, false), 0);
    EXPECT_EQ(list.Cell(fcMemo, 0), "memo");
}

TEST(FileListTest, SortIsStableInBothDirectionsAndCarriesMemos) {
    TFileList list(TestWorkers());
    Fill(list, {"b", "B", "a", "A", "c"});
    for (int i = 0; i < list.RowCount(); ++i)
        list.SetCell(fcMemo, i, "m" + list.Row(i).Name);
    list.SetVisibleRows(2);
    // Row 3 holds A, which the sort moves to row 1. The selection stays at 3, as sorting keeps the
    // position and not the file; ReverseRows does the opposite.
    list.Select(3);
    list.SetTopRow(2);

    list.SortRows(false);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "A", "b", "B", "c"}));
    for (int i = 0; i < list.RowCount(); ++i)
        EXPECT_EQ(list.Cell(fcMemo, i), "m" + list.Row(i).Name);
    EXPECT_EQ(list.Selected(), 3);
    EXPECT_EQ(list.TopRow(), 2);

    list.SortRows(true);
    // Not the mirror of the ascending rows, which would be c, B, b, A, a. Equal names keep their
    // order, so b still stands before B.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "b", "B", "a", "A"}));
}

TEST(FileListTest, LargeSortMatchesStableSort) {
    std::mt19937 rng(7);
    // In ASCII the underscore and the bracket lie between the upper and lower case letters, so
    // their place depends on which way case is folded. 0xB1 is above 0x7F and would sort
    // differently as a signed char.
    const char letters[] = "aAbB_[0\xB1";
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        std::string n;
        // Takes one to four of eight characters; the - 1 leaves out the terminating zero. That
        // makes at most 8 + 64 + 512 + 4096 = 4680 names, so 5000 draws must contain duplicates.
        for (int k = rng() % 4 + 1; k > 0; --k)
            n += letters[rng() % (sizeof letters - 1)];
        names.push_back(n);
    }
    for (bool descending : {false, true}) {
        TFileList list(TestWorkers());
        // The native name carries the index of the entry, which is the only way to tell rows of
        // the same name apart and to see whether their order held.
        for (size_t i = 0; i < names.size(); ++i)
            list.AppendEntry(Found(names[i], 1, "n" + std::to_string(i)), false);
        std::vector<size_t> expected(names.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        // Sorts indices, and turns the comparison around for descending instead of reversing the
        // result, which would also reverse equal names.
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
            int c = CompareNames(names[a], names[b]);
            return descending ? c > 0 : c < 0;
        });
        list.SortRows(descending);
        ASSERT_EQ(list.RowCount(), static_cast<int>(names.size()));
        for (int j = 0; j < static_cast<int>(expected.size()); ++j)
            ASSERT_EQ(list.Row(j).Native, "n" + std::to_string(expected[static_cast<size_t>(j)]))
                << j;
    }
}

TEST(FileListTest, ReverseKeepsTheSelectedFile) {
    TFileList odd(TestWorkers());
    Fill(odd, {"a", "b", "c", "d", "e"});
    odd.Select(2);
    odd.ReverseRows();
    EXPECT_EQ(Names(odd), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    // Row i goes to count - 1 - i, so the middle row of five stays where it is: 5 - 1 - 2 = 2.
    EXPECT_EQ(odd.Selected(), 2);

    TFileList ten(TestWorkers());
    for (int i = 0; i < 10; ++i)
        ten.AppendEntry(Found(std::string(1, char('a' + i))), false);
    ten.SetVisibleRows(3);
    ten.Select(2);
    ten.ReverseRows();
    // 10 - 1 - 2 = 7, the new row of c. With three rows visible the top row must then be 5, 6 or 7
    // for the selection to be in view.
    EXPECT_EQ(ten.Selected(), 7);
    EXPECT_EQ(ten.Cell(fcName, 7), "c");
    EXPECT_GE(7, ten.TopRow());
    EXPECT_LT(7, ten.TopRow() + 3);

    TFileList empty(TestWorkers());
    TEvents events;
    events.Attach(empty);
    // There is nothing to turn around in an empty list, so a view must not hear of a reset.
    empty.ReverseRows();
    EXPECT_EQ(events.Resets + events.Selections, 0);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(FileListTest, DeleteRow) {
    TFileList only(TestWorkers());
    Fill(only, {"a"});
    only.SetCell(fcMemo, 0, "memo");
    // The last file's row is emptied and kept, with info and memo gone, because a list never has
    // fewer than one row.
    EXPECT_EQ(only.DeleteRow(0), 0);
    EXPECT_EQ(only.RowCount(), 1);
    EXPECT_TRUE(only.IsEmpty());
    EXPECT_EQ(only.Cell(fcInfo, 0), "");
    EXPECT_EQ(only.Cell(fcMemo, 0), "");

    TFileList list(TestWorkers());
    Fill(list, {"a", "b", "c"});
    list.Select(1);
    list.DeleteRow(1);
    // The selection keeps its number, and the row below moves up into it.
    EXPECT_EQ(list.Selected(), 1);
    EXPECT_EQ(list.Cell(fcName, 1), "c"); // the file that followed

    TEvents events;
    events.Attach(list);
    list.DeleteRow(1); // the selected last row
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a"}));
    // No row follows the deleted one, so the selection steps back to the row before, and this move
    // is reported once.
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(events.Removes, 1);
    EXPECT_EQ(events.Resets, 0);
    EXPECT_EQ(events.Selections, 1);
}

TEST(FileListTest, SelectScrollsIntoViewAndTopRowIsClamped) {
    TFileList list(TestWorkers());
    for (int i = 0; i < 10; ++i)
        list.AppendEntry(Found(std::string(1, char('a' + i))), false);
    list.SetVisibleRows(3);
    TEvents events;
    events.Attach(list);

    list.Select(5);
    // Scrolls no further than needed: with three rows visible, row 5 becomes the lowest one at top
    // row 5 - 3 + 1 = 3.
    EXPECT_EQ(list.TopRow(), 3);
    EXPECT_EQ(events.Selections, 1);
    EXPECT_EQ(events.Tops, 1);
    list.Select(4); // visible already
    EXPECT_EQ(list.TopRow(), 3);
    EXPECT_EQ(events.Tops, 1);
    list.Select(1);
    EXPECT_EQ(list.TopRow(), 1);

    list.SetTopRow(100);
    // The last page of ten rows starts at 10 - 3 = 7; no top row beyond that is taken.
    EXPECT_EQ(list.TopRow(), 7);
    list.SetTopRow(-5);
    EXPECT_EQ(list.TopRow(), 0);
    // Four moves: to 3, 1, 7 and 0. The selection that was already visible adds none.
    EXPECT_EQ(events.Tops, 4);

    // Rows going take the top row back within them.
    list.Select(9);
    EXPECT_EQ(list.TopRow(), 7);
    // Each deletion above the selection moves it up by one, 9 - 6 = 3. Four rows are left, so the
    // top row can be at most 4 - 3 = 1.
    for (int i = 0; i < 6; ++i)
        list.DeleteRow(0);
    EXPECT_EQ(list.TopRow(), 1);
    EXPECT_EQ(list.Selected(), 3);
}

TEST(FileListTest, UpdatesHoldNotificationsBackUntilTheOutermostEnd) {
    TFileList list(TestWorkers());
    Fill(list, {"a", "b", "c", "d"});
    list.SetVisibleRows(2);
    TEvents events;
    events.Attach(list);

    list.BeginUpdate();
    list.BeginUpdate();
    list.MergeEntry(Found("e"), false, false);
    list.SetCell(fcMemo, 0, "x");
    // Row 4 exists only through the merge above: inside an update the rows change at once, and
    // just the notifications wait.
    list.Select(4);
    list.EndUpdate();
    EXPECT_EQ(events.Resets + events.Changed + events.Selections + events.Tops, 0);
    list.EndUpdate();
    // The batch added a row, so one reset stands for everything in it. The cell change is covered
    // by the reset and isn't reported on its own.
    EXPECT_EQ(events.Resets, 1);
    EXPECT_EQ(events.Changed, 0);
    EXPECT_EQ(events.Selections, 1);
    EXPECT_EQ(events.Tops, 1);

    list.BeginUpdate();
    list.EndUpdate();
    list.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(events.Resets, 1);

    // Had the extra EndUpdate taken the nesting depth below zero, this change would not be
    // reported at once as it has to be.
    list.SetCell(fcMemo, 2, "y");
    EXPECT_EQ(events.Changed, 1);
}

// A view hears each change as the smallest thing that tells it: one inserted or removed row, a
// range of changed cells, or a reset for rows moved; always announced before the rows change.
TEST(FileListTest, ViewsHearRowRangesAnnouncedBeforeTheChange) {
    struct {
        const char* What;
        std::function<void(TFileList&)> Change;
        int Inserts, Removes, Resets, Changed;
    } cases[] = {
        {"merge a new name", [](TFileList& l) { l.MergeEntry(Found("bb"), false, false); }, 1, 0, 0,
         0},
        {"merge a changed file", [](TFileList& l) { l.MergeEntry(Found("b", 9), false, false); }, 0,
         0, 0, 1},
        {"merge an unchanged file", [](TFileList& l) { l.MergeEntry(Found("b"), false, false); }, 0,
         0, 0, 0},
        {"append", [](TFileList& l) { l.AppendEntry(Found("a0"), false); }, 1, 0, 0, 0},
        {"delete", [](TFileList& l) { l.DeleteRow(0); }, 0, 1, 0, 0},
        {"memo", [](TFileList& l) { l.SetCell(fcMemo, 1, "m"); }, 0, 0, 0, 1},
        {"sort sorted rows", [](TFileList& l) { l.SortRows(false); }, 0, 0, 0, 0},
        {"sort the other way", [](TFileList& l) { l.SortRows(true); }, 0, 0, 1, 0},
        {"reverse", [](TFileList& l) { l.ReverseRows(); }, 0, 0, 1, 0},
        {"clear", [](TFileList& l) { l.ClearList(); }, 0, 0, 1, 0},
        {"reorder info", [](TFileList& l) { l.ReorderInfo(true); }, 0, 0, 0, 1},
        {"batch of cells",
         [](TFileList& l) {
             // Rows 0 and 2 change, yet the view hears a single RowsChanged for the whole batch.
             l.BeginUpdate();
             l.SetCell(fcMemo, 0, "x");
             l.SetCell(fcMemo, 2, "y");
             l.EndUpdate();
         },
         0, 0, 0, 1},
        {"batch of rows",
         [](TFileList& l) {
             // The merge puts aa on row 1 and moves c to row 3, so the order of these calls
             // matters: before it there is no row 3 to delete. One row in and one row out are told
             // as one reset, not as an insert and a remove.
             l.BeginUpdate();
             l.SetCell(fcMemo, 0, "x");
             l.MergeEntry(Found("aa"), false, false);
             l.DeleteRow(3);
             l.EndUpdate();
         },
         0, 0, 1, 0},
    };
    // Every case gets a fresh list, and the observer comes after Fill, so the setup isn't counted.
    for (const auto& c : cases) {
        TFileList list(TestWorkers());
        Fill(list, {"a", "b", "c"});
        TEvents events;
        events.Attach(list);
        c.Change(list);
        EXPECT_FALSE(events.OutOfOrder) << c.What;
        EXPECT_FALSE(events.Announced) << c.What << ": announced, never reported";
        EXPECT_EQ(events.Inserts, c.Inserts) << c.What;
        EXPECT_EQ(events.Removes, c.Removes) << c.What;
        EXPECT_EQ(events.Resets, c.Resets) << c.What;
        EXPECT_EQ(events.Changed, c.Changed) << c.What;
    }

    // The list's one empty row is reused and emptied, never inserted or removed.
    TFileList list(TestWorkers());
    TEvents events;
    events.Attach(list);
    list.AppendEntry(Found("a"), false);
    list.DeleteRow(0);
    list.MergeEntry(Found("b"), false, false);
    EXPECT_EQ(events.Inserts + events.Removes + events.Resets, 0);
    // Filling the empty row, emptying it and filling it again are three changes of cells.
    EXPECT_EQ(events.Changed, 3);
}

TEST(FileListTest, ReorderInfoAndClearMemos) {
    TFileList empty(TestWorkers());
    // The empty row has no entry to format, so its info stays blank instead of showing a size of
    // zero.
    empty.ReorderInfo(true);
    EXPECT_EQ(empty.Cell(fcInfo, 0), "");

    TFileList list(TestWorkers());
    list.AppendEntry(Found("a.htm", 1234), false);
    list.AppendEntry(Found("b.txt", 99), false);
    // Copies of the first layout, to show that switching there and back gives exactly the same
    // text.
    const std::string a = list.Cell(fcInfo, 0), b = list.Cell(fcInfo, 1);
    list.ReorderInfo(true);
    EXPECT_EQ(list.Cell(fcInfo, 0), FormatEntryInfo(Found("a.htm", 1234), true));
    list.ReorderInfo(false);
    EXPECT_EQ(list.Cell(fcInfo, 0), a);
    EXPECT_EQ(list.Cell(fcInfo, 1), b);

    list.SetCell(fcMemo, 0, "m0");
    list.SetCell(fcMemo, 1, "m1");
    // The predicate gets the file name and picks the memos to drop; without one, as below, the
    // remaining memo goes too.
    list.ClearMemos([](const std::string& name) { return name.ends_with(".htm"); });
    EXPECT_EQ(list.Cell(fcMemo, 0), "");
    EXPECT_EQ(list.Cell(fcMemo, 1), "m1");
    list.ClearMemos();
    EXPECT_EQ(list.Cell(fcMemo, 1), "");
}

// While a lease is held every change of rows or cells is refused and leaves the rows as they
// were; the view's place still moves, and once the lease goes the changes are taken again.
TEST(FileListTest, ALeasedListRefusesEveryChange) {
    TFileList list(TestWorkers());
    Fill(list, {"a.txt", "b.txt", "c.txt"});
    TFileList other(TestWorkers());
    Fill(other, {"x.txt"});
    // The calls are refused for being made, not for what they would do: clearing memos throws
    // although no row has one.
    const struct {
        const char* What;
        std::function<void()> Change;
    } cases[] = {
        {"set cell", [&] { list.SetCell(fcMemo, 0, "memo"); }},
        {"shown memo", [&] { list.SetShownMemo(0, "memo", ""); }},
        {"clear", [&] { list.ClearList(); }},
        {"append", [&] { list.AppendEntry(Found("d.txt"), false); }},
        {"merge", [&] { list.MergeEntry(Found("d.txt"), false, false); }},
        {"delete", [&] { list.DeleteRow(0); }},
        {"sort", [&] { list.SortRows(true); }},
        {"reverse", [&] { list.ReverseRows(); }},
        {"apply refresh", [&] { list.ApplyRefresh({}, false, false); }},
        {"take rows", [&] { list.TakeRows(other); }},
        {"reorder info", [&] { list.ReorderInfo(true); }},
        {"clear memos", [&] { list.ClearMemos(); }},
    };
    {
        // The lease lasts until the end of this block, and the list takes changes again after the
        // brace.
        const TFileList::TReadLease lease = list.Lease();
        EXPECT_TRUE(list.Leased());
        for (const auto& c : cases)
            EXPECT_THROW(c.Change(), std::logic_error) << c.What;
        list.Select(2);
        EXPECT_EQ(list.Selected(), 2);
    }
    EXPECT_FALSE(list.Leased());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    // TakeRows has to refuse before it touches its source, or the other list would have lost its
    // rows to a call that failed.
    EXPECT_EQ(Names(other), (std::vector<std::string>{"x.txt"}));
    list.SetCell(fcMemo, 0, "memo");
    EXPECT_EQ(list.Cell(fcMemo, 0), "memo");
}

} // namespace
