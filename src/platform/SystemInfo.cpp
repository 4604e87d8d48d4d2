#include "platform/SystemInfo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DosPath.h"
#include "platform/PosixFile.h"

namespace {

std::string LockFileName(const std::string& name) {
    std::string file;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        file += plain ? c : '_';
    }
    return file + '-' + std::to_string(getuid()) + ".lock";
}

// A folder only this user can write: a directory itself (no link), ours, without the mode bits
// of forbidden. Checked on the open folder, so it can't be swapped after the check.
int OpenPrivateDir(const std::string& path, mode_t forbidden) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & forbidden) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// An XDG base folder: the variable's value when it is absolute (a relative one is to be ignored),
// else the folder below the home folder; empty without a home.
std::string UserBaseDir(const char* variable, const char* belowHome) {
    const char* dir = std::getenv(variable);
    if (dir && dir[0] == '/')
        return dir;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + belowHome;
    const struct passwd* user = getpwuid(geteuid());
    return user && user->pw_dir && user->pw_dir[0] == '/' ? std::string(user->pw_dir) + belowHome
                                                          : std::string();
}

std::string CacheHome() {
    return UserBaseDir("XDG_CACHE_HOME", "/.cache");
}

// The session's runtime folder when it is private, else "vellitor" in the user's cache folder,
// made private; -1 when neither is a folder only this user can write.
int OpenLockDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        int fd = OpenPrivateDir(runtime, 077);
        if (fd >= 0)
            return fd;
    }
    const std::string cache = CacheHome();
    if (cache.empty())
        return -1;
    mkdir(cache.c_str(), 0700);
    const std::string dir = cache + "/vellitor";
    mkdir(dir.c_str(), 0700);
    return OpenPrivateDir(dir, 022);
}

// The executable's name with its extension, if any, replaced by ext.
std::string NameWithExt(const std::string& path, const std::string& ext) {
    std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name + ext;
}

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string Beside(const std::string& path, const std::string& ext) {
    return WithSlash(NativeDirPart(path)) + NameWithExt(path, ext);
}

// Whether this user may make and replace files in the folder (effective identity, as the file
// system sees it).
bool MayWriteDir(const std::string& dir) {
    return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The identity the file system checks and gives new files: the effective one unless changed.
uid_t FileSystemUid() {
    return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); // -1 changes nothing
}

// A folder that is there and is not this user's own: another's, or one others may write.
bool IsOthersDir(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false; // made at the first write, or reported by it
    return st.st_uid != FileSystemUid() || (st.st_mode & 022) != 0;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The lock this process holds, kept open for the process's life, and its folder.
struct THeldLock {
    int Dir = -1;
    int Fd = -1;
    std::string Name;
};

THeldLock& HeldLock() {
    static THeldLock held;
    return held;
}

// Whether the open file is still the one the folder has at the name.
bool IsAtName(int dir, const std::string& name, int fd) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 &&
           fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

bool AlreadyRunning(const std::string& name) {
    const int dir = OpenLockDir();
    if (dir < 0)
        return false; // a lock where others may write is one they could hold
    const std::string file = LockFileName(name);
    // A copy that ends removes the file it held: one locked after that removal is no lock, so the
    // name is opened again (a bounded number of times).
    for (int attempt = 0; attempt < 16; ++attempt) {
        int fd = openat(dir, file.c_str(),
                        O_CREAT | O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
            flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            break;
        }
        if (IsAtName(dir, file, fd)) {
            HeldLock() = {dir, fd, file}; // open until the end: the lock lasts as long as that
            return false;
        }
        close(fd);
    }
    close(dir);
    return true;
}

void EndRunning() {
    THeldLock& held = HeldLock();
    if (held.Fd < 0)
        return;
    // Removed while still locked, so no other copy can have taken it meanwhile.
    if (IsAtName(held.Dir, held.Name, held.Fd))
        unlinkat(held.Dir, held.Name.c_str(), 0);
    close(held.Fd);
    close(held.Dir);
    held = {};
}

TNativePath ExecutableNativePath() {
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return TNativePath();
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return TNativePath(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

TDosPath ExecutablePath() {
    const TNativePath native = ExecutableNativePath();
    return native.Empty() ? TDosPath() : NativeToDos(native);
}

TSettingsPlace SettingsPlace(const TNativePath& exe) {
    const std::string& exeNative = exe.Str();
    const TNativePath beside(Beside(exeNative, ".INI"));
    if (MayWriteDir(NativeDirPart(exeNative)))
        return {beside, false};
    const std::string config = UserBaseDir("XDG_CONFIG_HOME", "/.config");
    if (config.empty())
        return {beside, false}; // no home either: the write reports the file beside
    const std::string dir = config + "/vellitor";
    return {TNativePath(dir + "/" + NameWithExt(exeNative, ".INI")), true, IsOthersDir(dir)};
}

TNativePath HelpFilePath(const TNativePath& exe) {
    const std::string& exeNative = exe.Str();
    const std::string beside = Beside(exeNative, ".hlp");
    if (IsFile(beside))
        return TNativePath(beside);
    const std::string shared = WithSlash(NativeDirPart(NativeDirPart(exeNative))) +
                               "share/vellitor/" + NameWithExt(exeNative, ".hlp");
    return TNativePath(IsFile(shared) ? shared : beside);
}
