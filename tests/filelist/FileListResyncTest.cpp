/*
 * Checks that a file list brought up to date from a folder watch's reports ends up equal to a copy
 * of the same list refreshed by reading the folder. A seeded generator drives random changes in a
 * temporary folder; the watch collects names, the list plans against them and applies the plan,
 * and helpers compare the rows with the refreshed copy and, in one test, with a new scan. The
 * order matters: the watch starts before the scan, the copy is taken before the list is updated,
 * and the folder stays still while both catch up. Two tests also count how often the reports alone
 * were enough, so that falling back to a full read each time would fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "filelist/CompareNames.h"
#include "filelist/FileList.h"
#include "filelist/LivePlan.h"
#include "platform/FolderWatch.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

namespace {

// Names that tie under CompareNames (letter case, a trail byte 0x41 against 0x61), hidden ones
// and some the mask "*.txt" leaves out.
const std::vector<std::string> Pool = {
    "a.txt",           "A.txt", "A.TXT",   "b.txt", "c.txt",
    "d.doc",           "e",     ".hidden", "f.txt", "g.txt",
    "h.txt",           "i.TXT", "j.txt",   "k.txt", "\xE3\x82\xA2.txt",
    "\xE3\x83\x82.txt"};

// A folder that another program changes at random: files come, go, are renamed (also to and from
// a folder beside it), rewritten with and without a new size or time, and replaced by folders,
// links, second names and FIFOs.
class TChurn {
public:
    // Both folders sit in one temporary folder, so a file can move between them by a plain rename.
    // "out" starts empty and fills only through moves out of "in".
    explicit TChurn(unsigned seed) : Rng(seed) {
        Temp.MakeDir("in");
        Temp.MakeDir("out");
    }

    std::string Dir() const { return Temp.Join("in"); }
    std::string In(const std::string& name) const { return Temp.Join("in/" + name); }

    // Picks may repeat, so the folder ends up with at most this many files, often fewer.
    void Fill(int files) {
        for (int i = 0; i < files; ++i)
            Create(Pick());
    }

    // Makes one random change. Results of the system calls are mostly ignored on purpose: the
    // picked name may be missing or of the wrong kind, and then the step changes little or
    // nothing, which is a valid round too.
    void Change() {
        const std::string name = Pick(), other = Pick();
        switch (Rng() % 15) {
        case 0:
        case 1:
            Create(name);
            break;
        case 2:
        case 3:
            // unlink leaves a folder alone and rmdir leaves a file alone, so the pair removes the
            // name whichever it is; a folder here is empty, as nothing is created inside one.
            unlink(In(name).c_str());
            rmdir(In(name).c_str());
            break;
        case 4:
        case 5:
            // An existing file under the other name is replaced, so one call can make two names
            // change; when both picks are equal nothing happens.
            rename(In(name).c_str(), In(other).c_str());
            break;
        case 6:
            rename(In(name).c_str(), Temp.Join("out/" + name).c_str());
            break;
        case 7:
            // Works only for a name that an earlier move left in "out"; otherwise the rename fails
            // and the folder stays as it is.
            rename(Temp.Join("out/" + name).c_str(), In(name).c_str());
            break;
        case 8: // the same size and time again: nothing a refresh can see
            Rewrite(name, false);
            break;
        case 9:
            Rewrite(name, true);
            break;
        case 10:
            SetTime(name);
            break;
        case 11:
            // A removed file is always replaced by a folder. When there was nothing to unlink, or
            // a folder stood there, the second draw tries mkdir half the time, and mkdir fails on
            // an existing folder.
            if (unlink(In(name).c_str()) == 0 || Rng() % 2)
                mkdir(In(name).c_str(), 0755);
            break;
        case 12:
            // The link's target is relative, so it is looked up in "in"; it may be missing or even
            // the link itself. The hard link needs an existing source and a free name.
            if (Rng() % 2)
                symlink(other.c_str(), In(name).c_str());
            else
                link(In(other).c_str(), In(name).c_str());
            break;
        case 13: // two new names that tie: only the folder's order tells theirs
            // Entries 0 and 1 tie, as do 2 and 3. The four draws are independent, so a round may
            // remove one pair and create names of the other, or create the same name twice.
            unlink(In(Ties[Rng() % 4]).c_str());
            unlink(In(Ties[Rng() % 4]).c_str());
            Create(Ties[Rng() % 4]);
            Create(Ties[Rng() % 4]);
            break;
        // Reached only by the draw 14. A FIFO is made one time in four and only under a free name;
        // otherwise the permissions switch between read-only and writable.
        default:
            if (Rng() % 4 == 0)
                mkfifo(In(name).c_str(), 0644);
            else
                chmod(In(name).c_str(), Rng() % 2 ? 0444 : 0644);
        }
    }

    // Public so that the tests draw their memos, selections and change counts from the same
    // sequence; a failing seed can then be run again.
    std::mt19937 Rng;

private:
    static constexpr const char* Ties[] = {"a.txt", "A.txt", "\xE3\x82\xA2.txt",
                                           "\xE3\x83\x82.txt"};
    std::string Pick() { return Pool[Rng() % Pool.size()]; }

    // Gives 0 to 39 bytes and a random time. For a name that is a link the text goes to its
    // target, while the time is set on the link itself.
    void Create(const std::string& name) {
        WriteText(name, std::string(Rng() % 40, 'x'));
        SetTime(name);
    }
    void WriteText(const std::string& name, const std::string& text) {
        // O_NONBLOCK keeps a FIFO without a reader from hanging the test: the open fails at once
        // instead. Opening a folder for writing fails as well, and both end in the early return.
        const int fd =
            open(In(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd < 0)
            return;
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }
    // Rewrites only regular files, reached directly or through a link. With changed false the
    // length is kept and both times are put back, so a 12-byte file stays 12 bytes with its old
    // time; with changed true it becomes 13 bytes and keeps the time of the write.
    void Rewrite(const std::string& name, bool changed) {
        struct stat st;
        if (stat(In(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        WriteText(name, std::string(static_cast<size_t>(st.st_size) + (changed ? 1 : 0), 'y'));
        if (!changed) {
            const timespec times[2] = {st.st_atim, st.st_mtim};
            // Flag 0 follows links, as the stat above does, so the times go back to the very file
            // they were read from.
            utimensat(AT_FDCWD, In(name).c_str(), times, 0);
        }
    }
    void SetTime(const std::string& name) {
        // Whole minutes with no nanoseconds: a draw of 2 gives 1500000120. The range spans 100000
        // minutes, about 69 days.
        const timespec when = {1500000000 + static_cast<time_t>(Rng() % 100000) * 60, 0};
        const timespec times[2] = {when, when};
        // Sets the time of a link rather than of its target, and so works on a link to nothing
        // too.
        utimensat(AT_FDCWD, In(name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    TTempDir Temp;
};

// Answers instead of reporting a failure, because its caller needs the rows to differ.
bool SameRows(const TFileList& a, const TFileList& b) {
    if (a.RowCount() != b.RowCount())
        return false;
    for (int i = 0; i < a.RowCount(); ++i)
        if (a.Row(i).Native != b.Row(i).Native || a.Row(i).Info != b.Row(i).Info ||
            a.Row(i).Memo != b.Row(i).Memo)
            return false;
    return true;
}

void ExpectSameList(const TFileList& synced, const TFileList& full) {
    // Ends only this helper, before a row past the end of the shorter list is read; the calling
    // test goes on.
    ASSERT_EQ(synced.RowCount(), full.RowCount());
    for (int i = 0; i < full.RowCount(); ++i) {
        const TFileRow &a = synced.Row(i), &b = full.Row(i);
        EXPECT_EQ(a.Name, b.Name) << "row " << i;
        EXPECT_EQ(a.Native, b.Native) << "row " << i;
        EXPECT_EQ(a.Info, b.Info) << a.Name;
        EXPECT_EQ(a.Memo, b.Memo) << a.Name;
    }
    EXPECT_EQ(synced.Selected(), full.Selected());
    EXPECT_EQ(synced.TopRow(), full.TopRow());
    EXPECT_EQ(synced.SharedFiles(), full.SharedFiles());
}

// The rows a scan of the folder gives now, in order (files whose names tie may stand in another
// order than the search's), and each with the memo its file had before when its info text is the
// same, else none.
void ExpectScanRows(const TFileList& synced, const TFileList& before, const TNativePath& dir,
                    const char* mask, bool timeFirst, bool descending) {
    TFileList scan(TestWorkers());
    scan.ScanDirectory(dir, mask, timeFirst, descending);
    // Sorting by native name takes the order out of the comparison, since tied names may stand
    // either way; the order is checked on its own below.
    auto files = [](const TFileList& list) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < list.RowCount(); ++i)
            rows.emplace_back(list.Row(i).Native, list.Row(i).Info);
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    EXPECT_EQ(files(synced), files(scan));
    // Native names are unique within a folder, so they can serve as the key where display names
    // that tie could not.
    std::map<std::string, TFileRow> was;
    for (int i = 0; i < before.RowCount(); ++i)
        was[before.Row(i).Native] = before.Row(i);
    for (int i = 0; i < synced.RowCount(); ++i) {
        const TFileRow row = synced.Row(i);
        if (i > 0) {
            const int c = CompareNames(synced.Row(i - 1).Name, row.Name);
            // Neighbours may compare equal, hence "at most 0". Descending flips the sign: "b.txt"
            // before "a.txt" compares as positive and becomes negative.
            EXPECT_LE(descending ? -c : c, 0) << "row " << i << " out of order";
        }
        const auto old = was.find(row.Native);
        const bool kept = old != was.end() && old->second.Info == row.Info;
        EXPECT_EQ(row.Memo, kept ? old->second.Memo : "") << row.Name;
    }
}

// Over random changes, the rows, memos, selection and top row that the watch's reports give are
// those of a full refresh from the same list; most rounds are settled by the reports alone.
TEST(FileListResyncTest, ChangeReportsGiveWhatAFullRefreshGives) {
    // The fields stand as Descending, TimeFirst, while the list's calls take timeFirst before
    // descending. Seeds 3 and 6 use the first entry, 1, 4 and 7 the second, 2, 5 and 8 the third.
    struct {
        const char* Mask;
        bool Descending;
        bool TimeFirst;
    } configs[] = {{"*.*", false, false}, {"*.txt", true, false}, {"*.*", true, true}};
    int rounds = 0, incremental = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const auto& c = configs[seed % 3];
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", mask " << c.Mask);
        TChurn churn(seed);
        churn.Fill(10);
        const TNativePath dir(churn.Dir());
        TFolderWatch watch;
        // Watching must begin before the scan, or a change between the two would be neither in the
        // rows nor in a report.
        ASSERT_TRUE(watch.Watch(dir));
        TFileList list(TestWorkers());
        list.ScanDirectory(dir, c.Mask, c.TimeFirst, c.Descending);
        // Fewer rows than the folder can hold, so the top row has room to move and is worth
        // comparing.
        list.SetVisibleRows(4);
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            for (int i = 0; i < list.RowCount(); ++i)
                if (list.Cell(fcMemo, i).empty() && churn.Rng() % 3 != 0)
                    list.SetCell(fcMemo, i, "memo " + std::to_string(round));
            // An empty list still counts one row, so the remainder is never taken by zero.
            list.Select(static_cast<int>(churn.Rng() % static_cast<unsigned>(list.RowCount())));
            for (int n = 1 + static_cast<int>(churn.Rng() % 3); n > 0; --n)
                churn.Change();

            // Both copies are taken after the memos and the selection are set and before any
            // update, so each way starts from the same list.
            const TFileList before = list;
            TFileList full = list;
            full.RefreshList(dir, c.Mask, c.TimeFirst, c.Descending);
            const TFolderWatch::TChanges changes = watch.TakeChanges();
            // This plan only feeds the count and is dropped; the one applied comes from
            // PlanResync. It has to be tried before ApplyRefresh, while the list still holds the
            // old rows.
            TRefreshPlan plan;
            if (changes.Complete && !list.SharedFiles() &&
                list.PlanChanges(dir, changes.Names, c.Mask, c.Descending, plan))
                ++incremental;
            list.ApplyRefresh(list.PlanResync(dir, changes, c.Mask, c.Descending), c.TimeFirst,
                              c.Descending);
            ExpectSameList(list, full);
            ExpectScanRows(list, before, dir, c.Mask, c.TimeFirst, c.Descending);
            ++rounds;
            // A wrong list would be the start of the next round, so going on would only repeat the
            // first failure.
            if (HasFailure())
                return;
        }
    }
    // Eight seeds of 60 rounds make 480, so at least 241 must be settled from the names alone.
    EXPECT_GT(incremental, rounds / 2) << incremental << " of " << rounds;
}

// The live update's way: the report taken a few names at a time, each part looked at apart from
// the rows and planned against them; a report that can't tell is given up and the folder read
// whole, as the activation then does. The rows and info texts are those of a full refresh; a
// memo is the refresh's or empty (a file reported is read again).
TEST(FileListResyncTest, ReportsTakenInPartsGiveWhatAFullRefreshGives) {
    int rounds = 0, live = 0;
    for (unsigned seed = 11; seed <= 16; ++seed) {
        const bool descending = seed % 2 == 0;
        const std::string mask = seed % 3 == 0 ? "*.txt" : "*.*";
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", mask " << mask);
        TChurn churn(seed);
        churn.Fill(10);
        const TNativePath dir(churn.Dir());
        TFolderWatch watch;
        ASSERT_TRUE(watch.Watch(dir));
        TFileList list(TestWorkers());
        list.ScanDirectory(dir, mask, false, descending);
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            for (int i = 0; i < list.RowCount(); ++i)
                if (list.Cell(fcMemo, i).empty())
                    list.SetCell(fcMemo, i, "memo " + std::to_string(round));
            for (int n = 1 + static_cast<int>(churn.Rng() % 3); n > 0; --n)
                churn.Change();
            TFileList full = list;
            full.RefreshList(dir, mask, false, descending);
            // A list with shared files skips the parts and goes straight to the full way below.
            bool given = list.SharedFiles();
            for (TFolderWatch::TChanges part = watch.TakeSome(2);
                 !given && part.Complete && !part.Names.empty(); part = watch.TakeSome(2)) {
                TLivePlan plan;
                // Each part is planned against the rows as the parts before it left them. On a
                // refusal nothing of this part is applied, and the break leaves before another
                // part is taken.
                if (!plan.Make(list, TLivePlan::LookAt(dir, part.Names, mask), descending)) {
                    watch.GiveUp();
                    given = true;
                    break;
                }
                // The row numbers belong to the list as it is now, so the memos are cleared before
                // ApplyRefresh can move rows.
                for (int row : plan.Reread)
                    list.SetCell(fcMemo, row, {});
                list.ApplyRefresh(std::move(plan.Refresh), false, descending);
            }
            if (given) {
                list.ApplyRefresh(list.PlanResync(dir, watch.TakeChanges(), mask, descending),
                                  false, descending);
            } else {
                ++live;
                // A round counted as live must have used up its reports; a name left over would
                // mean a change never looked at.
                EXPECT_TRUE(watch.TakeChanges().Names.empty());
            }
            ASSERT_EQ(list.RowCount(), full.RowCount());
            for (int i = 0; i < full.RowCount(); ++i) {
                const TFileRow &a = list.Row(i), &b = full.Row(i);
                EXPECT_EQ(a.Native, b.Native) << "row " << i;
                EXPECT_EQ(a.Info, b.Info) << a.Name;
                // Accepts a lost memo but not a stale one: a memo that the full refresh dropped
                // must be empty here too.
                EXPECT_TRUE(a.Memo == b.Memo || a.Memo.empty()) << a.Name << ": " << a.Memo;
            }
            EXPECT_EQ(list.SharedFiles(), full.SharedFiles());
            ++rounds;
            if (HasFailure())
                return;
        }
    }
    // Of the 360 rounds, more than 120 must get by without the full read.
    EXPECT_GT(live, rounds / 3) << live << " of " << rounds;
}

// A listed file that changes through a name outside the folder, or a link whose target appears:
// nothing is reported of the listed name, and the re-synchronisation still sees the change.
TEST(FileListResyncTest, LinksAndSecondNamesMadeBeforeTheScan) {
    // Before sets up the link ahead of the watch and the scan; Change runs after both. An ASSERT
    // in these functions leaves only the function, and the test goes on.
    struct {
        const char* What;
        std::function<void(const std::string&in, const std::string&out)> Before, Change;
    } cases[] = {
        {"a second name in another folder, written through",
         [](auto& in, auto& out) {
             ASSERT_EQ(link((in + "/a.txt").c_str(), (out + "/b").c_str()), 0);
         },
         [](auto&, auto& out) { ASSERT_EQ(truncate((out + "/b").c_str(), 7), 0); }},
        {"a link to a file in another folder, written",
         [](auto& in, auto& out) {
             ASSERT_EQ(symlink((out + "/t").c_str(), (in + "/l.txt").c_str()), 0);
             // The target grows from 2 to 9 bytes, so the size differs whatever the clock says.
             ASSERT_EQ(truncate((out + "/t").c_str(), 2), 0);
         },
         [](auto&, auto& out) { ASSERT_EQ(truncate((out + "/t").c_str(), 9), 0); }},
        {"a link to nothing whose target comes",
         [](auto& in, auto& out) {
             ASSERT_EQ(symlink((out + "/new").c_str(), (in + "/l.txt").c_str()), 0);
         },
         [](auto&, auto& out) {
             // The file gets its size under its old name and then appears under the link's target
             // in one step.
             ASSERT_EQ(truncate((out + "/t").c_str(), 3), 0);
             ASSERT_EQ(rename((out + "/t").c_str(), (out + "/new").c_str()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempDir temp;
        ASSERT_TRUE(temp.MakeDir("in") && temp.MakeDir("out"));
        ASSERT_TRUE(temp.Write("in/a.txt", "a") && temp.Write("out/t", ""));
        const std::string in = temp.Join("in"), out = temp.Join("out");
        c.Before(in, out);
        const TNativePath dir(in);
        TFolderWatch watch;
        ASSERT_TRUE(watch.Watch(dir));
        TFileList list(TestWorkers());
        list.ScanDirectory(dir, "*.*", false, false);
        for (int i = 0; i < list.RowCount(); ++i)
            list.SetCell(fcMemo, i, "memo");
        c.Change(in, out);
        TFileList full = list;
        full.RefreshList(dir, "*.*", false, false);
        const TFolderWatch::TChanges changes = watch.TakeChanges();
        // Keeps the case honest: if the refresh saw no difference, the comparison below would pass
        // even for a plan that does nothing. It must run before the plan is applied.
        EXPECT_FALSE(SameRows(list, full)) << "a change a refresh sees";
        list.ApplyRefresh(list.PlanResync(dir, changes, "*.*", false), false, false);
        ExpectSameList(list, full);
    }
}

} // namespace
