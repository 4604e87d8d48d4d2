/*
 * Builds and removes a test's temporary tree with POSIX calls, reporting errors as non-fatal test
 * failures so that the test goes on. An empty Root means the folder could not be created, and the
 * destructor then removes nothing. Otherwise it restores the owner's rights from the top down
 * before deleting.
 */
#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it must follow the failed call directly. A result looks like "mkdir /tmp/x/app:
// File exists".
std::string Fail(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Folders a test made read-only would stop remove_all.
void MakeTreeWritable(const std::string& root) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The chmod comes before the increment that opens the folder, so a locked folder can still
        // be entered. Links are skipped because chmod would follow them out of the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            chmod(it->path().c_str(), 0700);
    }
}

} // namespace

TTempDir::TTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vellitor-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << Fail("mkdtemp", pattern);
        return;
    }
    Root = pattern;
}

TTempDir::~TTempDir() {
    if (Root.empty())
        return;
    std::error_code ec;
    // The tree walk yields only entries below Root, so Root needs its own chmod.
    chmod(Root.c_str(), 0700);
    MakeTreeWritable(Root);
    std::filesystem::remove_all(Root, ec);
}

bool TTempDir::Write(const std::string& relName, const std::string& bytes) const {
    const std::string path = Join(relName);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << Fail("create", path);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ADD_FAILURE() << Fail("write", path);
            close(fd);
            return false;
        }
        // A write may be partial: if 4 of 10 bytes went out, the next round sends 6 from offset 4.
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) {
        ADD_FAILURE() << Fail("close", path);
        return false;
    }
    return true;
}

bool TTempDir::MakeDir(const std::string& relName) const {
    const std::string path = Join(relName);
    // Creates one level only, so parents must be made first, and an existing folder counts as a
    // failure.
    if (mkdir(path.c_str(), 0755) != 0) {
        ADD_FAILURE() << Fail("mkdir", path);
        return false;
    }
    return true;
}

bool TTempDir::SetMTime(const std::string& relName, int64_t unixSeconds) const {
    const std::string path = Join(relName);
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(unixSeconds);
    times[0].tv_nsec = 0;
    // Entry 0 is the access time and entry 1 the modification time; both get the same value.
    times[1] = times[0];
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        ADD_FAILURE() << Fail("utimensat", path);
        return false;
    }
    return true;
}
