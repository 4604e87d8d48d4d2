/*
 * Tests reading whole files, reading in chunks, and replacing a file in one step. Files are made
 * in a temporary folder, passed through the functions, and then checked by content, mode bits and
 * folder listing, so a temporary left by a write shows up as an extra entry. The failure cases
 * matter as much as the successes: a refused or broken write must leave the old file as it was,
 * and a failed read must not hand back old data.
 */
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileIo.h"
#include "support/TempDir.h"

namespace {

// i * 7 alone repeats every 256 bytes, so a block read twice in place of the next would go
// unnoticed. The second term grows by 1 every 251 bytes, which shifts bytes 4096 apart by 16 or
// 17.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Hidden names are included, so leftover temporaries are seen. readdir promises no order, hence
// the sort. A folder that can't be opened gives an empty list.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so the tests can see that a link is still a link after a write
    // through it.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string Content(const std::string& path) {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(TNativePath(path), text)) << path;
    return text;
}

TEST(ReadWholeFileTest, ReadsEveryByteOrFails) {
    TTempDir temp;
    const std::string big = Pattern(300 * 1024 + 17); // NULs included, several read calls
    temp.Write("big", big);
    temp.Write("empty", "");
    temp.MakeDir("dir");
    ASSERT_EQ(mkfifo(temp.Join("fifo").c_str(), 0644), 0);
    // The old text shows that reading replaces the string instead of adding to it, and that a
    // failure empties it.
    std::string out = "stale";
    EXPECT_TRUE(ReadWholeFile(TNativePath(temp.Join("big")), out));
    EXPECT_EQ(out, big);
    EXPECT_TRUE(ReadWholeFile(TNativePath(temp.Join("empty")), out));
    EXPECT_EQ(out, "");
    // A FIFO without a writer would block a plain open or read forever.
    for (const char* name : {"missing", "dir", "fifo"}) {
        out = "stale";
        EXPECT_FALSE(ReadWholeFile(TNativePath(temp.Join(name)), out)) << name;
        EXPECT_EQ(out, "") << name;
    }
}

TEST(ReadOnlyFileTest, ReadsInChunksToTheEnd) {
    TTempDir temp;
    temp.Write("f", "abcdefg");
    ASSERT_EQ(mkfifo(temp.Join("fifo").c_str(), 0644), 0);
    TReadOnlyFile file;
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), -1); // not open
    // The failed Open must leave the object usable, since the next line opens another file with
    // it.
    EXPECT_FALSE(file.Open(TNativePath(temp.Join("fifo"))));
    ASSERT_TRUE(file.Open(TNativePath(temp.Join("f"))));
    // Seven bytes through a buffer of four come as 4, then 3, then 0 at the end. An error is -1,
    // so it can't be taken for the end.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "efg");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
    file.Close();
    EXPECT_EQ(file.Read(buffer, sizeof buffer), -1);
}

TEST(WriteFileAtomicTest, ReplacesByRenameAndKeepsThePermissionBits) {
    TTempDir temp;
    const std::string path = temp.Join("f");
    temp.Write("f", "old content");
    // A new file under the common umask 022 would get 0644, so finding 0640 later shows that the
    // bits were carried over from the old file.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const ino_t before = StatOf(path).st_ino;
    ASSERT_TRUE(WriteFileAtomic(TNativePath(path), "new"));
    EXPECT_EQ(Content(path), "new");
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    // A new inode: the old content was never truncated in place.
    EXPECT_NE(StatOf(path).st_ino, before);
    EXPECT_EQ(Entries(temp.Path()), std::vector<std::string>{"f"});
}

TEST(WriteFileAtomicTest, ANewFileTakesTheUmask) {
    TTempDir temp;
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640.
    const mode_t old = umask(027);
    // The length is given because the NUL would otherwise end the text after "a".
    const bool ok = WriteFileAtomic(TNativePath(temp.Join("new")), std::string("a\0b", 3));
    // The umask belongs to the process, so it is put back before an assertion can leave the test.
    umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Content(temp.Join("new")), std::string("a\0b", 3));
    EXPECT_EQ(StatOf(temp.Join("new")).st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(temp.Path()), std::vector<std::string>{"new"});
}

TEST(WriteFileAtomicTest, WritesThroughASymbolicLink) {
    TTempDir temp;
    temp.MakeDir("real");
    temp.Write("real/target", "old");
    // The link text is relative to the folder holding the link, not to the working directory. The
    // write has to resolve it that way, or it would miss real/target.
    ASSERT_EQ(symlink("real/target", temp.Join("link").c_str()), 0);
    ASSERT_EQ(symlink("real/later", temp.Join("dangling").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(TNativePath(temp.Join("link")), "new"));
    EXPECT_TRUE(S_ISLNK(StatOf(temp.Join("link")).st_mode));
    EXPECT_EQ(Content(temp.Join("real/target")), "new");
    ASSERT_TRUE(WriteFileAtomic(TNativePath(temp.Join("dangling")), "made"));
    EXPECT_TRUE(S_ISLNK(StatOf(temp.Join("dangling")).st_mode));
    EXPECT_EQ(Content(temp.Join("real/later")), "made");
    EXPECT_EQ(Entries(temp.Join("real")), (std::vector<std::string>{"later", "target"}));
}

TEST(WriteFileAtomicTest, RefusalsLeaveEverythingAsItWas) {
    TTempDir temp;
    temp.Write("readonly", "kept");
    // A rename needs no write permission on the file it replaces, so the mode has to be checked
    // separately for this write to be refused.
    ASSERT_EQ(chmod(temp.Join("readonly").c_str(), 0444), 0);
    temp.Write("blocker", "a file, not a folder");
    temp.MakeDir("dir");
    ASSERT_EQ(mkfifo(temp.Join("fifo").c_str(), 0644), 0);
    // This link points to itself, so following it never reaches a file.
    ASSERT_EQ(symlink("loop", temp.Join("loop").c_str()), 0);
    for (const char* name : {"readonly", "blocker/f", "dir", "fifo", "loop", "missing/f"})
        EXPECT_FALSE(WriteFileAtomic(TNativePath(temp.Join(name)), "new")) << name;
    EXPECT_FALSE(WriteFileAtomic(TNativePath(""), "new"));
    EXPECT_EQ(Content(temp.Join("readonly")), "kept");
    EXPECT_EQ(Content(temp.Join("blocker")), "a file, not a folder");
    EXPECT_TRUE(S_ISFIFO(StatOf(temp.Join("fifo")).st_mode));
    EXPECT_EQ(Entries(temp.Path()),
              (std::vector<std::string>{"blocker", "dir", "fifo", "loop", "readonly"}));
    EXPECT_TRUE(Entries(temp.Join("dir")).empty());
}

TEST(WriteFileAtomicTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    TTempDir temp;
    temp.Write("f", "old");
    // A file size limit makes the write fail as a full disk would, also for root.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again. Of the 5000 bytes written
    // below, 1000 fit, and the failure comes after part of the content is already written.
    small.rlim_cur = 1000;
    // By default SIGXFSZ ends the process. When it is ignored, write fails with EFBIG, which the
    // function can report.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = WriteFileAtomic(TNativePath(temp.Join("f")), std::string(5000, 'x'));
    // The limit and the handler are restored before the checks, which would otherwise run under
    // the small limit, as would the tests after them.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Content(temp.Join("f")), "old");
    EXPECT_EQ(Entries(temp.Path()), std::vector<std::string>{"f"});
}

} // namespace
