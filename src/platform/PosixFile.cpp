/*
 * Wraps POSIX descriptors, directory streams, writes and renames so that failures come back as
 * values and descriptors are closed on the failure paths. RenameOrLinkNoReplace tries the kernel's
 * no-replace rename first and falls back on a hard link.
 */
#include "platform/PosixFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

void TFd::Reset(int fd) {
    if (Fd >= 0)
        close(Fd);
    Fd = fd;
}

bool TFd::Close() {
    // Forgotten before closing, so the destructor won't close it again even when close reports an
    // error.
    int fd = Fd;
    Fd = -1;
    return close(fd) == 0;
}

TDirStream::TDirStream(const std::string& path) : Dir(opendir(path.c_str())) {
    if (!Dir)
        Failed = TResult::LastError();
}

TDirStream::TDirStream(int fd) : Dir(fd >= 0 ? fdopendir(fd) : nullptr) {
    if (Dir)
        return;
    Failed = fd >= 0 ? TResult::LastError() : TResult::Of(EBADF);
    if (fd >= 0)
        close(fd);
}

TDirStream::~TDirStream() {
    if (Dir)
        closedir(Dir);
}

int OpenRegular(const std::string& path, struct stat& st, int extraFlags) {
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // The check is made on the open descriptor, not the path, so the file tested is the one
    // returned.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

TResult WriteAll(int fd, const char* data, size_t size, long long offset) {
    while (size > 0) {
        const ssize_t n =
            offset < 0 ? write(fd, data, size) : pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? TResult::LastError() : TResult::Of(EIO);
        // A write may take only part: if 4 of 10 bytes at offset 100 are taken, the other 6 go to
        // offset 104.
        data += n;
        size -= static_cast<size_t>(n);
        if (offset >= 0)
            offset += n;
    }
    return {};
}

std::string NativeDirPart(const std::string& path) {
    // "memo/a.txt" gives "memo"; "/a.txt" has its slash at 0 and gives "/", where the cut would
    // leave nothing.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDir(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

TResult RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    const int done = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#else
    const long done =
        syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1 /* NOREPLACE */);
#endif
    return done == 0 ? TResult() : TResult::LastError();
}

TResult LinkAndUnlink(const std::string& from, const std::string& to) {
    if (link(from.c_str(), to.c_str()) != 0)
        return TResult::LastError();
    if (unlink(from.c_str()) != 0) {
        // The new name is removed again so that the file keeps only its old one; the error is
        // saved first, as the second unlink may change errno.
        const TResult failed = TResult::LastError();
        unlink(to.c_str());
        return failed;
    }
    return {};
}

TResult RenameOrLinkNoReplace(const std::string& from, const std::string& to) {
    const TResult renamed = RenameNoReplace(from, to);
    // Only a missing rename feature leads to the link; other failures, such as EEXIST for a taken
    // name, are final.
    if (renamed || (renamed.Error() != EINVAL && renamed.Error() != ENOSYS))
        return renamed;
    return LinkAndUnlink(from, to);
}
