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

} // namespace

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

long TReadOnlyFile::Read(char* buffer, size_t size) {
    if (Fd < 0)
        return -1;
    return ReadSome(Fd, buffer, size);
}

void TReadOnlyFile::Close() {
    if (Fd >= 0)
        close(Fd);
    Fd = -1;
    OpenSize = 0;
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

bool WriteFileAtomic(const TNativePath& path, const std::string& content) {
    TAtomicFile file;
    return file.CreateReplacement(path) && WriteAll(file.Fd(), content.data(), content.size()) &&
           file.Publish(TPublish::Replace);
}
