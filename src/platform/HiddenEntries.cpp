/*
 * Reads a folder once and sorts its dot entries into files and subdirectories by the status of
 * what each leads to. Results are appended, so whatever the caller's vectors already hold stays.
 */
#include "platform/HiddenEntries.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/DosPath.h"
#include "platform/PosixFile.h"

bool SearchHiddenEntries(const TNativePath& nativeDir, std::vector<TSubDir>& files,
                         std::vector<TSubDir>& dirs) {
    TDirStream dir(nativeDir.Str());
    if (!dir.Get())
        return false;
    const int fd = dir.Fd();
    while (dirent* entry = readdir(dir.Get())) {
        const char* name = entry->d_name;
        if (name[0] != '.' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // Status only: a FIFO or a device is never opened, and left out.
        struct stat st;
        // Follows links; a broken one, or an entry deleted since it was read, fails here and is
        // skipped.
        if (fstatat(fd, name, &st, 0) != 0)
            continue;
        if (S_ISREG(st.st_mode))
            files.push_back({NativeNameToCp932(name), name});
        else if (S_ISDIR(st.st_mode))
            dirs.push_back({NativeNameToCp932(name), name});
    }
    return true;
}
