#pragma once
#include <cstddef>
#include <dirent.h>
#include <string>

#include "platform/Result.h"

struct stat;

// Small POSIX pieces the file routines of this layer share.

// An open descriptor, closed with its owner.
class TFd {
public:
    explicit TFd(int fd = -1) : Fd(fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Reset(-1); }
    int Get() const { return Fd; }
    void Reset(int fd);
    // Closes now and reports the error a late write-back may give.
    bool Close();

private:
    int Fd;
};

// An open directory stream, closed with its owner. Opened on a descriptor it takes that
// descriptor, also when fdopendir fails.
class TDirStream {
public:
    explicit TDirStream(const std::string& path);
    explicit TDirStream(int fd);
    TDirStream(const TDirStream&) = delete;
    TDirStream& operator=(const TDirStream&) = delete;
    ~TDirStream();
    // Null when the directory could not be opened (Failure tells why).
    DIR* Get() const { return Dir; }
    TResult Failure() const { return Failed; }
    int Fd() const { return dirfd(Dir); }

private:
    DIR* Dir;
    TResult Failed;
};

// Opens a file for reading only when it is a regular one, with its status in st: non-blocking, so
// a FIFO or device put in a file's place is closed again before anything waits on it. extraFlags
// join the open flags (O_NOFOLLOW). -1 when it can't be opened or is no regular file.
int OpenRegular(const std::string& path, struct stat& st, int extraFlags = 0);

// Writes all of data, going on after interrupted writes; at offset (pwrite) unless it is
// negative. Fails on the first failing write, with EIO for a write that took nothing.
TResult WriteAll(int fd, const char* data, size_t size, long long offset = -1);

// The folder part of a native path ("." for a bare name, "/" at the root).
std::string NativeDirPart(const std::string& path);

// Flushes a folder's entries to disk, so a rename in it survives a crash.
void SyncDir(const std::string& dir);

// A rename that never replaces an existing name; fails as renameat2 does (EINVAL or ENOSYS where
// the file system or kernel has no such rename).
TResult RenameNoReplace(const std::string& from, const std::string& to);

// A hard link never replaces either; the source name goes once the target name exists.
TResult LinkAndUnlink(const std::string& from, const std::string& to);

// Within one file system, without replacing: the no-replace rename, else a link and an unlink.
TResult RenameOrLinkNoReplace(const std::string& from, const std::string& to);
