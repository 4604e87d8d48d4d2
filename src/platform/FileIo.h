#pragma once
#include <cstddef>
#include <string>

#include "platform/Paths.h"

// Reading one file from its start. Opens read-only and non-blocking, and takes only regular files,
// so a FIFO, socket or device is never waited on or read.
class TReadOnlyFile {
public:
    TReadOnlyFile() = default;
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;
    ~TReadOnlyFile();

    bool Open(const TNativePath& nativePath);
    // The size when the file was opened; 0 may also mean a file whose size is not known (/proc).
    long long Size() const { return OpenSize; }
    // Bytes read, 0 at the end, -1 on a read error.
    long Read(char* buffer, size_t size);
    void Close();

private:
    int Fd = -1;
    long long OpenSize = 0;
};

// The whole content of a file; false when it can't be read (out is then empty).
bool ReadWholeFile(const TNativePath& nativePath, std::string& out);

// Replaces a file's content atomically: the new content is written out of sight beside it, flushed
// to disk and only then put in its place, so a crash leaves either the old or the new content and
// no temporary file for good. Symbolic links are followed; the old file's permission bits are kept.
// False when any step fails (the old file is then untouched).
bool WriteFileAtomic(const TNativePath& nativePath, const std::string& content);
