/*
 * Sends written bytes to one descriptor, borrowed from a replacement file, opened directly on the
 * target, or standard output. Create and AttachStandardOutput first discard what was open, so an
 * object can be used again. Owned is set only for a directly opened target, so only that one is
 * closed here.
 */
#include "platform/OutputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/PosixFile.h"

TOutputStream::~TOutputStream() {
    Discard();
}

TResult TOutputStream::Create(const TNativePath& path) {
    const std::string& nativePath = path.Str();
    Discard();
    if (!IsStreamTarget(path)) {
        if (TResult made = Replacement.CreateReplacement(path); !made)
            return made;
        Fd = Replacement.Fd();
        return {};
    }
    // Non-blocking open so that a FIFO nobody reads can't hang the program; writes block again.
    const int fd =
        open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return TResult::LastError();
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        // The error is taken before close, which may overwrite errno.
        const TResult failed = TResult::LastError();
        close(fd);
        return failed;
    }
    Fd = fd;
    Owned = true;
    return {};
}

void TOutputStream::AttachStandardOutput() {
    Discard();
    Fd = STDOUT_FILENO;
}

TResult TOutputStream::Write(const char* data, size_t size) {
    if (Fd < 0)
        return TResult::Of(EBADF);
    return WriteAll(Fd, data, size);
}

TResult TOutputStream::Close() {
    if (Fd < 0)
        return {};
    // Cleared before closing, so that after a failed close the destructor doesn't close the same
    // number again, which may belong to another file by then.
    const int fd = Fd;
    const bool owned = Owned;
    Fd = -1;
    Owned = false;
    // Flushed to disk first: a deferred write error (a network file system) shows up there.
    if (Replacement.IsOpen())
        return Replacement.Publish(TPublish::Replace);
    if (owned && close(fd) != 0)
        return TResult::LastError();
    return {};
}

void TOutputStream::Discard() noexcept {
    if (Replacement.IsOpen())
        Replacement.Discard();
    else if (Fd >= 0 && Owned)
        close(Fd);
    Fd = -1;
    Owned = false;
}
