/*
 * Checks that a file written beside its target appears there complete, or not at all, and that
 * leftover temporaries are cleared without touching anything else. The parameterized tests run
 * once with named temporaries and once with unnamed ones where possible, and both kinds must leave
 * the same names and contents. Separate tests cover writing as an ordinary user and telling which
 * targets are streams. Most checks compare the full set of names in a folder, so a stray temporary
 * fails them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileIo.h"
#include "support/FaultTools.h"
#include "support/TempDir.h"

namespace {

// Dot files are included, which is what makes leftover temporaries visible. A set also spares the
// caller the directory's unspecified order.
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Content(const std::string& path) {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(TNativePath(path), text)) << path;
    return text;
}

class AtomicFileTest : public ::testing::TestWithParam<bool> {
protected:
    TTemporary Kind() const {
        return GetParam() ? TTemporary::Named : TTemporary::UnnamedWherePossible;
    }
    // A member, so the folder outlives the TAtomicFile objects that the tests declare as locals.
    TTempDir Temp;
};

// What another opener writes through OpenPath is what gets published; nothing is at the target
// or under any name before; a discarded file leaves nothing.
TEST_P(AtomicFileTest, WritesThroughItsOpenPathShowOnlyAtPublication) {
    ASSERT_TRUE(Temp.Write("old.txt", "old"));
    TAtomicFile file(Kind());
    ASSERT_TRUE(file.CreateReplacement(TNativePath(Temp.Join("old.txt"))));
    // No O_CREAT: the path must already lead to the unpublished file, even when that has no name
    // in the folder.
    const int fd = open(file.OpenPath().CStr(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new content", 11), 11);
    ASSERT_EQ(close(fd), 0);
    EXPECT_EQ(Content(Temp.Join("old.txt")), "old");
    // The size is that of the file itself, so bytes written through the other descriptor count.
    EXPECT_EQ(file.Size(), 11);
    char middle[7];
    // "new content" has 11 bytes, so 7 from offset 4 reach exactly to the end. From offset 8 only
    // 3 are left, and a partial read counts as a failure.
    ASSERT_TRUE(file.ReadAt(4, middle, 7));
    EXPECT_EQ(std::string(middle, 7), "content");
    EXPECT_FALSE(file.ReadAt(8, middle, 7));
    ASSERT_TRUE(file.Publish(TPublish::Replace));
    EXPECT_EQ(Content(Temp.Join("old.txt")), "new content");

    // The same object is used again after its publication.
    ASSERT_TRUE(file.Create(TNativePath(Temp.Join("dropped.txt")), 0666));
    ASSERT_EQ(write(file.Fd(), "x", 1), 1);
    file.Discard();
    EXPECT_EQ(Names(Temp.Path()), std::set<std::string>{"old.txt"});
}

// Hidden files of the pattern that no live writer holds go at the next write in the folder;
// a live writer's, another user's, and anything not a regular file of the exact pattern stay.
TEST_P(AtomicFileTest, TheNextWriteRemovesOnlyAbandonedTemporariesOfOurs) {
    TAtomicFile live(Kind());
    ASSERT_TRUE(live.Create(TNativePath(Temp.Join("live.txt")), 0666));
    // Six characters stand between the prefix and ".tmp". "short" has only five; "folder" and
    // "linked" have six, but are a directory and a link.
    ASSERT_TRUE(Temp.Write(".vellitor-Ab3dE9.tmp", "a killed writer's"));
    ASSERT_TRUE(Temp.Write(".vellitor-short.tmp", "not the pattern"));
    ASSERT_TRUE(Temp.Write(".vellitor-Ab3dE9.tmp.keep", "not the pattern"));
    ASSERT_TRUE(Temp.MakeDir(".vellitor-folder.tmp"));
    ASSERT_EQ(symlink("live.txt", Temp.Join(".vellitor-linked.tmp").c_str()), 0);
    // Taken from the folder rather than written out, because the live writer's temporary has a
    // name in one kind and none in the other.
    std::set<std::string> kept = Names(Temp.Path());
    kept.erase(".vellitor-Ab3dE9.tmp");
    // Only root can give a file to another user, so this part is left out otherwise.
    if (geteuid() == 0) {
        ASSERT_TRUE(Temp.Write(".vellitor-Others.tmp", "another user's"));
        ASSERT_EQ(chown(Temp.Join(".vellitor-Others.tmp").c_str(), 65534, 65534), 0);
        kept.insert(".vellitor-Others.tmp");
    }

    ASSERT_TRUE(WriteFileAtomic(TNativePath(Temp.Join("next.txt")), "next", Kind()));
    kept.insert("next.txt");
    EXPECT_EQ(Names(Temp.Path()), kept);
    // The live writer must still be able to finish after the other write has cleared the folder.
    ASSERT_EQ(write(live.Fd(), "live", 4), 4);
    ASSERT_TRUE(live.Publish(TPublish::NoReplace));
    EXPECT_EQ(Content(Temp.Join("live.txt")), "live");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileTest, ::testing::Values(false, true),
                         [](const auto& named) { return named.param ? "Named" : "Unnamed"; });

// An ordinary user's unnamed file is published too: before Linux 6.10 linkat(AT_EMPTY_PATH)
// needs a privilege, and the link through /proc serves instead.
TEST(AtomicFileUserTest, AnOrdinaryUserPublishesToo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the tests run as an ordinary user already";
    TTempDir temp;
    // The other user has to create a file in a folder it doesn't own.
    ASSERT_EQ(chmod(temp.Path().c_str(), 0777), 0);
    {
        TOtherUser other;
        ASSERT_TRUE(WriteFileAtomic(TNativePath(temp.Join("theirs.txt")), "theirs"));
    }
    EXPECT_EQ(Content(temp.Join("theirs.txt")), "theirs");
    EXPECT_EQ(Names(temp.Path()), std::set<std::string>{"theirs.txt"});
}

TEST(IsStreamTargetTest, OnlyRegularFilesOutsideProcGetAFileBeside) {
    TTempDir temp;
    ASSERT_TRUE(temp.Write("file.txt", "x"));
    ASSERT_TRUE(temp.MakeDir("dir"));
    ASSERT_EQ(mkfifo(temp.Join("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("file.txt", temp.Join("link").c_str()), 0);
    // A link counts as what it leads to, and a missing path as a regular file still to be made.
    // /dev/shm shows that being under /dev doesn't decide it. The descriptor paths are streams
    // wherever the tests' own output goes.
    const struct {
        std::string Path;
        bool Stream;
    } cases[] = {
        {temp.Join("file.txt"), false},
        {temp.Join("link"), false},
        {temp.Join("missing"), false},
        {"/dev/shm/vellitor-missing", false},
        {temp.Join("dir"), true},
        {temp.Join("fifo"), true},
        {"/dev/null", true},
        {"/dev/stdout", true},
        {"/dev/fd/2", true},
        {"/proc/self/fd/1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStreamTarget(TNativePath(c.Path)), c.Stream) << c.Path;
}

} // namespace
