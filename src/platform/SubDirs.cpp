#include "platform/SubDirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/DosPath.h"

bool SearchSubDirs(const std::string& nativeDir, std::vector<TSubDir>& dirs) {
    DIR* dir = opendir(nativeDir.c_str());
    if (!dir)
        return false;
    int fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat st;
        if (entry->d_type != DT_DIR &&
            (fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)))
            continue;
        dirs.push_back({NativeNameToCp932(entry->d_name), entry->d_name});
    }
    closedir(dir);
    return true;
}
