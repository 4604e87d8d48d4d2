#pragma once
#include <cstddef>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Result.h"

// Where written bytes go. A regular file (new or existing) is written out of sight beside its
// target and takes its place only at a successful Close; until then, and after Discard, the old
// file stays whole and nothing else is left. What is not a regular file (a FIFO, a terminal,
// /dev/stdout) has nothing beside it and is written to directly; a FIFO without a reader fails
// instead of blocking. Standard output is written to and left open.
class TOutputStream {
public:
    TOutputStream() = default;
    TOutputStream(const TOutputStream&) = delete;
    TOutputStream& operator=(const TOutputStream&) = delete;
    ~TOutputStream();

    // Starts the file that is to replace the one at nativePath.
    TResult Create(const TNativePath& nativePath);
    void AttachStandardOutput();

    bool IsOpen() const { return Fd >= 0; }
    // True when the bytes reach the target as they are written (no replacement waits for Close).
    bool IsDirect() const { return Fd >= 0 && !Replacement.IsOpen(); }
    TResult Write(const char* data, size_t size);
    // The replacement takes its target's place; a file opened directly is closed, which reports a
    // deferred write error. Closed either way.
    TResult Close();
    // Closes without publishing: a replacement is dropped, the target keeps its old content.
    void Discard() noexcept;

private:
    int Fd = -1;
    bool Owned = false; // a descriptor opened here, closed here
    TAtomicFile Replacement;
};
