#include "output/OutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "output/OutputError.h"
#include "platform/Cp932.h"

TOutputFile::~TOutputFile() {
    Abandon();
}

void TOutputFile::Create(const std::string& nativePath, const std::string& shownName) {
    Abandon();
    Name = shownName;
    if (!IsStreamTarget(nativePath)) {
        if (TResult made = Replacement.CreateReplacement(nativePath); !made)
            Fail(made.Error());
        Fd = Replacement.Fd();
        Owned = false;
        return;
    }
    // Non-blocking open so that a FIFO nobody reads can't hang the program; writes block again.
    int fd = open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        Fail(errno);
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int err = errno;
        close(fd);
        Fail(err);
    }
    Fd = fd;
    Owned = true;
}

void TOutputFile::Attach(int fd, const std::string& shownName) {
    Abandon();
    Name = shownName;
    Fd = fd;
    Owned = false;
}

void TOutputFile::WriteLine(std::string_view line) {
    if (Fd < 0)
        Fail(EBADF);
    Buffer.append(line);
    Buffer.append("\r\n");
    if (Buffer.size() >= BufferSize)
        Flush();
}

void TOutputFile::Close() {
    if (Fd < 0)
        return;
    Flush();
    int fd = Fd;
    bool owned = Owned;
    Fd = -1;
    if (Replacement.IsOpen()) {
        // Flushed to disk first: a deferred write error (a network file system) shows up there.
        if (TResult published = Replacement.Publish(TPublish::Replace); !published)
            Fail(published.Error());
        return;
    }
    // A deferred write error shows up only at close.
    if (owned && close(fd) != 0)
        Fail(errno);
}

void TOutputFile::Abandon() noexcept {
    if (Fd < 0)
        return;
    if (Replacement.IsOpen()) {
        Release();
        return;
    }
    try {
        Flush();
    } catch (...) {
        // Flush released the file already; the caller is handling the first error.
    }
    Release();
}

void TOutputFile::Flush() {
    size_t done = 0;
    while (done < Buffer.size()) {
        ssize_t n = write(Fd, Buffer.data() + done, Buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of nothing has no error number of its own.
            const int err = n < 0 ? errno : EIO;
            Release();
            Fail(err);
        }
        done += static_cast<size_t>(n);
    }
    Buffer.clear();
}

void TOutputFile::Release() noexcept {
    if (Replacement.IsOpen())
        Replacement.Discard();
    else if (Fd >= 0 && Owned)
        close(Fd);
    Fd = -1;
    Buffer.clear();
}

void TOutputFile::Fail(int error) {
    throw EOutputError(Name + Sjis(" に書き込めません"), error);
}
