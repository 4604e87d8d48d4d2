#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/DosPath.h"

// The default drive table from the text of /proc/self/mounts: C: is "/", then each mount point
// below /media, /run/media or /mnt, in path order, from D: on (as many as there are letters).
std::vector<TDriveEntry> DrivesFromMounts(std::string_view mountsText);

// The drive type a mount point of a file system type gets.
int MountDriveType(std::string_view mountPoint, std::string_view fsType);

// A field of the mount table with its octal escapes (\040 for a blank) decoded.
std::string DecodeMountField(std::string_view field);

// True for the file system types (statfs's f_type) whose change reports tell every change of a
// folder, whoever made it: local disks and memory file systems. Network, cluster and FUSE file
// systems report only what this machine changed through them, or nothing, and a type not known
// here is not trusted either.
bool ReportsEveryChange(unsigned long fsType);
