#pragma once
#include <cstdint>
#include <functional>

// Told the bytes copied so far and the source's size as the copy goes; false stops the copy, which
// then fails with ECANCELED.
using TCopyProgress = std::function<bool(int64_t copied, int64_t size)>;

// Copies the whole content of the regular file in to the empty file out, whatever the offsets of
// both descriptors (neither moves). The kernel copies where it can: a clone of the extents where
// the file system shares them (a reflink), else copy_file_range, else read and write. Holes stay
// holes: only the data extents are copied and the copy then gets the source's full size. A file
// that grows while copied, or one that tells no size (/proc), is copied to its end as read. False
// on the first failing read or write.
// progress, when given, is told after each block of a few megabytes.
bool CopyFileData(int in, int out, const TCopyProgress& progress = {});
