#include "platform/FileIo.h"
#include "platform/AtomicFile.h"
#include "platform/PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long ReadSome(int fd, char* buffer, size_t size) {
    for (;;) {
        ssize_t n = read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

// pread fails on a FIFO, socket or terminal (ESPIPE) and on a folder (EISDIR) without reading.
long ReadSomeAt(int fd, char* buffer, size_t size, long long offset) {
    for (;;) {
        ssize_t n = pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

// O_NONBLOCK keeps the open of a FIFO without a writer from waiting, and O_NOCTTY keeps a terminal
// from becoming the controlling one.
int OpenAt(int dirFd, const char* name, int flags) {
    int fd;
    do {
        fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

TResult TFolder::Open(const TNativePath& nativeDir) {
    int fd;
    do {
        // Only a way to the files, as a path is: no right to read the folder is needed.
        fd = open(nativeDir.CStr(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    Dir.Reset(fd);
    return fd >= 0 ? TResult() : TResult::LastError();
}

TReadOnlyFile::~TReadOnlyFile() {
    Close();
}

bool TReadOnlyFile::Open(const TNativePath& path) {
    const std::string& nativePath = path.Str();
    Close();
    struct stat st;
    Fd = OpenRegular(nativePath, st);
    OpenSize = Fd >= 0 ? static_cast<long long>(st.st_size) : 0;
    return Fd >= 0;
}

bool TReadOnlyFile::OpenUnlessEmpty(const TNativePath& path) {
    Close();
    struct stat st;
    if (stat(path.CStr(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_size == 0) {
        Empty = true;
        return true;
    }
    // The status just taken said regular: as for a file just listed, what took its place since
    // fails its first Read (OpenIn), and no second status call is needed.
    Fd = OpenAt(AT_FDCWD, path.CStr(), 0);
    OpenSize = static_cast<long long>(st.st_size);
    Offset = 0;
    return Fd >= 0;
}

bool TReadOnlyFile::OpenIn(const TFolder& folder, const std::string& nativeName) {
    Close();
    return folder.IsOpen() && OpenWithoutStatus(folder.Fd(), nativeName.c_str());
}

bool TReadOnlyFile::OpenListed(const TNativePath& nativePath) {
    Close();
    return OpenWithoutStatus(AT_FDCWD, nativePath.CStr());
}

bool TReadOnlyFile::OpenWithoutStatus(int dirFd, const char* name) {
    Fd = OpenAt(dirFd, name, O_NOFOLLOW);
    if (Fd < 0 && errno == ELOOP) {
        // A link may lead anywhere, a device too: only its target's status tells.
        Fd = OpenAt(dirFd, name, 0);
        struct stat st;
        if (Fd >= 0 && (fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode)))
            Close();
    }
    Offset = 0;
    return Fd >= 0;
}

long TReadOnlyFile::Read(char* buffer, size_t size) {
    if (Fd < 0)
        return Empty ? 0 : -1;
    if (Offset < 0)
        return ReadSome(Fd, buffer, size);
    const long n = ReadSomeAt(Fd, buffer, size, Offset);
    if (n > 0)
        Offset += n;
    else if (n < 0 && Offset == 0 && (errno == ESPIPE || errno == EISDIR))
        NoFile = true;
    return n;
}

void TReadOnlyFile::Close() {
    if (Fd >= 0)
        close(Fd);
    Fd = -1;
    OpenSize = 0;
    Offset = -1;
    NoFile = false;
    Empty = false;
}

bool ReadWholeFile(const TNativePath& path, std::string& out) {
    const std::string& nativePath = path.Str();
    out.clear();
    struct stat st;
    int fd = OpenRegular(nativePath, st);
    if (fd < 0)
        return false;
    // One read call for the size known now, and growth only when the file grows while read.
    std::string data;
    // The extra byte leaves room for the read that finds the end: for 10 bytes the buffer is 11,
    // the first read gives 10, the second asks for 1 and gets 0. A size of 0 starts at 1 and
    // doubles.
    data.resize(static_cast<size_t>(st.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() * 2);
        long n = ReadSome(fd, data.data() + used, data.size() - used);
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    close(fd);
    data.resize(used);
    out = std::move(data);
    return true;
}

bool WriteFileAtomic(const TNativePath& path, const std::string& content, TTemporary temporary) {
    TAtomicFile file(temporary);
    return file.CreateReplacement(path) && WriteAll(file.Fd(), content.data(), content.size()) &&
           file.Publish(TPublish::Replace);
}
