#pragma once
#include <cstddef>
#include <string>

#include "platform/Result.h"

// Small POSIX pieces the file routines of this layer share.

// Writes all of data, going on after interrupted writes; false on the first failing write.
bool WriteAll(int fd, const char* data, size_t size);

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
