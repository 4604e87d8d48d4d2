/*
 * Collects the subdirectories of a directory in one pass over its entries, appending to dirs
 * without clearing it.
 */
#include "platform/SubDirs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/DosPath.h"
#include "platform/PosixFile.h"

bool SearchSubDirs(const TNativePath& nativeDir, std::vector<TSubDir>& dirs) {
    TDirStream dir(nativeDir.Str());
    if (!dir.Get())
        return false;
    const int fd = dir.Fd();
    while (dirent* entry = readdir(dir.Get())) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat st;
        // Flags of 0 make fstatat follow links, so a link to a directory counts and a dangling one
        // is skipped.
        if (entry->d_type != DT_DIR &&
            (fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)))
            continue;
        dirs.push_back({NativeNameToCp932(entry->d_name), entry->d_name});
    }
    return true;
}
