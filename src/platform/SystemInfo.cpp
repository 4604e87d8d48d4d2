#include "platform/SystemInfo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/DosPath.h"

namespace {

std::string LockFilePath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path = runtime && runtime[0] == '/' ? runtime : "/tmp";
    path += '/';
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        path += plain ? c : '_';
    }
    path += '-' + std::to_string(getuid()) + ".lock";
    return path;
}

} // namespace

bool AlreadyRunning(const std::string& name) {
    // O_NOFOLLOW: in a shared /tmp a planted link must not choose the file we open.
    int fd = open(LockFilePath(name).c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return false; // the descriptor stays open: the lock lasts as long as the process
    close(fd);
    return true;
}

std::string ExecutableNativePath() {
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutablePath() {
    std::string native = ExecutableNativePath();
    return native.empty() ? native : NativeToDos(native);
}
