#include "platform/PosixFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string NativeDirPart(const std::string& path) {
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
        const TResult failed = TResult::LastError();
        unlink(to.c_str());
        return failed;
    }
    return {};
}

TResult RenameOrLinkNoReplace(const std::string& from, const std::string& to) {
    const TResult renamed = RenameNoReplace(from, to);
    if (renamed || (renamed.Error() != EINVAL && renamed.Error() != ENOSYS))
        return renamed;
    return LinkAndUnlink(from, to);
}
