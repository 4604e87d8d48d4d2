#pragma once
#include <cstddef>
#include <string>

#include "platform/Paths.h"
#include "platform/Result.h"

// How a finished file takes its target's name.
enum class TPublish {
    Replace,   // an existing file of that name is replaced in one step
    NoReplace, // any existing name there, also a dangling link, makes the publication fail
};

// Where a new file waits until it is published: unnamed where the file system allows it, else
// under a hidden name; or always under a hidden name, as where the file system refuses O_TMPFILE.
enum class TTemporary { UnnamedWherePossible, Named };

// A file written out of sight and given its target's name only when complete, so that neither a
// failure nor a killed process leaves a part of it under any name. Where the file system allows
// it the data has no name at all until it is published (O_TMPFILE). Elsewhere it is a hidden file
// ".vellitor-XXXXXX.tmp" beside the target, locked for as long as its writer lives; every new
// file removes the names of that pattern in its folder that no live writer holds, so what a killed
// writer left goes at the next write there.
class TAtomicFile {
public:
    TAtomicFile() = default;
    explicit TAtomicFile(TTemporary temporary) : Temporary(temporary) {}
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;
    ~TAtomicFile();

    // Starts a file that is to become target, a path taken as it is (no link in it is followed),
    // with the permission bits of mode less the umask.
    TResult Create(const TNativePath& target, unsigned mode);
    // Starts the file that is to replace the one at path, refused where a plain write would be:
    // a read-only file (no owner write bit), one this user may not write, anything but a regular
    // file, a missing folder. Symbolic links are followed, so a link stays a link; an existing
    // file's owner and permission bits go to its replacement, a new one gets 0666 less the umask.
    TResult CreateReplacement(const TNativePath& path);

    bool IsOpen() const { return Handle >= 0; }
    int Fd() const { return Handle; }
    // A path by which code that wants a file name may open this same file to write it.
    TNativePath OpenPath() const;
    long long Size() const;
    // Exactly size bytes at offset; false when fewer are there.
    bool ReadAt(long long offset, char* buffer, size_t size) const;
    // Why a writer that opened the file by its path could not write it whole: the failure of a
    // write past the file's end, taken back at once (EIO when that write goes through).
    TResult WriteFailure() const;

    // Flushes the data to disk, gives the file its target's name and flushes the folder. On
    // failure the target is as it was and nothing of the file is left. Either way the file is
    // closed.
    TResult Publish(TPublish how);
    // Drops the file unpublished.
    void Discard() noexcept;

private:
    TResult LinkHidden();
    TResult GiveName(TPublish how);

    TTemporary Temporary = TTemporary::UnnamedWherePossible;
    int Handle = -1;
    std::string Target;
    std::string TempPath; // the hidden name, empty while the data has none
};

// True when a write to path goes to something other than a regular file beside which a new one
// could be put: a FIFO, a device, a terminal, a directory, or an open file reached through /proc
// (/dev/stdout, /dev/fd/N). Such a target can only be written to directly.
bool IsStreamTarget(const TNativePath& path);
