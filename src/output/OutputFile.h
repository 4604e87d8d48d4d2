#pragma once
#include <string>
#include <string_view>

// The export file: lines collected in a buffer and written a few KiB at a time, each ended by CR
// LF. Every failure raises EOutputError with the file's shown name and the error number; after a
// failed write the file is closed and what was written before it stays.
class TOutputFile {
public:
    TOutputFile() = default;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    ~TOutputFile();

    // Creates or truncates a file. A FIFO without a reader fails instead of blocking.
    void Create(const std::string& nativePath, const std::string& shownName);
    // Writes to a descriptor the caller owns (standard output); Close leaves it open.
    void Attach(int fd, const std::string& shownName);

    bool IsOpen() const { return Fd >= 0; }
    void WriteLine(std::string_view line);
    // Writes what is buffered and closes.
    void Close();
    // Closes after an error elsewhere: writes what it can, raises nothing.
    void Abandon() noexcept;

    static constexpr size_t BufferSize = 8192;

private:
    void Flush();
    void Release() noexcept;
    [[noreturn]] void Fail(int error);

    int Fd = -1;
    bool Owned = false;
    std::string Buffer;
    std::string Name;
};
