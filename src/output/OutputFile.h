#pragma once
#include <string>
#include <string_view>

#include "platform/OutputStream.h"
#include "platform/Paths.h"

// The export file: lines collected in a buffer and written a few KiB at a time, each ended by CR
// LF, to a TOutputStream. A regular file (new or existing) takes its target's place only at a
// successful Close; until then, and after a failure or Abandon, the old file stays whole and
// nothing else is left. Every failure raises EOutputError with the file's shown name and the
// error number.
class TOutputFile {
public:
    TOutputFile() = default;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    ~TOutputFile();

    // Starts the file that is to replace the one at nativePath. What is not a regular file (a
    // FIFO, a terminal, /dev/stdout) has nothing beside it and is written to directly; a FIFO
    // without a reader fails instead of blocking.
    void Create(const TNativePath& nativePath, const std::string& shownName);
    // Writes to standard output; Close leaves it open.
    void AttachStandardOutput(const std::string& shownName);

    bool IsOpen() const { return Stream.IsOpen(); }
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

    TOutputStream Stream;
    std::string Buffer;
    std::string Name;
};
