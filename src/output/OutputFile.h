#pragma once
#include <string>
#include <string_view>

#include "platform/AtomicFile.h"

// The export file: lines collected in a buffer and written a few KiB at a time, each ended by CR
// LF. A regular file (new or existing) is written out of sight beside its target and takes its
// place only at a successful Close; until then, and after a failure or Abandon, the old file stays
// whole and nothing else is left. Every failure raises EOutputError with the file's shown name and
// the error number.
class TOutputFile {
public:
    TOutputFile() = default;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    ~TOutputFile();

    // Starts the file that is to replace the one at nativePath. What is not a regular file (a
    // FIFO, a terminal, /dev/stdout) has nothing beside it and is written to directly; a FIFO
    // without a reader fails instead of blocking.
    void Create(const std::string& nativePath, const std::string& shownName);
    // Writes to a descriptor the caller owns (standard output); Close leaves it open.
    void Attach(int fd, const std::string& shownName);

    bool IsOpen() const { return Fd >= 0; }
    void WriteLine(std::string_view line);
    // Writes what is buffered and closes: the file takes its target's place.
    void Close();
    // Closes after an error elsewhere and raises nothing: the target keeps its old content (one
    // written directly gets what can still be written).
    void Abandon() noexcept;

    static constexpr size_t BufferSize = 8192;

private:
    void Flush();
    void Release() noexcept;
    [[noreturn]] void Fail(int error);

    int Fd = -1;
    bool Owned = false;
    TAtomicFile Replacement; // open while a regular file is written
    std::string Buffer;
    std::string Name;
};
