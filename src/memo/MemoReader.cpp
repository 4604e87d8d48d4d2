#include "memo/MemoReader.h"

#include <algorithm>
#include <cstring>

#include "platform/Cp932.h"
#include "platform/FileIo.h"

namespace {

// One read of the file's start; it is also the window that decides whether the text is UTF-8.
constexpr size_t ChunkSize = 4096;
// UTF-8 is converted in slices this big, so a full memo stops the conversion early.
constexpr size_t Utf8SliceSize = 512;
// The memo is reserved up to this size only: the limit is a user setting and may be absurd.
constexpr size_t MaxReserve = 64 * 1024;

constexpr unsigned char NoLead = 0x20;
constexpr char EndOfText = 0x1A;

size_t Room(const MemoBuilder& memo) {
    const size_t limit = memo.Limit > 0 ? static_cast<size_t>(memo.Limit) : 0;
    return memo.Memo.size() < limit ? limit - memo.Memo.size() : 0;
}

// Bytes at the end of s that begin a UTF-8 sequence the next piece completes.
size_t IncompleteUtf8Tail(std::string_view s) {
    for (size_t i = 1; i <= std::min<size_t>(3, s.size()); ++i) {
        const auto b = static_cast<unsigned char>(s[s.size() - i]);
        if ((b & 0xC0) == 0x80)
            continue;
        if (b < 0xC0)
            return 0;
        const size_t needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return needed > i ? i : 0;
    }
    return 0;
}

// The line and end-of-text rules, fed with CP932 bytes in whatever pieces they arrive.
class TMemoReading {
public:
    TMemoReading(int limit, bool skipTags) : SkipTags(skipTags), Done(limit <= 0) {
        Builder.Limit = limit;
        if (limit > 0)
            Builder.Memo.reserve(std::min(static_cast<size_t>(limit), MaxReserve));
    }

    bool IsDone() const { return Done; }

    // False once the memo is full or the text has ended.
    bool Feed(std::string_view text) {
        for (const char ch : text) {
            if (Done)
                break;
            if (ch == EndOfText) {
                Done = true;
                break;
            }
            // A CR LF pair may be split between two pieces.
            const bool lfOfCrLf = AfterCr && ch == '\n';
            AfterCr = ch == '\r';
            if (!lfOfCrLf)
                FeedByte(AfterCr ? ' ' : static_cast<unsigned char>(ch));
        }
        return !Done;
    }

    // A lead byte still pending is dropped with the builder.
    std::string Take() { return std::move(Builder.Memo); }

private:
    void FeedByte(unsigned char c) {
        if (SkipTags && !SkipTag(c, Builder.InTag))
            return;
        if (!PutMemoChar(Builder, c))
            Done = true;
    }

    MemoBuilder Builder;
    bool SkipTags;
    bool AfterCr = false;
    bool Done;
};

// Hands the text to the reading rules, as Shift-JIS or, when its start says so, converted from
// UTF-8.
class TMemoDecoder {
public:
    TMemoDecoder(int limit, bool skipTags) : Reading(limit, skipTags) {}

    bool IsDone() const { return Reading.IsDone(); }

    // The window is the text's first chunk; maybeMore tells that it may be cut off by its size.
    bool Start(std::string_view window, bool maybeMore) {
        if (window.starts_with("\xEF\xBB\xBF")) {
            Utf8 = true;
            window.remove_prefix(3);
        } else {
            // Bytes after a 0x1A are not text and may be anything.
            const std::string_view text = window.substr(0, window.find(EndOfText));
            const bool cutBySize = maybeMore && text.size() == window.size();
            Utf8 = !IsAscii(text) && IsValidUtf8(text, cutBySize);
        }
        if (Utf8)
            Carry.reserve(Utf8SliceSize + 4);
        return Feed(window);
    }

    bool Feed(std::string_view piece) {
        if (!Utf8)
            return Reading.Feed(piece);
        while (!piece.empty() && !Reading.IsDone()) {
            const size_t n = std::min(piece.size(), Utf8SliceSize);
            FeedUtf8(piece.substr(0, n));
            piece.remove_prefix(n);
        }
        return !Reading.IsDone();
    }

    // A UTF-8 character cut off by the end of the file is dropped, as a pending lead byte is.
    std::string Finish() { return Reading.Take(); }

private:
    void FeedUtf8(std::string_view slice) {
        Carry.append(slice);
        const size_t whole = Carry.size() - IncompleteUtf8Tail(Carry);
        Reading.Feed(Utf8ToCp932(std::string_view(Carry).substr(0, whole)));
        Carry.erase(0, whole);
    }

    TMemoReading Reading;
    bool Utf8 = false;
    std::string Carry;
};

// Fills buffer as far as the source allows; false on a read error (size then holds what was read).
template <class TRead> bool ReadFull(TRead& read, char* buffer, size_t capacity, size_t& size) {
    size = 0;
    while (size < capacity) {
        const long n = read(buffer + size, capacity - size);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    return true;
}

// The one reading loop for files and for text in memory; read has the contract of
// TReadOnlyFile::Read.
template <class TRead> std::string BuildMemo(TRead read, int limit, bool skipTags) {
    TMemoDecoder decoder(limit, skipTags);
    if (decoder.IsDone())
        return decoder.Finish();
    char buffer[ChunkSize];
    size_t size = 0;
    const bool readOk = ReadFull(read, buffer, sizeof buffer, size);
    bool more = readOk && size == sizeof buffer;
    more = decoder.Start(std::string_view(buffer, size), more) && more;
    while (more) {
        const long n = read(buffer, sizeof buffer);
        more = n > 0 && decoder.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
    return decoder.Finish();
}

} // namespace

bool PutMemoChar(MemoBuilder& memo, unsigned char c) {
    if (memo.PendingLead != NoLead) {
        if (memo.PendingLead == 0x81 && c == 0x40) {
            // The full-width space counts as an ordinary space.
            memo.PendingLead = NoLead;
            c = ' ';
        } else if (!IsTrailByte(c)) {
            // A lone lead byte shows as a dot, which does not count as written for the space rule.
            if (Room(memo) >= 1)
                memo.Memo += '.';
            memo.PendingLead = NoLead;
        }
    }
    if (memo.PendingLead != NoLead) {
        // A character that does not fit is never cut in half.
        if (Room(memo) >= 2) {
            memo.Memo += static_cast<char>(memo.PendingLead);
            memo.Memo += static_cast<char>(c);
        } else if (Room(memo) == 1) {
            memo.Memo += ' ';
        }
        memo.LastChar = '.';
        memo.PendingLead = NoLead;
    } else if (IsLeadByte(c)) {
        memo.PendingLead = c;
    } else {
        if (c >= 0x08 && c <= 0x0D)
            c = ' ';
        else if (!IsPrintableByte(c))
            c = '.';
        if (c != ' ' || memo.LastChar != ' ') {
            if (Room(memo) >= 1)
                memo.Memo += static_cast<char>(c);
            memo.LastChar = c;
        }
    }
    return Room(memo) > 0;
}

bool SkipTag(unsigned char c, bool& inTag) {
    if (!inTag) {
        inTag = c == '<';
        return !inTag;
    }
    if (c == '>')
        inTag = false;
    return false;
}

bool IsHtmlFile(std::string_view name) {
    // The extension runs from the last dot; a path separator after that dot would make it neither
    // ".htm" nor ".html", so a suffix test gives the same answer.
    auto endsWith = [name](std::string_view ext) {
        if (name.size() < ext.size())
            return false;
        const std::string_view tail = name.substr(name.size() - ext.size());
        return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        });
    };
    return endsWith(".htm") || endsWith(".html");
}

std::string ReadMemo(const std::string& nativePath, int limit, bool skipTags) {
    TReadOnlyFile file;
    if (!file.Open(nativePath))
        return " ";
    return BuildMemo([&file](char* buffer, size_t size) { return file.Read(buffer, size); }, limit,
                     skipTags);
}

std::string MemoOfText(std::string_view text, int limit, bool skipTags) {
    return BuildMemo(
        [&text](char* buffer, size_t size) {
            const size_t n = std::min(size, text.size());
            if (n > 0)
                std::memcpy(buffer, text.data(), n);
            text.remove_prefix(n);
            return static_cast<long>(n);
        },
        limit, skipTags);
}
