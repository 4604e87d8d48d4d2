#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "filelist/FileList.h"
#include "output/OutputError.h"
#include "output/OutputList.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "platform/FileOps.h"
#include "settings/IniFile.h"
#include "support/FaultTools.h"
#include "support/FileCensus.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

namespace {

constexpr int NoMount = 77;

// Fills the file system of dir to its last block.
bool Fill(const std::string& dir) {
    int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// In the child: each failed promise ends it with its own code.
int FullDiskCases(const std::string& src, const std::string& full) {
    if (!MountSmallTmpfs(full, 256 * 1024))
        return NoMount;
    const std::map<std::string, std::string> before = TakeCensus({src});
    auto sourceWhole = [&] { return TakeCensus({src}) == before; };

    // A copy bigger than the disk: no partial target, the source whole.
    if (CopyFileNative(TNativePath(src + "/big.txt"), TNativePath(full + "/copy.txt")) ||
        !Entries(full).empty())
        return 1;
    // Over an existing file: it keeps its old content.
    if (!WriteFileAtomic(TNativePath(full + "/old.txt"), "old") ||
        CopyFileNative(TNativePath(src + "/big.txt"), TNativePath(full + "/old.txt")) ||
        Entries(full) != std::vector<std::string>{"old.txt"})
        return 2;
    std::string old;
    if (!ReadWholeFile(TNativePath(full + "/old.txt"), old) || old != "old")
        return 3;
    // A move across file systems: the source stays where it was.
    if (MoveFileNative(TNativePath(src + "/big.txt"), TNativePath(full + "/moved.txt")) ||
        Entries(full) != std::vector<std::string>{"old.txt"} || !sourceWhole())
        return 4;

    // With the disk full: the settings write fails and keeps the old file; the export reports it.
    if (!WriteFileAtomic(TNativePath(full + "/vellitor.INI"), "[Config]\r\nLength=80\r\n") ||
        !Fill(full))
        return 5;
    try {
        TIniFile(TDosPath("D:\\vellitor.INI")).WriteIniText("Config", "Length", "99");
        return 6;
    } catch (const EIniWriteError&) {
    }
    std::string ini;
    if (!ReadWholeFile(TNativePath(full + "/vellitor.INI"), ini) ||
        ini != "[Config]\r\nLength=80\r\n")
        return 7;
    TFileList list(TestWorkers());
    list.ScanDirectory(TNativePath(src), "*.*", false, false);
    try {
        OutputList({&list, TDosPath("C:\\src\\"), TNativePath(src), true, 64}, {},
                   TOutputTarget::FromDos(TDosPath("D:\\list.txt")), nullptr, nullptr);
        return 8;
    } catch (const EOutputError&) {
    }
    if (!sourceWhole() || !ReadWholeFile(TNativePath(full + "/old.txt"), old) || old != "old")
        return 9;
    // Room again: the same copy goes through whole.
    for (const std::string& name : Entries(full))
        if (name.starts_with("filler"))
            std::filesystem::remove(full + "/" + name);
    std::string small;
    if (!CopyFileNative(TNativePath(src + "/small.txt"), TNativePath(full + "/small.txt")) ||
        !ReadWholeFile(TNativePath(full + "/small.txt"), small) || small != "small")
        return 10;
    return 0;
}

// A real full disk: a small tmpfs in a mount namespace of a child's own.
TEST(FaultFullDiskTest, AFullDiskLeavesNoPartialTargetAndEverySourceWhole) {
    TTempDir temp;
    ASSERT_TRUE(temp.MakeDir("src"));
    ASSERT_TRUE(temp.MakeDir("full"));
    ASSERT_TRUE(temp.Write("src/big.txt", std::string(400 * 1024, 'b')));
    ASSERT_TRUE(temp.Write("src/small.txt", "small"));
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(temp.Write("src/memo" + std::to_string(i) + ".txt", "a memo of some length"));
    SetDriveTable({{'C', temp.Path(), dtFixed}, {'D', temp.Join("full"), dtFixed}});
    TFileCensus census({temp.Join("src")});
    const int result =
        RunInChild([&] { return FullDiskCases(temp.Join("src"), temp.Join("full")); });
    ResetDriveTable();
    if (result == NoMount)
        GTEST_SKIP() << "no tmpfs can be mounted here; the file-size limit cases stand in";
    EXPECT_EQ(result, 0) << "the check that failed, numbered in FullDiskCases";
    EXPECT_TRUE(census.Lost().empty());
}

} // namespace
