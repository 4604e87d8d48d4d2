#include "platform/AtomicFile.h"
#include "platform/PosixFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr std::string_view TempPrefix = ".vellitor-";
constexpr std::string_view TempSuffix = ".tmp";
constexpr size_t TagLength = 6;

std::string TempName() {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[TagLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        struct timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long seed = static_cast<unsigned long>(now.tv_nsec) ^
                             static_cast<unsigned long>(getpid()) << 20 ^ ++counter * 7919UL;
        for (unsigned char& b : bytes) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            b = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string name(TempPrefix);
    for (unsigned char b : bytes)
        name += Letters[b % (sizeof Letters - 1)];
    return name.append(TempSuffix);
}

bool IsTempName(std::string_view name) {
    return name.size() == TempPrefix.size() + TagLength + TempSuffix.size() &&
           name.starts_with(TempPrefix) && name.ends_with(TempSuffix);
}

std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Blocks only while a cleaner looks at the file.
bool Lock(int fd) {
    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

int OpenLeftover(int dir, const char* name) {
    // Read-write first: where flock is made of record locks (NFS) an exclusive one needs it.
    for (int mode : {O_RDWR, O_RDONLY, O_WRONLY}) {
        int fd = openat(dir, name, mode | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != EACCES)
            return fd;
    }
    return -1;
}

// A hidden file of ours whose writer is gone: nobody holds its lock any more.
void RemoveIfAbandoned(int dir, const char* name) {
    int fd = OpenLeftover(dir, name);
    if (fd < 0)
        return;
    struct stat st, now;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        unlinkat(dir, name, 0);
    close(fd);
}

void RemoveLeftovers(const std::string& dir) {
    TDirStream d(dir);
    if (!d.Get())
        return;
    while (const struct dirent* entry = readdir(d.Get()))
        if (IsTempName(entry->d_name))
            RemoveIfAbandoned(d.Fd(), entry->d_name);
}

// No name at all; -1 where the file system refuses, or where it could never get one because
// /proc is missing and linkat(AT_EMPTY_PATH) needs a privilege.
int CreateUnnamed(const std::string& dir, unsigned mode) {
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    if (access(ProcPath(fd).c_str(), F_OK) != 0) {
        close(fd);
        return -1;
    }
    // Locked before it can have a name, for the short one it gets on its way over a target.
    Lock(fd);
    return fd;
}

TResult CreateNamed(const std::string& dir, unsigned mode, std::string& path, int& fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = dir + "/" + TempName();
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return TResult::LastError();
        // Between the open and the lock a cleaner may take it for a dead writer's and remove it:
        // then it has no name left and another one is made. Without flock nobody removes it.
        Lock(fd);
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_nlink > 0)
            return {};
        close(fd);
    }
    fd = -1;
    return TResult::Of(EEXIST);
}

TResult LinkFd(int fd, const std::string& path) {
    if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return {};
    // Without CAP_DAC_READ_SEARCH that gives ENOENT; the /proc link needs no privilege.
    if (errno != ENOENT && errno != EPERM)
        return TResult::LastError();
    if (linkat(AT_FDCWD, ProcPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return TResult::LastError();
    return {};
}

// The next path in a chain of symbolic links; false when path is no link, or when the link can't
// be read (failed then tells why).
bool NextLink(const std::string& path, std::string& next, TResult& failed) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) {
        failed = n < 0 ? TResult::LastError() : TResult::Of(ENAMETOOLONG);
        return false;
    }
    next.assign(target, static_cast<size_t>(n));
    if (next[0] != '/')
        next = NativeDirPart(path) + "/" + next;
    return true;
}

// The path a write must go to so that a symbolic link stays a link: the final target, also when
// that target does not exist yet.
TResult ResolveLinks(std::string path, std::string& out) {
    for (int depth = 0; depth < 40; ++depth) {
        std::string next;
        TResult failed;
        if (!NextLink(path, next, failed)) {
            out = path;
            return failed;
        }
        path = next;
    }
    return TResult::Of(ELOOP);
}

// The replacement must not slip past what a plain write would be refused: a read-only file (no
// owner write bit, the read-only attribute), one this user can't write, or no regular file.
bool MayReplace(const std::string& path, const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) && access(path.c_str(), W_OK) == 0;
}

bool InProc(const std::string& path) {
    struct statfs fs;
    return statfs(NativeDirPart(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

} // namespace

TAtomicFile::~TAtomicFile() {
    Discard();
}

TResult TAtomicFile::Create(const TNativePath& targetPath, unsigned mode) {
    const std::string& target = targetPath.Str();
    Discard();
    const std::string dir = NativeDirPart(target);
    RemoveLeftovers(dir);
    std::string temp;
    int fd = Temporary == TTemporary::Named ? -1 : CreateUnnamed(dir, mode);
    if (fd < 0)
        if (TResult made = CreateNamed(dir, mode, temp, fd); !made)
            return made;
    Handle = fd;
    Target = target;
    TempPath = temp;
    return {};
}

TResult TAtomicFile::CreateReplacement(const TNativePath& typedPath) {
    const std::string& path = typedPath.Str();
    if (path.empty())
        return TResult::Of(ENOENT);
    std::string target;
    if (TResult resolved = ResolveLinks(path, target); !resolved)
        return resolved;
    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return TResult::LastError();
    if (exists && !MayReplace(target, old))
        return TResult::Of(EACCES);
    if (TResult made = Create(TNativePath(target), 0666); !made)
        return made;
    if (exists) {
        // The owner first: changing it clears the set-id bits the mode then puts back. Only root
        // may give a file to another owner; anyone else's rewrite makes it theirs.
        int chowned = fchown(Handle, old.st_uid, old.st_gid);
        static_cast<void>(chowned);
        if (fchmod(Handle, old.st_mode & 07777) != 0) {
            const TResult failed = TResult::LastError();
            Discard();
            return failed;
        }
    }
    return {};
}

TNativePath TAtomicFile::OpenPath() const {
    return TNativePath(TempPath.empty() ? ProcPath(Handle) : TempPath);
}

long long TAtomicFile::Size() const {
    struct stat st;
    return Handle >= 0 && fstat(Handle, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool TAtomicFile::ReadAt(long long offset, char* buffer, size_t size) const {
    while (size > 0) {
        ssize_t n = pread(Handle, buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// A name can't be linked over another, so an unnamed file on its way over a target gets a hidden
// name for a moment; its lock keeps cleaners off it meanwhile.
TResult TAtomicFile::LinkHidden() {
    TResult linked;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = NativeDirPart(Target) + "/" + TempName();
        linked = LinkFd(Handle, temp);
        if (linked) {
            // Moved, not copied: nothing may come between the name's birth and the rename that
            // ends it, not even a system call for memory.
            TempPath = std::move(temp);
            return linked;
        }
        if (linked.Error() != EEXIST)
            return linked;
    }
    return linked;
}

TResult TAtomicFile::GiveName(TPublish how) {
    if (TempPath.empty() && how == TPublish::NoReplace)
        return LinkFd(Handle, Target);
    if (TempPath.empty())
        if (TResult linked = LinkHidden(); !linked)
            return linked;
    if (how == TPublish::NoReplace)
        return RenameOrLinkNoReplace(TempPath, Target);
    return rename(TempPath.c_str(), Target.c_str()) == 0 ? TResult() : TResult::LastError();
}

TResult TAtomicFile::WriteFailure() const {
    const long long size = Size();
    if (size < 0)
        return TResult::Of(EBADF);
    // A block or more: a full disk may still take a byte into the file's last block.
    static const char Zeros[65536] = {};
    size_t written = 0;
    ssize_t n = 0;
    while (written < sizeof Zeros &&
           (n = pwrite(Handle, Zeros + written, sizeof Zeros - written,
                       static_cast<off_t>(size + static_cast<long long>(written)))) > 0)
        written += static_cast<size_t>(n);
    const TResult failed = written == sizeof Zeros ? TResult::Of(EIO)
                           : n < 0                 ? TResult::LastError()
                                                   : TResult::Of(ENOSPC);
    if (written > 0 && ftruncate(Handle, static_cast<off_t>(size)) != 0)
        return TResult::LastError();
    return failed;
}

TResult TAtomicFile::Publish(TPublish how) {
    if (Handle < 0)
        return TResult::Of(EBADF);
    const std::string dir = NativeDirPart(Target);
    const TResult published = fsync(Handle) == 0 ? GiveName(how) : TResult::LastError();
    if (published)
        TempPath.clear();
    // fsync gave any write error already: what close could still report no longer counts.
    Discard();
    if (published)
        SyncDir(dir);
    return published;
}

void TAtomicFile::Discard() noexcept {
    if (!TempPath.empty())
        unlink(TempPath.c_str()); // while still locked
    TempPath.clear();
    if (Handle >= 0)
        close(Handle);
    Handle = -1;
    Target.clear();
}

bool IsStreamTarget(const TNativePath& typedPath) {
    const std::string& path = typedPath.Str();
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return true;
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        if (InProc(current))
            return true;
        std::string next;
        TResult failed;
        if (!NextLink(current, next, failed))
            return false;
        current = next;
    }
    return false;
}
