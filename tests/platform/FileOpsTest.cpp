/*
 * Runs file copies, moves and deletions on real files and then reads the disk back to see what
 * they did. A typical test sets up files through the fixture, makes the call with native paths,
 * and compares content, mode, time and the names left in the folder, so a stray work file fails
 * the test just as a wrong result does. Refused calls are checked the same way, because a refusal
 * must also leave both sides as they were. Moves between file systems need a second one and are
 * left out where none is found. The last test repeats the basics through DOS paths with CP932
 * names.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "platform/FileOps.h"
#include "support/TempDir.h"

namespace {

// A failed read is reported with the path but does not stop the test; the caller then compares
// whatever text was read.
std::string Content(const std::string& path) {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(TNativePath(path), text)) << path;
    return text;
}

// A set makes the comparison independent of directory order. The iterator leaves out "." and ".."
// but not other dot files, so a hidden leftover shows up too.
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Uses lstat, so a symbolic link is described itself and not the file it names; the S_ISLNK checks
// depend on that. The zeroed struct gives later checks defined values when the call fails.
struct stat StatOf(const std::string& path) {
    struct stat st = {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Midnight UTC, 10300 days of 86400 seconds after 1970. It lies far from the time of the run, so a
// copy that kept its own creation time can't pass for one that carried the time over.
constexpr int64_t OldTime = 889920000; // 1998-03-15

// A folder on another file system than the temp folder, when there is one.
class TOtherFsDir {
public:
    // Root stays empty when either stat fails, when both folders are on one device, or when no
    // folder could be made. Callers have to test Path().empty() before they use it.
    explicit TOtherFsDir(const std::string& besides) {
        struct stat a, b;
        // mkdtemp replaces the six X characters in place, so it needs a writable string; the
        // result becomes Root only when the call succeeds.
        std::string pattern = "/dev/shm/vellitor-test-XXXXXX";
        // The device number identifies the file system: equal numbers mean that a plain rename
        // would work and the copying path would not be tested.
        if (stat(besides.c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
            return;
        if (mkdtemp(pattern.data()))
            Root = pattern;
    }
    ~TOtherFsDir() {
        // The error_code form keeps remove_all from throwing out of a destructor; a folder that
        // can't be removed is left behind quietly.
        std::error_code ec;
        if (!Root.empty())
            std::filesystem::remove_all(Root, ec);
    }
    const std::string& Path() const { return Root; }

private:
    std::string Root;
};

} // namespace

class FileOpsTest : public ::testing::Test {
protected:
    // A source with content, a mode and a last-write time of its own.
    void MakeSource(const std::string& name, const std::string& text, mode_t mode = 0640) {
        // The order matters: writing would set a fresh modification time, so the time is set after
        // it. chmod comes last because it leaves the modification time alone and could take away
        // the right to write.
        ASSERT_TRUE(Tmp.Write(name, text));
        ASSERT_TRUE(Tmp.SetMTime(name, OldTime));
        ASSERT_EQ(chmod(Tmp.Join(name).c_str(), mode), 0);
    }
    // Compares whole seconds and the nine permission bits; the mask drops the file type bits that
    // st_mode also holds.
    void ExpectCopiedAttributes(const std::string& path, mode_t mode) {
        struct stat st = StatOf(path);
        EXPECT_EQ(st.st_mtime, OldTime) << path;
        EXPECT_EQ(st.st_mode & 0777, mode) << path;
    }

    TTempDir Tmp;
};

TEST_F(FileOpsTest, CopyReplacesTargetKeepingTimeAndMode) {
    // With the common umask of 022 a new file would get 0644, so finding 0640 on the copy shows
    // that the mode was carried over.
    MakeSource("src.txt", "new content", 0640);
    // 26 bytes against the 11 of the source: a copy that wrote over the old data without cutting
    // the file would leave a tail behind.
    ASSERT_TRUE(Tmp.Write("dst.txt", "old content that is longer"));
    ASSERT_TRUE(Tmp.MakeDir("sub"));

    EXPECT_TRUE(CopyFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("dst.txt"))));
    EXPECT_EQ(Content(Tmp.Join("dst.txt")), "new content");
    ExpectCopiedAttributes(Tmp.Join("dst.txt"), 0640);

    // The same source again, now to a name that does not exist yet and in another folder, so the
    // attributes must come from the source and not from an old target.
    EXPECT_TRUE(
        CopyFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("sub/new.txt"))));
    EXPECT_EQ(Content(Tmp.Join("sub/new.txt")), "new content");
    ExpectCopiedAttributes(Tmp.Join("sub/new.txt"), 0640);

    EXPECT_EQ(Content(Tmp.Join("src.txt")), "new content");
    EXPECT_EQ(Names(Tmp.Path()), (std::set<std::string>{"src.txt", "dst.txt", "sub"}));
    EXPECT_EQ(Names(Tmp.Join("sub")), (std::set<std::string>{"new.txt"}));
}

TEST_F(FileOpsTest, CopyOntoTheSameFileUnderAnotherNameIsRefused) {
    MakeSource("src.txt", "data");
    // Gives one file three names: its own, a second directory entry for the same inode, and a
    // symbolic link. Comparing path strings would tell none of them to be the same file.
    ASSERT_EQ(link(Tmp.Join("src.txt").c_str(), Tmp.Join("hard.txt").c_str()), 0);
    ASSERT_EQ(symlink("src.txt", Tmp.Join("soft.txt").c_str()), 0);
    // Six calls in all, from the real name and from the link to each of the three names, including
    // the link onto itself.
    for (const char* target : {"src.txt", "hard.txt", "soft.txt"}) {
        EXPECT_FALSE(
            CopyFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join(target))))
            << target;
        // Copying the link onto its own target is the same file too.
        EXPECT_FALSE(
            CopyFileNative(TNativePath(Tmp.Join("soft.txt")), TNativePath(Tmp.Join(target))))
            << target;
    }
    // A copy that emptied the target before noticing that it is the source would have lost the
    // data here.
    EXPECT_EQ(Content(Tmp.Join("src.txt")), "data");
    EXPECT_TRUE(S_ISLNK(StatOf(Tmp.Join("soft.txt")).st_mode));
    EXPECT_EQ(Names(Tmp.Path()), (std::set<std::string>{"src.txt", "hard.txt", "soft.txt"}));
}

TEST_F(FileOpsTest, CopyThroughALinkWritesItsTargetAndKeepsTheLink) {
    MakeSource("src.txt", "new");
    ASSERT_TRUE(Tmp.Write("real.txt", "old"));
    ASSERT_EQ(symlink("real.txt", Tmp.Join("link.txt").c_str()), 0);
    EXPECT_TRUE(
        CopyFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("link.txt"))));
    // Putting a finished new file in place by renaming it over link.txt would turn the link into a
    // regular file. The link has to be followed first, so that real.txt is what gets replaced.
    EXPECT_TRUE(S_ISLNK(StatOf(Tmp.Join("link.txt")).st_mode));
    EXPECT_EQ(Content(Tmp.Join("real.txt")), "new");
}

TEST_F(FileOpsTest, CopyRefusesWhatItCannotReplaceOrRead) {
    MakeSource("src.txt", "data");
    ASSERT_TRUE(Tmp.Write("readonly.txt", "kept"));
    // Replacing a file by rename asks for write permission on the folder only, so the refusal has
    // to look at the mode of the file itself.
    ASSERT_EQ(chmod(Tmp.Join("readonly.txt").c_str(), 0444), 0);
    ASSERT_TRUE(Tmp.MakeDir("dir"));
    ASSERT_EQ(mkfifo(Tmp.Join("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("missing.txt", Tmp.Join("dangling").c_str()), 0);

    EXPECT_FALSE(
        CopyFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("readonly.txt"))));
    EXPECT_EQ(Content(Tmp.Join("readonly.txt")), "kept");
    EXPECT_FALSE(CopyFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("dir"))));
    // Opening a FIFO for writing normally waits until a reader comes, and none does here; the call
    // must refuse it without such a wait.
    EXPECT_FALSE(CopyFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("fifo"))));
    // Writing through the dangling link would create missing.txt, which the list of names below
    // would show.
    EXPECT_FALSE(
        CopyFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("dangling"))));
    EXPECT_FALSE(
        CopyFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("nodir/x.txt"))));
    // Sources: a directory, a FIFO (never waited on) and a missing file.
    EXPECT_FALSE(CopyFileNative(TNativePath(Tmp.Join("dir")), TNativePath(Tmp.Join("a.txt"))));
    EXPECT_FALSE(CopyFileNative(TNativePath(Tmp.Join("fifo")), TNativePath(Tmp.Join("b.txt"))));
    EXPECT_FALSE(
        CopyFileNative(TNativePath(Tmp.Join("missing.txt")), TNativePath(Tmp.Join("c.txt"))));

    // The full list shows that no refused call left a target behind: no a.txt, b.txt, c.txt or
    // missing.txt, and no work file.
    EXPECT_EQ(Names(Tmp.Path()),
              (std::set<std::string>{"src.txt", "readonly.txt", "dir", "fifo", "dangling"}));
    // A directory as target does not mean "into this directory": no dir/src.txt was made.
    EXPECT_TRUE(Names(Tmp.Join("dir")).empty());
}

TEST_F(FileOpsTest, CopyCutShortByTheFileSizeLimitLeavesTheTargetWhole) {
    // 200000 bytes against a limit of 100000, so the copy fails halfway, after it has already
    // written data.
    MakeSource("src.txt", std::string(200000, 'n'));
    ASSERT_TRUE(Tmp.Write("dst.txt", "old"));
    // The limit is set in a child so that it does not stay with the test process.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, the write that can't go past the limit
        // fails with EFBIG instead, and the copy gets to handle the error.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {100000, 100000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        // _exit ends the child here, without running exit handlers or going on with the tests as a
        // second process. A refused copy is the good outcome and gives 0.
        _exit(CopyFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("dst.txt")))
                  ? 1
                  : 0);
    }
    int status = 0;
    // Waiting also makes sure that the child has finished with the folder before the files are
    // looked at.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the copy reported success, 2: no limit";
    // The old 3 bytes are still there, so the new data can't have gone straight into dst.txt; the
    // next check shows that the unfinished part was cleaned up as well.
    EXPECT_EQ(Content(Tmp.Join("dst.txt")), "old");
    EXPECT_EQ(Names(Tmp.Path()), (std::set<std::string>{"src.txt", "dst.txt"}));
}

// Holes stay holes, in a copy within a file system and in a move to another one (where the kernel
// can't copy between the two); a file that tells no size (/proc) is copied as read.
TEST_F(FileOpsTest, CopyKeepsHolesAndEveryByte) {
    const off_t size = 8 << 20;
    // Holes read back as zero bytes, so the expected content starts as 8 MiB of zeros and gets the
    // written blocks put in.
    std::string expected(static_cast<size_t>(size), '\0');
    {
        const int fd = open(Tmp.Join("sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
        ASSERT_GE(fd, 0);
        // Blocks at the start, at 3 MiB and at 8384412. The last one is not aligned to 4096 and so
        // touches two pages, and it ends 100 bytes before the end of the file.
        for (off_t at : {off_t(0), off_t(3 << 20), size - 4096 - 100}) {
            // The offset picks the letter: 'a', 's' and 'p' for the three blocks, so data copied
            // to the wrong place does not compare equal.
            const std::string block(4096, static_cast<char>('a' + at % 23));
            ASSERT_EQ(pwrite(fd, block.data(), block.size(), at), 4096);
            expected.replace(static_cast<size_t>(at), block.size(), block);
        }
        // The last write ended at 8388508; this extends the file to 8388608 with 100 bytes that
        // were not written. A copy that stops at the last data would come out too short.
        ASSERT_EQ(ftruncate(fd, size), 0);
        ASSERT_EQ(close(fd), 0);
    }
    ASSERT_TRUE(Tmp.SetMTime("sparse", OldTime));
    // st_blocks counts units of 512 bytes. If the source itself takes 1 MiB or more, the file
    // system did not keep the holes and the test could say nothing about the copy.
    ASSERT_LT(StatOf(Tmp.Join("sparse")).st_blocks * 512, 1 << 20) << "no holes here";
    auto expectSparseCopy = [&](const std::string& path) {
        EXPECT_EQ(Content(path), expected) << path;
        struct stat st = StatOf(path);
        EXPECT_EQ(st.st_size, size) << path;
        // The data is 12 KiB; the limit leaves room for file systems that allocate in larger
        // pieces but is far below the full 8 MiB.
        EXPECT_LT(st.st_blocks * 512, 256 * 1024) << path << ": the holes were filled";
        ExpectCopiedAttributes(path, 0640);
    };

    ASSERT_TRUE(CopyFileNative(TNativePath(Tmp.Join("sparse")), TNativePath(Tmp.Join("copy"))));
    expectSparseCopy(Tmp.Join("copy"));
    TOtherFsDir other(Tmp.Path());
    // Without a second file system only the move is left out; the other checks still run.
    if (!other.Path().empty()) {
        ASSERT_TRUE(
            MoveFileNative(TNativePath(Tmp.Join("copy")), TNativePath(other.Path() + "/moved")));
        expectSparseCopy(other.Path() + "/moved");
    }

    ASSERT_TRUE(CopyFileNative(TNativePath("/proc/version"), TNativePath(Tmp.Join("version"))));
    const std::string version = Content("/proc/version");
    // Two empty strings would compare equal, so the content must be known to be there before the
    // copy is compared with it.
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(Content(Tmp.Join("version")), version);
}

TEST_F(FileOpsTest, CopyWithoutReplacingLeavesAnExistingTargetAlone) {
    MakeSource("src.txt", "new", 0604);
    ASSERT_TRUE(Tmp.Write("dst.txt", "old"));
    // An existence check that follows links would call this name free. It is taken all the same,
    // and the copy has to refuse it.
    ASSERT_EQ(symlink("missing.txt", Tmp.Join("dangling").c_str()), 0);
    EXPECT_FALSE(CopyFileNoReplaceNative(TNativePath(Tmp.Join("src.txt")),
                                         TNativePath(Tmp.Join("dst.txt"))));
    EXPECT_FALSE(CopyFileNoReplaceNative(TNativePath(Tmp.Join("src.txt")),
                                         TNativePath(Tmp.Join("dangling"))));
    EXPECT_FALSE(CopyFileNoReplaceNative(TNativePath(Tmp.Join("src.txt")),
                                         TNativePath(Tmp.Join("src.txt"))));
    EXPECT_EQ(Content(Tmp.Join("dst.txt")), "old");
    // Nothing was written through the dangling link either.
    EXPECT_FALSE(std::filesystem::exists(Tmp.Join("missing.txt")));

    ASSERT_TRUE(CopyFileNoReplaceNative(TNativePath(Tmp.Join("src.txt")),
                                        TNativePath(Tmp.Join("fresh.txt"))));
    EXPECT_EQ(Content(Tmp.Join("fresh.txt")), "new");
    ExpectCopiedAttributes(Tmp.Join("fresh.txt"), 0604);
    EXPECT_EQ(Names(Tmp.Path()),
              (std::set<std::string>{"src.txt", "dst.txt", "dangling", "fresh.txt"}));
}

TEST_F(FileOpsTest, MoveNeverReplacesAnExistingTarget) {
    MakeSource("src.txt", "moving");
    ASSERT_TRUE(Tmp.Write("dst.txt", "staying"));
    ASSERT_TRUE(Tmp.MakeDir("dir"));
    // A plain rename would silently replace dst.txt, so the call has to rule that out itself.
    EXPECT_FALSE(
        MoveFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("dst.txt"))));
    EXPECT_FALSE(MoveFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("dir"))));
    // For rename, a file moved onto itself is a success that does nothing; here it counts as an
    // existing target and is refused.
    EXPECT_FALSE(
        MoveFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("src.txt"))));
    EXPECT_EQ(Content(Tmp.Join("src.txt")), "moving");
    EXPECT_EQ(Content(Tmp.Join("dst.txt")), "staying");
    EXPECT_TRUE(Names(Tmp.Join("dir")).empty());
}

TEST_F(FileOpsTest, MoveRenamesAndMovesIntoAnotherFolder) {
    MakeSource("src.txt", "moving", 0600);
    ASSERT_TRUE(Tmp.MakeDir("sub"));
    // Two moves in a row, first to a new name in the same folder, then into a subfolder. Time and
    // mode are checked once, after both.
    ASSERT_TRUE(
        MoveFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(Tmp.Join("renamed.txt"))));
    ASSERT_TRUE(MoveFileNative(TNativePath(Tmp.Join("renamed.txt")),
                               TNativePath(Tmp.Join("sub/moved.txt"))));
    EXPECT_EQ(Content(Tmp.Join("sub/moved.txt")), "moving");
    ExpectCopiedAttributes(Tmp.Join("sub/moved.txt"), 0600);
    EXPECT_EQ(Names(Tmp.Path()), (std::set<std::string>{"sub"}));
}

TEST_F(FileOpsTest, MoveRefusesDirectoriesAndMissingFiles) {
    ASSERT_TRUE(Tmp.MakeDir("dir"));
    // rename would move a directory without complaint, so this refusal is a rule of the call and
    // not a limit of the system.
    EXPECT_FALSE(MoveFileNative(TNativePath(Tmp.Join("dir")), TNativePath(Tmp.Join("moved"))));
    EXPECT_FALSE(
        MoveFileNative(TNativePath(Tmp.Join("missing.txt")), TNativePath(Tmp.Join("moved.txt"))));
    EXPECT_EQ(Names(Tmp.Path()), (std::set<std::string>{"dir"}));
}

TEST_F(FileOpsTest, MoveAcrossFileSystemsCopiesWholeThenRemovesTheSource) {
    TOtherFsDir other(Tmp.Path());
    if (other.Path().empty())
        GTEST_SKIP() << "/dev/shm is on the same file system as " << Tmp.Path();
    MakeSource("src.txt", std::string(300000, 'x'), 0604);
    // The link leads nowhere on purpose: the move can succeed only if it treats the link itself as
    // the thing to move and does not open its target.
    ASSERT_EQ(symlink("/some/where", Tmp.Join("link").c_str()), 0);
    const std::string dst = other.Path() + "/moved.txt";

    // rename fails with EXDEV between file systems, so the move has to write a copy and then
    // remove the source. Time and mode must be carried over by hand, which a rename would have
    // kept anyway.
    ASSERT_TRUE(MoveFileNative(TNativePath(Tmp.Join("src.txt")), TNativePath(dst)));
    EXPECT_EQ(Content(dst), std::string(300000, 'x'));
    ExpectCopiedAttributes(dst, 0604);
    ASSERT_TRUE(MoveFileNative(TNativePath(Tmp.Join("link")), TNativePath(other.Path() + "/link")));
    struct stat st = StatOf(other.Path() + "/link");
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Both sources are gone, and the next check finds just the two finished names on the other
    // side.
    EXPECT_TRUE(Names(Tmp.Path()).empty());
    EXPECT_EQ(Names(other.Path()), (std::set<std::string>{"moved.txt", "link"}));

    // Back across, onto an existing file: refused, nothing half-done on either side.
    ASSERT_TRUE(Tmp.Write("taken.txt", "taken"));
    EXPECT_FALSE(MoveFileNative(TNativePath(dst), TNativePath(Tmp.Join("taken.txt"))));
    EXPECT_EQ(Content(Tmp.Join("taken.txt")), "taken");
    EXPECT_EQ(Content(dst), std::string(300000, 'x'));
    EXPECT_EQ(Names(Tmp.Path()), (std::set<std::string>{"taken.txt"}));
}

TEST_F(FileOpsTest, DeleteRemovesWritableFilesAndLinksOnly) {
    ASSERT_TRUE(Tmp.Write("file.txt", "x"));
    ASSERT_TRUE(Tmp.Write("readonly.txt", "x"));
    ASSERT_EQ(chmod(Tmp.Join("readonly.txt").c_str(), 0444), 0);
    ASSERT_TRUE(Tmp.MakeDir("dir"));
    ASSERT_EQ(symlink("readonly.txt", Tmp.Join("link").c_str()), 0);
    ASSERT_EQ(mkfifo(Tmp.Join("fifo").c_str(), 0644), 0);

    // Removing a name needs write permission on the folder only; the file's own read-only mode is
    // what must stop this call.
    EXPECT_FALSE(DeleteFileNative(TNativePath(Tmp.Join("readonly.txt"))));
    EXPECT_FALSE(DeleteFileNative(TNativePath(Tmp.Join("dir"))));
    EXPECT_FALSE(DeleteFileNative(TNativePath(Tmp.Join("fifo"))));
    EXPECT_FALSE(DeleteFileNative(TNativePath(Tmp.Join("missing.txt"))));
    EXPECT_TRUE(DeleteFileNative(TNativePath(Tmp.Join("file.txt"))));
    EXPECT_TRUE(DeleteFileNative(TNativePath(Tmp.Join("link")))); // the link, not the file it names
    // readonly.txt is still there after its link was deleted: the target's mode neither blocked
    // the deletion nor was the target removed.
    EXPECT_EQ(Names(Tmp.Path()), (std::set<std::string>{"readonly.txt", "dir", "fifo"}));
}

TEST_F(FileOpsTest, DosFormsMapNamesAndRefuseEmptyPaths) {
    ASSERT_TRUE(Tmp.Write("メモ.txt", "memo"));
    // Tmp takes names as they are on disk, while the DOS calls take CP932 text; so dir is
    // converted once and each name appended to it goes through Sjis().
    const std::string dir = (NativeToDos(TNativePath(Tmp.Path())) + "\\").Str();
    ASSERT_TRUE(MoveFile(TDosPath(dir + Sjis("メモ.txt")), TDosPath(dir + Sjis("移動.txt"))));
    ASSERT_TRUE(CopyFile(TDosPath(dir + Sjis("移動.txt")), TDosPath(dir + Sjis("複製.txt"))));
    EXPECT_EQ(Content(Tmp.Join("複製.txt")), "memo");
    EXPECT_TRUE(DirectoryExists(NativeToDos(TNativePath(Tmp.Path()))));
    EXPECT_FALSE(DirectoryExists(TDosPath(dir + Sjis("複製.txt"))));

    // An empty path would map to the current folder.
    EXPECT_FALSE(CopyFile(TDosPath(dir + Sjis("移動.txt")), TDosPath("")));
    EXPECT_FALSE(MoveFile(TDosPath(dir + Sjis("移動.txt")), TDosPath("")));
    EXPECT_FALSE(DeleteFile(TDosPath("")));
    EXPECT_FALSE(DirectoryExists(TDosPath("")));
    // Succeeds only if the refused move to the empty path above left the file where it was.
    ASSERT_TRUE(DeleteFile(TDosPath(dir + Sjis("移動.txt"))));
    EXPECT_EQ(Names(Tmp.Path()), (std::set<std::string>{"複製.txt"}));
}
