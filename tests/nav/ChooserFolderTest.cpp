/*
 * Checks the rules of a file chooser and its reading of a folder. The rules are plain functions of
 * strings and flags: splitting a filter, matching patterns, taking a path apart and adding a
 * default extension. The folder tests build real folders with files, pipes, links and hidden
 * entries, and compare the listed names in order.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "nav/ChooserFolder.h"
#include "nav/ChooserRules.h"
#include "platform/Cp932.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

namespace {

// Keeps the order of the list, so each comparison also checks the sorting.
std::vector<std::string> Names(const TNameList& list) {
    std::vector<std::string> names;
    for (size_t i = 0; i < list.Size(); ++i)
        names.emplace_back(list.At(i));
    return names;
}

TEST(ChooserRulesTest, AFilterGivesEachLabelWithItsPatterns) {
    // Labels and patterns alternate between the bars. These seven fields make three pairs and a
    // leftover: the pair with empty patterns and the last label without a partner are both
    // dropped, which leaves two filters.
    const auto filters = ParseChooserFilters(
        Sjis("テキストファイル(*.txt;*.text)|*.txt; *.text|空||全てのファイル(*.*)|*.*|半端"));
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].Label, Sjis("テキストファイル(*.txt;*.text)"));
    EXPECT_EQ(filters[0].Patterns, (std::vector<std::string>{"*.txt", "*.text"}));
    EXPECT_EQ(filters[1].Label, Sjis("全てのファイル(*.*)"));
    EXPECT_EQ(filters[1].Patterns, (std::vector<std::string>{"*.*"}));
    EXPECT_TRUE(ParseChooserFilters("").empty());
}

// "*.*" also takes a name without a dot, and '?' stands for exactly one character: "a?.txt" takes
// "ab.txt" but not "abc.txt". Spaces around a pattern don't count.
TEST(ChooserRulesTest, PatternsMatchAsTheListingsMaskInAnyLetterCase) {
    struct {
        const char* Name;
        const char* Patterns;
        bool Matches;
    } cases[] = {
        {"README", "*.*", true},
        {"notes.txt", "*.*", true},
        {"NOTES.TXT", "*.txt", true},
        {"notes.text", "*.txt", false},
        {"notes.text", "*.txt;*.text", true},
        {"a.htm", " *.txt ; ; *.HTM ", true},
        {"gedit", "*.exe", false},
        {"ab.txt", "a?.txt", true},
        {"abc.txt", "a?.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesAnyPattern(c.Name, SplitPatterns(c.Patterns)), c.Matches)
            << c.Name << " " << c.Patterns;
    EXPECT_TRUE(HasWildcard("*.txt"));
    EXPECT_TRUE(HasWildcard("memo?"));
    EXPECT_FALSE(HasWildcard("memo.txt"));
}

TEST(ChooserRulesTest, APathSplitsIntoItsFolderAndName) {
    EXPECT_EQ(FolderOfPath("/m/f/a.txt"), "/m/f");
    // Directly under the root the slash is kept, as the folder would otherwise be an empty string.
    EXPECT_EQ(FolderOfPath("/a.txt"), "/");
    EXPECT_EQ(NameOfPath("/m/f/a.txt"), "a.txt");
}

// Only a dot in the last part of the path counts as an extension, so "/d.x/editor" still gets one.
// A file that exists under the name as typed keeps it, and an empty default adds no lone dot.
TEST(ChooserRulesTest, TheDefaultExtensionGoesOnlyToANewNameWithoutOne) {
    struct {
        const char* Path;
        const char* Ext;
        bool Exists;
        const char* Result;
    } cases[] = {
        {"/d/editor", "exe", false, "/d/editor.exe"},     {"/d/editor", "exe", true, "/d/editor"},
        {"/d/a.txt", "exe", false, "/d/a.txt"},           {"/d/editor", "", false, "/d/editor"},
        {"/d.x/editor", "exe", false, "/d.x/editor.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithDefaultExt(c.Path, c.Ext, c.Exists), c.Result) << c.Path;
}

TEST(ChooserFolderTest, ListsTheTakenFilesAndTheSubfoldersInNameOrderWithoutReadingAFile) {
    TTempDir temp;
    // The capitals are mixed on purpose: by plain byte order "B.txt" would come before "a_.txt".
    for (const char* name : {"B.txt", "A.TXT", "a_.txt", "c.htm", ".hidden.txt"})
        ASSERT_TRUE(temp.Write(name, "x"));
    ASSERT_TRUE(temp.Write("\x83\x81\x83\x82.txt", "x")); // a raw CP932 name
    for (const char* name : {"zeta", "Alpha", ".git"})
        ASSERT_TRUE(temp.MakeDir(name));
    ASSERT_EQ(mkfifo(temp.Join("pipe.txt").c_str(), 0600), 0); // a read of it would never end
    // The link leads to a folder, so it belongs with the folders.
    ASSERT_EQ(symlink("zeta", temp.Join("link").c_str()), 0);

    TChooserListing listing = ReadChooserFolder(TestWorkers(), TNativePath(temp.Path()), {"*.txt"});
    EXPECT_FALSE(listing.Failed);
    EXPECT_EQ(Names(listing.Files),
              (std::vector<std::string>{"A.TXT", "a_.txt", "B.txt", "\x83\x81\x83\x82.txt"}));
    // The patterns apply to files only, and ".." stands ahead of the sorted names.
    EXPECT_EQ(Names(listing.Folders), (std::vector<std::string>{"..", "Alpha", "link", "zeta"}));

    listing = ReadChooserFolder(TestWorkers(), TNativePath(temp.Path()), {"*.htm", "b*"});
    // The result is in name order, not pattern order: "B.txt" comes first although its pattern is
    // the second.
    EXPECT_EQ(Names(listing.Files), (std::vector<std::string>{"B.txt", "c.htm"}));

    // With hidden entries shown, the leading dot no longer keeps this pipe out, so it has to be
    // left out for not being a regular file.
    ASSERT_EQ(mkfifo(temp.Join(".pipe.txt").c_str(), 0600), 0);
    listing = ReadChooserFolder(TestWorkers(), TNativePath(temp.Path()), {"*.txt"},
                                true); // hidden ones too
    EXPECT_EQ(Names(listing.Files), (std::vector<std::string>{".hidden.txt", "A.TXT", "a_.txt",
                                                              "B.txt", "\x83\x81\x83\x82.txt"}));
    EXPECT_EQ(Names(listing.Folders),
              (std::vector<std::string>{"..", ".git", "Alpha", "link", "zeta"}));
}

TEST(ChooserFolderTest, AFolderThatCantBeReadListsNothingAndSaysSo) {
    TTempDir temp;
    const TChooserListing listing =
        ReadChooserFolder(TestWorkers(), TNativePath(temp.Join("gone")), {"*.*"});
    EXPECT_TRUE(listing.Failed);
    EXPECT_EQ(listing.Files.Size(), 0u);
    // The way up is still offered when the folder itself can't be read.
    EXPECT_EQ(Names(listing.Folders), (std::vector<std::string>{".."}));
    const std::vector<std::string> atRoot =
        Names(ReadChooserFolder(TestWorkers(), TNativePath("/"), {"*.*"}).Folders);
    // Makes sure the root was really read. With an empty list the count of zero below would prove
    // nothing.
    EXPECT_FALSE(atRoot.empty());
    EXPECT_EQ(std::count(atRoot.begin(), atRoot.end(), ".."), 0) << "the root has no parent";
}

} // namespace
