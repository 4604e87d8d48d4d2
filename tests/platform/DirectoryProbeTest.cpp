/*
 * Asks a probe opened on one folder whether names in it are files, and holds each answer against
 * the plain path test, so the two can't drift apart. Links are followed, and a folder that is
 * missing or is really a file yields no names.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/DirectoryProbe.h"
#include "platform/DosPath.h"
#include "platform/FileSearch.h"
#include "support/TempDir.h"

namespace {

TEST(DirectoryProbeTest, AnswersAsThePathTestDoes) {
    TTempDir temp;
    ASSERT_TRUE(temp.Write("file.txt", "x"));
    ASSERT_TRUE(temp.Write("\xE3\x83\xA1\xE3\x83\xA2.txt", "x")); // メモ.txt
    ASSERT_TRUE(temp.MakeDir("sub"));
    ASSERT_TRUE(temp.Write("sub/inner.txt", "x"));
    ASSERT_EQ(symlink("file.txt", temp.Join("to-file").c_str()), 0);
    ASSERT_EQ(symlink("sub", temp.Join("to-dir").c_str()), 0);
    ASSERT_EQ(symlink("missing", temp.Join("broken").c_str()), 0);
    ASSERT_EQ(mkfifo(temp.Join("fifo").c_str(), 0600), 0);

    // Whatever is not a folder counts as a file, hence true for the FIFO. The broken link leads
    // nowhere, and an empty name joins to the folder itself, so both give false.
    const std::pair<const char*, bool> cases[] = {
        {"file.txt", true},     {"\xE3\x83\xA1\xE3\x83\xA2.txt", true},
        {"FILE.TXT", false},    {"missing", false},
        {"sub", false},         {"to-file", true},
        {"to-dir", false},      {"broken", false},
        {"fifo", true},         {"sub/inner.txt", true},
        {"sub/missing", false}, {"", false},
    };
    // One probe answers every case, so a miss must not spoil the next lookup.
    const TDirectoryProbe probe{TNativePath(temp.Path())};
    for (const auto& [name, exists] : cases) {
        EXPECT_EQ(probe.FileExists(name), exists) << name;
        EXPECT_EQ(FileExistsNative(NativeJoin(TNativePath(temp.Path()), name)), exists) << name;
    }
}

TEST(DirectoryProbeTest, FolderGoneOrReplacedFindsNothing) {
    TTempDir temp;
    ASSERT_TRUE(temp.Write("plain", "x"));
    EXPECT_FALSE(TDirectoryProbe(TNativePath(temp.Join("missing"))).FileExists("plain"));
    // A file where the folder should be: names below it don't exist either.
    EXPECT_FALSE(TDirectoryProbe(TNativePath(temp.Join("plain"))).FileExists("plain"));
}

} // namespace
