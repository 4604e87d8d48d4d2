#include "platform/FileIo.h"
#include "platform/PosixFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a regular file for reading; a FIFO or device is closed again before anything waits on it.
int OpenRegular(const std::string& nativePath, struct stat& st) {
    int fd;
    do {
        fd = open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

long ReadSome(int fd, char* buffer, size_t size) {
    for (;;) {
        ssize_t n = read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

// The path a write must go to so that a symbolic link stays a link: the final target, also when
// that target does not exist yet.
bool ResolveLinks(std::string path, std::string& out) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = path;
            return true;
        }
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target)
            return false;
        std::string next(target, static_cast<size_t>(n));
        path = next[0] == '/' ? next : NativeDirPart(path) + "/" + next;
    }
    return false; // a loop of links
}

int CreateTemp(const std::string& target, std::string& tempPath) {
    const std::string dir = NativeDirPart(target);
    const std::string base = target.substr(target.find_last_of('/') + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long tag = static_cast<unsigned long>(getpid()) * 1000003UL +
                            static_cast<unsigned long>(time(nullptr)) + ++counter * 7919UL;
        tempPath = dir + "/." + base + "." + std::to_string(tag % 100000000UL) + ".tmp";
        // 0666 lets the umask decide a new file's bits, as any other created file.
        int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The replacement must not slip past what a plain write would be refused: a read-only file (no
// owner write bit, the read-only attribute), one this user can't write, or no regular file.
bool MayReplace(const std::string& path, const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) && access(path.c_str(), W_OK) == 0;
}

bool WriteTemp(int fd, const std::string& content, const struct stat* old) {
    if (old) {
        // The owner first: changing it clears the set-id bits the mode then puts back. Only root
        // may give a file to another owner; anyone else's rewrite makes it theirs.
        int chowned = fchown(fd, old->st_uid, old->st_gid);
        static_cast<void>(chowned);
        if (fchmod(fd, old->st_mode & 07777) != 0)
            return false;
    }
    return WriteAll(fd, content.data(), content.size()) && fsync(fd) == 0;
}

} // namespace

TReadOnlyFile::~TReadOnlyFile() {
    Close();
}

bool TReadOnlyFile::Open(const std::string& nativePath) {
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

bool ReadWholeFile(const std::string& nativePath, std::string& out) {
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

bool WriteFileAtomic(const std::string& nativePath, const std::string& content) {
    std::string target;
    if (nativePath.empty() || !ResolveLinks(nativePath, target))
        return false;
    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !MayReplace(target, old))
        return false;
    if (!exists && errno != ENOENT)
        return false;
    std::string temp;
    int fd = CreateTemp(target, temp);
    if (fd < 0)
        return false;
    bool ok = WriteTemp(fd, content, exists ? &old : nullptr);
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    SyncDir(NativeDirPart(target));
    return true;
}
