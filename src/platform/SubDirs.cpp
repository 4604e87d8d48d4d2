/*
 * Lists the subdirectories of a folder and later corrects that list for single entries without
 * reading the whole folder again. Both ways skip names starting with a dot and follow links, so
 * they agree on what belongs in the list.
 */
#include "platform/SubDirs.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DosPath.h"
#include "platform/PosixFile.h"

namespace {

bool IsSubDir(int fd, const std::string& name) {
    struct stat st;
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           fstatat(fd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool SearchSubDirs(const TNativePath& nativeDir, std::vector<TSubDir>& dirs) {
    TDirStream dir(nativeDir.Str());
    if (!dir.Get())
        return false;
    const int fd = dir.Fd();
    while (dirent* entry = readdir(dir.Get())) {
        if (entry->d_name[0] == '.')
            continue;
        // Only a link or an unknown type needs the stat below; a plain directory is taken at its
        // word, which saves a call per entry.
        if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat st;
        if (entry->d_type != DT_DIR &&
            (fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)))
            continue;
        dirs.push_back({NativeNameToCp932(entry->d_name), entry->d_name});
    }
    return true;
}

bool UpdateSubDirs(const TNativePath& nativeDir, const std::vector<std::string>& changed,
                   std::vector<TSubDir>& dirs) {
    if (changed.empty())
        return false;
    const int fd = open(nativeDir.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool updated = false;
    for (const std::string& name : changed) {
        // Compared by native name, since different native names can share one CP932 form.
        // Searching anew for each name also keeps the iterator valid after an erase.
        const auto shown = std::find_if(dirs.begin(), dirs.end(),
                                        [&](const TSubDir& d) { return d.Native == name; });
        // If the folder can't be opened, no name counts as a directory and the listed ones among
        // changed are removed.
        const bool isDir = fd >= 0 && IsSubDir(fd, name);
        if (shown != dirs.end() && !isDir) {
            dirs.erase(shown);
            updated = true;
        } else if (shown == dirs.end() && isDir) {
            dirs.push_back({NativeNameToCp932(name), name});
            updated = true;
        }
    }
    if (fd >= 0)
        close(fd);
    return updated;
}
