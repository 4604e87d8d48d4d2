#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FolderWatch.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Every kind of change names its entry, each name once; a report taken leaves nothing behind.
TEST(FolderWatchTest, ReportsTheNamesOfChangedEntries) {
    TTempDir temp;
    ASSERT_TRUE(temp.MakeDir("in"));
    ASSERT_TRUE(temp.Write("in/kept.txt", "k") && temp.Write("in/old.txt", "o") &&
                temp.Write("in/gone.txt", "g") && temp.Write("in/mode.txt", "m") &&
                temp.Write("outside.txt", "x"));
    TFolderWatch watch;
    ASSERT_TRUE(watch.Watch(TNativePath(temp.Join("in"))));
    ASSERT_TRUE(temp.Write("in/new.txt", "n"));
    ASSERT_TRUE(temp.Write("in/new.txt", "written again"));
    ASSERT_EQ(rename(temp.Join("in/old.txt").c_str(), temp.Join("in/renamed.txt").c_str()), 0);
    ASSERT_EQ(unlink(temp.Join("in/gone.txt").c_str()), 0);
    ASSERT_EQ(chmod(temp.Join("in/mode.txt").c_str(), 0444), 0);
    ASSERT_EQ(rename(temp.Join("outside.txt").c_str(), temp.Join("in/moved in.txt").c_str()), 0);
    ASSERT_TRUE(temp.MakeDir("in/sub"));
    ASSERT_TRUE(temp.Write("in/sub/deeper.txt", "not of this folder"));

    TFolderWatch::TChanges changes = watch.TakeChanges();
    EXPECT_TRUE(changes.Complete);
    EXPECT_EQ(Sorted(changes.Names),
              (std::vector<std::string>{"gone.txt", "mode.txt", "moved in.txt", "new.txt",
                                        "old.txt", "renamed.txt", "sub"}));
    changes = watch.TakeChanges();
    EXPECT_TRUE(changes.Complete);
    EXPECT_TRUE(changes.Names.empty());
}

// Set in two steps, the names' changes are reported from the first and the files' from the second;
// a second step that finds another folder at the path leaves the report incomplete.
TEST(FolderWatchTest, TheFilesChangesAreWatchedFromTheSecondStep) {
    TTempDir temp;
    ASSERT_TRUE(temp.MakeDir("in") && temp.Write("in/a.txt", "a") && temp.Write("in/b.txt", "b"));
    TFolderWatch watch;
    ASSERT_TRUE(watch.Watch(TNativePath(temp.Join("in")), false));
    ASSERT_TRUE(temp.Write("in/new.txt", "n"));
    TFolderWatch::TChanges changes = watch.TakeChanges();
    EXPECT_TRUE(changes.Complete);
    EXPECT_EQ(changes.Names, std::vector<std::string>{"new.txt"});
    watch.WatchContents();
    ASSERT_TRUE(temp.Write("in/a.txt", "written again"));
    ASSERT_EQ(chmod(temp.Join("in/b.txt").c_str(), 0444), 0);
    changes = watch.TakeChanges();
    EXPECT_TRUE(changes.Complete);
    EXPECT_EQ(Sorted(changes.Names), (std::vector<std::string>{"a.txt", "b.txt"}));

    TFolderWatch other;
    ASSERT_TRUE(other.Watch(TNativePath(temp.Join("in")), false));
    ASSERT_EQ(rename(temp.Join("in").c_str(), temp.Join("was").c_str()), 0);
    ASSERT_TRUE(temp.MakeDir("in"));
    other.WatchContents();
    EXPECT_FALSE(other.TakeChanges().Complete);
}

// When the folder itself moves or its path comes to lead elsewhere, no report is complete until
// the watch is set on what the path names again; a folder that can't be watched never gives one.
TEST(FolderWatchTest, ThePathLeadingElsewhereMakesTheReportIncomplete) {
    TTempDir temp;
    ASSERT_TRUE(temp.MakeDir("top") && temp.MakeDir("top/in"));
    const std::string in = temp.Join("top/in");
    TFolderWatch watch;
    ASSERT_TRUE(watch.Watch(TNativePath(in)));

    ASSERT_EQ(rename(temp.Join("top").c_str(), temp.Join("moved").c_str()), 0);
    ASSERT_TRUE(temp.MakeDir("top") && temp.MakeDir("top/in"));
    EXPECT_FALSE(watch.TakeChanges().Complete); // the path names another folder
    ASSERT_TRUE(temp.Write("top/in/a.txt", "a"));
    TFolderWatch::TChanges changes = watch.TakeChanges();
    EXPECT_TRUE(changes.Complete);
    EXPECT_EQ(changes.Names, std::vector<std::string>{"a.txt"});

    ASSERT_EQ(rename(in.c_str(), temp.Join("in-moved").c_str()), 0);
    EXPECT_FALSE(watch.TakeChanges().Complete); // the folder itself moved
    EXPECT_FALSE(watch.TakeChanges().Complete); // and nothing is at the path
    ASSERT_TRUE(temp.MakeDir("top/in"));
    EXPECT_FALSE(watch.TakeChanges().Complete);
    EXPECT_TRUE(watch.TakeChanges().Complete);

    ASSERT_EQ(chmod(in.c_str(), 0700), 0);
    EXPECT_FALSE(watch.TakeChanges().Complete); // a change of the folder's own attributes

    TFolderWatch none;
    EXPECT_FALSE(none.Watch(TNativePath(temp.Join("missing"))));
    ASSERT_TRUE(temp.MakeDir("missing"));
    EXPECT_FALSE(none.TakeChanges().Complete);
}

// A watch kept from before on the same folder (a scan with a new mask) reports as one set afresh
// when Watch is called: what changed before that call is dropped, what changes after it is
// reported, and only of the folder last asked for.
TEST(FolderWatchTest, AWatchKeptReportsAsAFreshOne) {
    TTempDir temp;
    ASSERT_TRUE(temp.MakeDir("a") && temp.MakeDir("b"));
    const TNativePath a(temp.Join("a")), b(temp.Join("b"));
    TFolderWatch watch;
    ASSERT_TRUE(watch.Watch(a));
    ASSERT_TRUE(temp.Write("a/before.txt", "x"));
    ASSERT_TRUE(watch.Watch(a));
    ASSERT_TRUE(temp.Write("a/1.txt", "1"));
    TFolderWatch::TChanges changes = watch.TakeChanges();
    EXPECT_TRUE(changes.Complete);
    EXPECT_EQ(changes.Names, std::vector<std::string>{"1.txt"});

    ASSERT_TRUE(temp.Write("a/2.txt", "2"));
    ASSERT_TRUE(watch.Watch(a));
    ASSERT_TRUE(temp.Write("a/3.txt", "3"));
    changes = watch.TakeChanges();
    EXPECT_TRUE(changes.Complete);
    EXPECT_EQ(changes.Names, std::vector<std::string>{"3.txt"});

    ASSERT_TRUE(temp.Write("a/4.txt", "4"));
    ASSERT_TRUE(watch.Watch(b));
    ASSERT_TRUE(temp.Write("b/5.txt", "5") && temp.Write("a/6.txt", "6"));
    changes = watch.TakeChanges();
    EXPECT_TRUE(changes.Complete);
    EXPECT_EQ(changes.Names, std::vector<std::string>{"5.txt"});
}

// Watch on a path that leads to another folder now sets the watch there, even when the folder
// watched before reported nothing of it; until then the watch does not hold.
TEST(FolderWatchTest, WatchingAPathAgainFollowsItToTheFolderItNamesNow) {
    TTempDir temp;
    ASSERT_TRUE(temp.MakeDir("top") && temp.MakeDir("top/in"));
    const TNativePath in(temp.Join("top/in"));
    TFolderWatch watch;
    ASSERT_TRUE(watch.Watch(in));
    ASSERT_EQ(rename(temp.Join("top").c_str(), temp.Join("moved").c_str()), 0);
    ASSERT_TRUE(temp.MakeDir("top") && temp.MakeDir("top/in"));
    EXPECT_FALSE(watch.Quiet());
    ASSERT_TRUE(watch.Watch(in));
    EXPECT_TRUE(watch.Quiet());
    ASSERT_TRUE(temp.Write("top/in/new.txt", "n") && temp.Write("moved/in/old.txt", "o"));
    EXPECT_FALSE(watch.Quiet());
    const TFolderWatch::TChanges changes = watch.TakeChanges();
    EXPECT_TRUE(changes.Complete);
    EXPECT_EQ(changes.Names, std::vector<std::string>{"new.txt"});
}

} // namespace
