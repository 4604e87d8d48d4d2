#pragma once
#include <cstddef>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/PosixFile.h"
#include "platform/Result.h"

// An open folder whose files are reached by name from it: the kernel does not walk the folder's
// whole path again for each file.
class TFolder {
public:
    TFolder() = default;
    explicit TFolder(const TNativePath& nativeDir) { Open(nativeDir); }
    TResult Open(const TNativePath& nativeDir);
    bool IsOpen() const { return Dir.Get() >= 0; }
    int Fd() const { return Dir.Get(); }

private:
    TFd Dir;
};

// Reading one file from its start. Opens read-only and non-blocking, and takes only regular files,
// so a FIFO, socket or device is never waited on or read.
class TReadOnlyFile {
public:
    TReadOnlyFile() = default;
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;
    ~TReadOnlyFile();

    bool Open(const TNativePath& nativePath);
    // Open after a status call: a regular file whose size is 0 is not opened at all and reads as
    // empty (some files of that size are no text: /proc/kmsg hands its messages to whoever reads
    // them first). What took the file's place after the status fails its first Read, as with
    // OpenIn.
    bool OpenUnlessEmpty(const TNativePath& nativePath);
    // A file of an open folder, without a status call of its own, for files just listed as
    // regular: the entry itself is opened, not followed, and a link only after a status; what else
    // took the file's place is opened without waiting (a FIFO, a folder) and its first Read fails
    // before it reads a byte, with IsNoFile true. A device put there (which takes root) would be
    // read. Size is 0: a short Read is the end of a regular file.
    bool OpenIn(const TFolder& folder, const std::string& nativeName);
    // The same for a path, for a file just listed as regular.
    bool OpenListed(const TNativePath& nativePath);
    // True once a Read found that what was opened is no regular file.
    bool IsNoFile() const { return NoFile; }
    // The size when the file was opened; 0 may also mean a file whose size is not known (/proc).
    long long Size() const { return OpenSize; }
    // Bytes read, 0 at the end, -1 on a read error.
    long Read(char* buffer, size_t size);
    void Close();

private:
    int Fd = -1;
    long long OpenSize = 0;
    long long Offset = -1; // where the next Read starts; -1 for the descriptor's own position
    bool NoFile = false;
    bool Empty = false; // an empty file left unopened
    bool OpenWithoutStatus(int dirFd, const char* name);
};

// The whole content of a file; false when it can't be read (out is then empty).
bool ReadWholeFile(const TNativePath& nativePath, std::string& out);

// Replaces a file's content atomically: the new content is written out of sight beside it, flushed
// to disk and only then put in its place, so a crash leaves either the old or the new content and
// no temporary file for good. Symbolic links are followed; the old file's permission bits are kept.
// False when any step fails (the old file is then untouched). temporary: where the new content
// waits (TAtomicFile).
bool WriteFileAtomic(const TNativePath& nativePath, const std::string& content,
                     TTemporary temporary = TTemporary::UnnamedWherePossible);
