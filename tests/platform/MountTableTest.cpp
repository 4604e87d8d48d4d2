/*
 * Checks how lines in the layout of /proc/mounts become a table of drive letters, and which file
 * system types count as reporting every change. The parsing tests hand their own text to
 * DrivesFromMounts and DecodeMountField, so their results don't depend on the machine. The default
 * table is built without such text, so its test asserts no more than the root on C.
 */
#include <gtest/gtest.h>

#include "platform/DosPath.h"
#include "platform/MountTable.h"

namespace {

TEST(MountTableTest, MountsBelowMediaAndMntBecomeDrivesInPathOrder) {
    // The lines are deliberately out of path order. /mntx merely begins like /mnt, /media and /mnt
    // are not below themselves, and /proc lies elsewhere, so none of these four gets a letter.
    const char* mounts = "/dev/sda1 / ext4 rw 0 0\n"
                         "proc /proc proc rw 0 0\n"
                         "/dev/sdb1 /media/user/USB\\040STICK vfat rw 0 0\n"
                         "srv:/x /mnt/nfs nfs4 rw 0 0\n"
                         "tmpfs /mnt/ram tmpfs rw 0 0\n"
                         "//srv/share /mnt/share cifs rw 0 0\n"
                         "/dev/sdc1 /run/media/bob/DISK ext4 rw 0 0\n"
                         "bob@h: /mnt/sshfs fuse.sshfs rw 0 0\n"
                         "/dev/sdd1 /mntx ext4 rw 0 0\n"
                         "tmpfs /media tmpfs rw 0 0\n"
                         "/dev/sde1 /mnt ext4 rw 0 0\n"
                         "/dev/sdf1 /mnt/disk ext4 rw 0 0\n"
                         "/dev/sdf2 /mnt/disk xfs rw 0 0\n"; // stacked: the top one counts
    const std::vector<TDriveEntry> table = DrivesFromMounts(mounts);
    // The place counts as well as the file system: ext4 is dtFixed at /mnt/disk but dtRemovable at
    // /run/media/bob/DISK.
    const struct {
        char Letter;
        const char* Root;
        int Type;
    } expected[] = {
        {'C', "/", dtFixed},           {'D', "/media/user/USB STICK", dtRemovable},
        {'E', "/mnt/disk", dtFixed},   {'F', "/mnt/nfs", dtRemote},
        {'G', "/mnt/ram", dtRamDisk},  {'H', "/mnt/share", dtRemote},
        {'I', "/mnt/sshfs", dtRemote}, {'J', "/run/media/bob/DISK", dtRemovable},
    };
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].Letter, expected[i].Letter);
        EXPECT_EQ(table[i].Root, expected[i].Root);
        EXPECT_EQ(table[i].Type, expected[i].Type) << table[i].Root;
    }
}

TEST(MountTableTest, LettersRunOutAtZ) {
    std::string mounts;
    // Three-digit numbers sort the same as text and as numbers. d100 to d122 are 23 mounts for D
    // to Z; with the entry for C that makes 24, and d123 to d129 go without.
    for (int i = 0; i < 30; ++i)
        mounts += "/dev/x /mnt/d" + std::to_string(100 + i) + " ext4 rw 0 0\n";
    const std::vector<TDriveEntry> table = DrivesFromMounts(mounts);
    ASSERT_EQ(table.size(), 24u);
    EXPECT_EQ(table.back().Letter, 'Z');
    EXPECT_EQ(table.back().Root, "/mnt/d122");
}

TEST(MountTableTest, DecodesOctalEscapes) {
    // Octal 040, 011 and 134 are space, tab and backslash.
    EXPECT_EQ(DecodeMountField("a\\040b\\011c\\134d"), "a b\tc\\d");
    EXPECT_EQ(DecodeMountField("x\\04"), "x\\04"); // cut short: kept as it is
}

TEST(MountTableTest, DefaultTableStartsWithRootOnC) {
    ResetDriveTable();
    ASSERT_FALSE(DriveTable().empty());
    EXPECT_EQ(DriveTable()[0].Letter, 'C');
    EXPECT_EQ(DriveTable()[0].Root, "/");
    EXPECT_EQ(GetDriveType(TDosPath("C:\\")), dtFixed);
}

// Only a file system that reports every change, whoever made it, may be taken at its word that
// nothing changed; one this table does not know is not.
TEST(MountTableTest, OnlyLocalFileSystemsReportEveryChange) {
    const struct {
        unsigned long Type;
        const char* Name;
        bool Every;
    } cases[] = {
        {0xEF53, "ext4", true},      {0x58465342, "xfs", true},      {0x9123683E, "btrfs", true},
        {0x01021994, "tmpfs", true}, {0x794C7630, "overlay", true},  {0x4D44, "vfat", true},
        {0x6969, "nfs", false},      {0x65735546, "fuse", false},    {0xFF534D42, "cifs", false},
        {0xFE534D42, "smb2", false}, {0x01021997, "9p", false},      {0x00C36400, "ceph", false},
        {0x5346414F, "afs", false},  {0x12345678, "unknown", false}, {0x9FA0, "proc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportsEveryChange(c.Type), c.Every) << c.Name;
}

} // namespace
