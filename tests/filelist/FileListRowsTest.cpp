// How rows are kept: size and time as numbers behind the info text, names in one block that
// removals compact, memos apart, and the sort over folded name prefixes.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filelist/CompareNames.h"
#include "filelist/EntryInfo.h"
#include "filelist/FileList.h"
#include "platform/Cp932.h"
#include "support/TestWorkers.h"

namespace {

// The year starts at bit 25, the hour at bit 11 and the halved seconds at bit 0. In the cases
// below, flipping bit 25 thus turns 2007 into 2006, flipping bit 11 turns hour 5 into 4, and
// adding 1 adds two seconds.
uint32_t Pack(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
    return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s / 2);
}

// With an empty native name the list makes its own from the CP932 name, as the model of the
// removal test expects.
TFoundFile Found(const std::string& name, int64_t size, uint32_t time, std::string native = {}) {
    TFoundFile f;
    f.Name = name;
    f.Size = size;
    f.Time = time;
    f.Native = std::move(native);
    return f;
}

// Keeps the range of the latest report only. The bounds start at -1, so that no report can't be
// mistaken for a report of row 0.
struct TChanges : TFileListObserver {
    int Resets = 0, Changed = 0, First = -1, Last = -1;
    void Reset() override { ++Resets; }
    void RowsChanged(int first, int last) override {
        ++Changed;
        First = first;
        Last = last;
    }
};

// A file counts as changed exactly when its info text would change; the texts are the oracle.
TEST(FileListRowsTest, ChangeKeyIsTheShownInfoText) {
    const uint32_t t = Pack(2007, 3, 4, 5, 6, 6);
    struct {
        int64_t SizeA;
        uint32_t TimeA;
        int64_t SizeB;
        uint32_t TimeB;
    } const cases[] = {
        {5, t, 5, t},
        {5, t, 6, t},
        {99999, t, 100000, t},
        {100000, t, 100000, t},
        {100000, t, 250000, t},               // both "******"
        {int64_t(1) << 40, t, 123456, t},     // both "******"
        {-1, t, 100000, t},                   // a negative size shows asterisks too
        {5, t, 5, t + 1},                     // two seconds later
        {5, t, 5, t ^ (1u << 25)},            // another year
        {5, t, 5, t ^ (1u << 11)},            // another hour
        {5, Pack(2007, 3, 4, 5, 6, 7), 5, t}, // an odd second packs as the even one below
        {100000, t, 200000, t + 1},
    };
    for (const auto& c : cases) {
        const TFoundFile a = Found("a.txt", c.SizeA, c.TimeA);
        const TFoundFile b = Found("a.txt", c.SizeB, c.TimeB);
        for (bool timeFirst : {false, true}) {
            const bool same = FormatEntryInfo(a, timeFirst) == FormatEntryInfo(b, timeFirst);
            SCOPED_TRACE(FormatEntryInfo(a, timeFirst) + " / " + FormatEntryInfo(b, timeFirst));
            TFileList list(TestWorkers());
            list.AppendEntry(a, timeFirst);
            list.SetCell(fcMemo, 0, "memo");
            TChanges changes;
            list.SetObserver(&changes);
            EXPECT_EQ(list.MergeEntry(b, timeFirst, false), 0);
            EXPECT_EQ(list.RowCount(), 1);
            EXPECT_EQ(list.Cell(fcMemo, 0), same ? "memo" : "");
            EXPECT_EQ(changes.Changed, same ? 0 : 1);
            EXPECT_EQ(list.Cell(fcInfo, 0), FormatEntryInfo(b, timeFirst));
        }
    }
}

TEST(FileListRowsTest, LayoutToggleChangesNoRowAndRepaintsEveryInfoCell) {
    TFileList list(TestWorkers());
    const TFoundFile files[] = {Found("a.txt", 1234, Pack(1997, 1, 2, 3, 4, 6)),
                                Found("b.txt", 100000, Pack(2107, 12, 31, 23, 59, 58)),
                                Found("c.txt", 0, Pack(1980, 1, 1, 0, 0, 0), "c\xC3\xA9.txt")};
    for (const TFoundFile& f : files)
        list.AppendEntry(f, false);
    list.SetCell(fcMemo, 1, "memo");
    std::vector<TFileRow> before;
    for (int i = 0; i < list.RowCount(); ++i)
        before.push_back(list.Row(i));
    TChanges changes;
    list.SetObserver(&changes);

    list.ReorderInfo(true);
    EXPECT_EQ(changes.Changed, 1);
    EXPECT_EQ(changes.First, 0);
    EXPECT_EQ(changes.Last, 2);
    EXPECT_EQ(changes.Resets, 0);
    for (int i = 0; i < list.RowCount(); ++i) {
        const TFileRow row = list.Row(i);
        EXPECT_EQ(row.Info, FormatEntryInfo(files[i], true));
        EXPECT_EQ(row.Info, SwapInfoOrder(before[i].Info, true));
        EXPECT_EQ(row.Name, before[i].Name);
        EXPECT_EQ(row.Native, before[i].Native);
        EXPECT_EQ(row.Memo, before[i].Memo);
        EXPECT_EQ(row.Size, before[i].Size);
        EXPECT_EQ(row.Time, before[i].Time);
    }
    list.ReorderInfo(true); // the layout it has: nothing to repaint
    EXPECT_EQ(changes.Changed, 1);

    // Back again: the former texts, and a re-synchronisation finds nothing changed.
    list.ReorderInfo(false);
    EXPECT_EQ(changes.Changed, 2);
    for (const TFoundFile& f : files)
        list.MergeEntry(f, false, false);
    EXPECT_EQ(changes.Changed, 2);
    for (int i = 0; i < list.RowCount(); ++i)
        EXPECT_EQ(list.Row(i).Info, before[i].Info);
    EXPECT_EQ(list.Cell(fcMemo, 1), "memo");

    TFileList empty(TestWorkers());
    TChanges none;
    empty.SetObserver(&none);
    empty.ReorderInfo(true);
    EXPECT_EQ(none.Changed, 0);
    EXPECT_EQ(empty.Cell(fcInfo, 0), "");
    empty.AppendEntry(files[0], true);
    EXPECT_EQ(empty.Cell(fcInfo, 0), FormatEntryInfo(files[0], true));
}

// Names sharing long prefixes (so that the eight-byte steps of the sort all matter), letters in
// both cases, bytes next to the folded range, trail bytes and zero bytes.
std::string RandomName(std::mt19937& rng) {
    // The lengths 0, 4, 7, 8, 9, 14, 15 and 16 lie around the eight-byte steps, so names part just
    // before, at and just after the end of a step.
    static const char* const Stems[] = {
        "",          "memo",           "MEMO_20",         "memo_202",
        "Memo_2024", "memo_2024-01-1", "MEMO_2024-01-15", "memo_2024-01-15_"};
    // An array of single characters has no terminator, so sizeof gives exactly the number of
    // choices, and the zero byte among them is appended like the others.
    static const char Tail[] = {'a', 'A',  'b',    'z',    'Z',    '_',    '[',    '`',   '{',
                                '0', '\0', '\x83', '\x41', '\x61', '\x5B', '\xB1', '\xFF'};
    std::string name = Stems[rng() % std::size(Stems)];
    // Adds up to three bytes, or one to four after the empty stem, so a name is never empty.
    for (int k = static_cast<int>(rng() % 4) + (name.empty() ? 1 : 0); k > 0; --k)
        name += Tail[rng() % sizeof Tail];
    return name;
}

// Short lists sort on the calling thread, long ones in parts on the worker pool, merged.
TEST(FileListRowsTest, SortMatchesStableSortOnRandomLists) {
    std::mt19937 rng(2024);
    const std::size_t longLists[] = {16385, 70001, 150000, 150000};
    for (int round = 0; round < 3004; ++round) {
        const bool descending = round % 2 == 1;
        std::vector<std::string> names(round < 3000 ? rng() % 60 + 1 : longLists[round - 3000]);
        for (std::string& name : names)
            name = RandomName(rng);
        TFileList list(TestWorkers());
        for (std::size_t i = 0; i < names.size(); ++i)
            list.AppendEntry(Found(names[i], 1, 0, "n" + std::to_string(i)), false);
        std::vector<std::size_t> expected(names.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
            const int c = CompareNames(names[a], names[b]);
            return descending ? c > 0 : c < 0;
        });
        list.SortRows(descending);
        for (std::size_t j = 0; j < expected.size(); ++j)
            ASSERT_EQ(list.Row(static_cast<int>(j)).Native, "n" + std::to_string(expected[j]))
                << "round " << round << ", row " << j;
    }
}

// Rows keep their names, native names and memos through every change that moves, removes or
// renames rows and so makes the name block compact itself; a plain copy of the rows follows.
TEST(FileListRowsTest, RowsSurviveRemovalsRenamesAndMerges) {
    struct TModelRow {
        std::string Name, Native, Memo, Shown;
    };
    std::mt19937 rng(5);
    TFileList list(TestWorkers());
    std::vector<TModelRow> model;
    int made = 0;
    auto check = [&](int step) {
        ASSERT_EQ(list.RowCount(), std::max<int>(1, static_cast<int>(model.size()))) << step;
        for (std::size_t i = 0; i < model.size(); ++i) {
            const TFileRow row = list.Row(static_cast<int>(i));
            ASSERT_EQ(row.Name, model[i].Name) << step << " row " << i;
            ASSERT_EQ(row.Native, model[i].Native) << step << " row " << i;
            ASSERT_EQ(row.Memo, model[i].Memo) << step << " row " << i;
            ASSERT_EQ(list.ShownMemo(static_cast<int>(i)), model[i].Shown) << step << " row " << i;
        }
    };
    for (int step = 0; step < 3000; ++step) {
        const auto op = static_cast<unsigned>(rng() % 10);
        if (op < 4 || model.empty()) {
            // A new file: an ASCII name, one with its own native name, or one without any.
            const std::string name = "f" + std::to_string(made) + (made % 3 == 2 ? "\x83\x41" : "");
            std::string native = made % 3 == 1 ? "own-" + std::to_string(made) : std::string();
            const std::string stored = native.empty() ? Cp932ToUtf8(name) : native;
            ++made;
            const int at = list.MergeEntry(Found(name, 1, 0, native), false, false);
            model.insert(model.begin() + at, {name, stored, "", ""});
        } else if (op < 7) {
            const auto at = rng() % model.size();
            list.DeleteRow(static_cast<int>(at));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op < 9) {
            const auto at = rng() % model.size();
            const std::string memo = rng() % 3 == 0 ? "" : "memo " + std::to_string(step);
            // Some memos come with a written form of their own, kept beside them.
            const std::string written = rng() % 2 == 0 ? "" : "메모 " + std::to_string(step);
            if (written.empty())
                list.SetCell(fcMemo, static_cast<int>(at), memo);
            else
                list.SetShownMemo(static_cast<int>(at), memo, written);
            model[at].Memo = memo;
            model[at].Shown = memo.empty() || written.empty() ? memo : written;
        } else {
            const auto at = rng() % model.size();
            const std::string name = "r" + std::to_string(step) + "\x82\xA0"; // あ
            list.SetCell(fcName, static_cast<int>(at), name);
            model[at].Name = name;
            model[at].Native = Cp932ToUtf8(name);
        }
        check(step);
        if (step % 500 == 499) {
            list.SortRows(true);
            std::stable_sort(model.begin(), model.end(),
                             [](const TModelRow& a, const TModelRow& b) {
                                 return CompareNames(a.Name, b.Name) > 0;
                             });
            check(step);
            list.ReverseRows();
            std::reverse(model.begin(), model.end());
            check(step);
            const TFileList copy = list;
            for (std::size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(copy.Row(static_cast<int>(i)).Native, model[i].Native);
        }
    }
}

// Large blocks are mapped separately and counted in hblkhd, the rest in uordblks, so a growing
// list shows up fully only in the sum.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A guard against rows growing back to their former size; the benchmark has the exact figure.
TEST(FileListRowsTest, HundredThousandRowsTakeLittleHeap) {
    const std::size_t probe = HeapInUse();
    auto block = std::make_unique<char[]>(1 << 20);
    block[0] = 1;
    if (HeapInUse() < probe + (1 << 20))
        GTEST_SKIP() << "this allocator keeps no mallinfo2 figures";
    block.reset();

    constexpr int Count = 100000;
    const std::size_t before = HeapInUse();
    auto list = std::make_unique<TFileList>(TestWorkers());
    char name[64];
    for (int i = 0; i < Count; ++i) {
        TFoundFile f;
        if (i % 2 == 0) {
            std::snprintf(name, sizeof name, "memo%06d.txt", i);
            f.Native = f.Name = name;
        } else {
            std::snprintf(name, sizeof name, "\xE3\x83\xA1\xE3\x83\xA2%05d.txt", i); // メモ
            f.Native = name;
            f.Name = Utf8ToCp932(f.Native);
        }
        f.Size = i;
        f.Time = static_cast<uint32_t>(i) * 2654435761u;
        list->AppendEntry(f, false);
    }
    list->SortRows(false);
    const double perRow = static_cast<double>(HeapInUse() - before) / Count;
    EXPECT_LT(perRow, 200.0);
    EXPECT_EQ(list->RowCount(), Count);
}

} // namespace

namespace {

// Rows added a batch at a time and handed to another list, as the find in memos fills the window.
struct TInserts : TFileListObserver {
    std::vector<std::pair<int, int>> Inserted;
    int Resets = 0, Announced = 0, Pending = 0;
    void RowsAboutToBeInserted(int first, int last) override {
        Inserted.emplace_back(first, last);
        ++Pending;
    }
    void RowsInserted() override { --Pending; }
    void AboutToReset() override { ++Announced; }
    void Reset() override { ++Resets; }
};

} // namespace

TEST(FileListRowsTest, ABatchIsOneInsertionAndGivenRowsOneReset) {
    const uint32_t t = Pack(2001, 2, 3, 4, 5, 6);
    const std::vector<TFoundFile> first = {Found("a.txt", 1, t), Found("b.txt", 2, t),
                                           Found("c.txt", 3, t, "c\xC3\xA9.txt")};
    TFileList one(TestWorkers());
    for (const TFoundFile& f : first)
        one.AppendEntry(f, true);
    TFileList list(TestWorkers());
    TInserts seen;
    list.SetObserver(&seen);
    list.AppendEntries(first, true);
    list.AppendEntries({}, true);
    list.AppendEntries({Found("d.txt", 4, t)}, true);
    one.AppendEntry(Found("d.txt", 4, t), true);
    // Row 0 takes the place of the empty row; the rest come in one insertion per batch.
    EXPECT_EQ(seen.Inserted, (std::vector<std::pair<int, int>>{{1, 2}, {3, 3}}));
    EXPECT_EQ(seen.Pending, 0);
    ASSERT_EQ(list.RowCount(), one.RowCount());
    for (int i = 0; i < one.RowCount(); ++i) {
        EXPECT_EQ(list.Row(i).Name, one.Row(i).Name);
        EXPECT_EQ(list.Row(i).Native, one.Row(i).Native);
        EXPECT_EQ(list.Row(i).Info, one.Row(i).Info);
    }

    TFileList to(TestWorkers());
    to.ReserveLike(list);
    list.GiveRows(to);
    EXPECT_EQ(seen.Announced, 1);
    EXPECT_EQ(seen.Resets, 1);
    EXPECT_TRUE(list.IsEmpty());
    ASSERT_EQ(to.RowCount(), 4);
    EXPECT_EQ(to.Row(2).Native, "c\xC3\xA9.txt");
    EXPECT_EQ(to.Row(3).Name, "d.txt");
}
