/*
 * Lines gather in Buffer and reach Stream through Flush, so a write error may surface only at a
 * later WriteLine or in Close. Create or AttachStandardOutput must come first, and each abandons a
 * file still open. Close reports failure by throwing; Abandon, which the destructor also uses,
 * stays silent.
 */
#include "output/OutputFile.h"

#include <cerrno>

#include "output/OutputError.h"
#include "platform/Cp932.h"

TOutputFile::~TOutputFile() {
    Abandon();
}

void TOutputFile::Create(const TNativePath& nativePath, const std::string& shownName) {
    Abandon();
    Name = shownName;
    if (TResult made = Stream.Create(nativePath); !made)
        Fail(made.Error());
}

void TOutputFile::AttachStandardOutput(const std::string& shownName) {
    Abandon();
    Name = shownName;
    Stream.AttachStandardOutput();
}

void TOutputFile::WriteLine(std::string_view line) {
    if (!Stream.IsOpen())
        Fail(EBADF);
    Buffer.append(line);
    Buffer.append("\r\n");
    // Tested after the append, so a line is never split between writes and the buffer may pass the
    // limit: 8190 bytes plus a 10-byte line and CR LF go out as 8202.
    if (Buffer.size() >= BufferSize)
        Flush();
}

void TOutputFile::Close() {
    if (!Stream.IsOpen())
        return;
    // Flush throws on failure, so the stream's Close is reached only when every line was written.
    Flush();
    if (TResult closed = Stream.Close(); !closed)
        Fail(closed.Error());
}

void TOutputFile::Abandon() noexcept {
    if (!Stream.IsOpen())
        return;
    // A file written directly gets what can still be written; a replacement is dropped whole.
    if (Stream.IsDirect())
        static_cast<void>(Stream.Write(Buffer.data(), Buffer.size()));
    Release();
}

void TOutputFile::Flush() {
    if (TResult written = Stream.Write(Buffer.data(), Buffer.size()); !written) {
        // Emptying the buffer as well keeps the failed lines from being written again by a later
        // Abandon.
        Release();
        Fail(written.Error());
    }
    Buffer.clear();
}

void TOutputFile::Release() noexcept {
    Stream.Discard();
    Buffer.clear();
}

void TOutputFile::Fail(int error) {
    throw EOutputError(Name + Sjis(" に書き込めません"), error);
}
