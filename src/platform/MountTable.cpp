/*
 * Builds the drive table from the text of the mount table and sorts file systems into kinds.
 * DrivesFromMounts cuts each line into fields, decodes them, keeps the mount points below the
 * removable and mount folders, and gives them letters with the type MountDriveType chooses.
 * ReportsEveryChange stands apart and goes by file system number instead of name. No state is kept
 * between calls.
 */
#include "platform/MountTable.h"

#include <map>

namespace {

// Strictly below: "/media/usb" is below "/media", but "/media", "/media/" and "/mediathek/a" are
// not. The size test comes first and keeps the index in range.
bool IsBelow(std::string_view path, std::string_view dir) {
    return path.size() > dir.size() + 1 && path.starts_with(dir) && path[dir.size()] == '/';
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// The next blank-separated field of line from pos on.
std::string_view NextField(std::string_view line, size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    // At the end of the line the field is empty, so a line cut short yields an empty mount point,
    // which IsBelow refuses.
    size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t')
        ++pos;
    return line.substr(start, pos - start);
}

} // namespace

std::string DecodeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is kept as it stands. For \040 the sum
        // is 0 * 64 + 4 * 8 + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

int MountDriveType(std::string_view mountPoint, std::string_view fsType) {
    static const std::string_view Remote[] = {"nfs",   "nfs4",  "cifs",      "smb3",
                                              "smbfs", "sshfs", "fuse.sshfs"};
    // The file system type is tested before the path, so an nfs share mounted below /media is
    // remote, not removable.
    for (std::string_view r : Remote)
        if (fsType == r)
            return dtRemote;
    if (fsType == "tmpfs" || fsType == "ramfs")
        return dtRamDisk;
    if (IsBelow(mountPoint, "/media") || IsBelow(mountPoint, "/run/media"))
        return dtRemovable;
    return dtFixed;
}

std::vector<TDriveEntry> DrivesFromMounts(std::string_view mountsText) {
    std::map<std::string, std::string> mounts; // sorted by path; a later mount on a path wins
    size_t lineStart = 0;
    while (lineStart < mountsText.size()) {
        size_t lineEnd = mountsText.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = mountsText.size();
        std::string_view line = mountsText.substr(lineStart, lineEnd - lineStart);
        // Without a final newline this goes one past the end, which ends the loop.
        lineStart = lineEnd + 1;
        size_t pos = 0;
        NextField(line, pos); // device
        // Decoded only after the line is split, or a blank in a folder's name would end the field
        // early.
        std::string point = DecodeMountField(NextField(line, pos));
        std::string type = DecodeMountField(NextField(line, pos));
        if (IsBelow(point, "/media") || IsBelow(point, "/run/media") || IsBelow(point, "/mnt"))
            mounts[point] = type;
    }
    std::vector<TDriveEntry> table{{'C', "/", dtFixed}};
    char letter = 'D';
    for (const auto& [point, type] : mounts) {
        // D to Z serve 23 mounts; those later in path order get no drive.
        if (letter > 'Z')
            break;
        table.push_back({letter++, point, MountDriveType(point, type)});
    }
    return table;
}

bool ReportsEveryChange(unsigned long fsType) {
    static const unsigned long Local[] = {
        0xEF53,     // ext2, ext3, ext4
        0x58465342, // xfs
        0x9123683E, // btrfs
        0xF2F52010, // f2fs
        0x3153464A, // jfs
        0x52654973, // reiserfs
        0x2FC12FC1, // zfs
        0xCA451A4E, // bcachefs
        0x3434,     // nilfs2
        0x4D44,     // vfat, msdos
        0x2011BAB0, // exfat
        0x5346544E, // ntfs
        0x7366746E, // ntfs3
        0x482B,     // hfsplus
        0x137D,     // ext (old)
        0x01021994, // tmpfs
        0x858458F6, // ramfs
        0x794C7630, // overlay
        0x15013346, // udf
        0x9660,     // iso9660
        0x73717368, // squashfs
        0xE0F5E1E2, // erofs
    };
    // Only an exact match counts, so adding a number to the list promises complete change reports
    // for that type.
    for (unsigned long local : Local)
        if (fsType == local)
            return true;
    return false;
}
