#pragma once
#include <cstddef>
#include <string>

// Small POSIX pieces the file routines of this layer share.

// Writes all of data, going on after interrupted writes; false on the first failing write.
bool WriteAll(int fd, const char* data, size_t size);

// The folder part of a native path ("." for a bare name, "/" at the root).
std::string NativeDirPart(const std::string& path);

// Flushes a folder's entries to disk, so a rename in it survives a crash.
void SyncDir(const std::string& dir);
