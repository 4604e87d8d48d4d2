#include "memo/MemoReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "memo/WrittenChars.h"

#include "platform/AsciiText.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/FileSearch.h"
#include "platform/OrderedCalls.h"

namespace {

// One read of the file's start; it is also the window that decides whether the text is UTF-8.
constexpr size_t ChunkSize = MemoWindowBytes;
// UTF-8 is converted in slices of at most this size, and of little more than the memo still has
// room for, so a full memo stops the conversion early.
constexpr size_t Utf8SliceSize = 512;
constexpr size_t Utf8MinSlice = 64;
// The ASCII start of a text goes to the memo in pieces of at least this size.
constexpr size_t AsciiPiece = 64;
// The memo is reserved up to this size only: the limit is a user setting and may be absurd.
constexpr size_t MaxReserve = size_t{64} * 1024;
// No more of a file than this is read: a text that is all tags or spaces so far would otherwise be
// read to its end, each time its row is shown, however large the file.
constexpr size_t MaxTextBytes = MemoTextBytes;

constexpr unsigned char NoLead = 0x20;
constexpr char EndOfText = 0x1A;

size_t Room(const MemoBuilder& memo) {
    const size_t limit = memo.Limit > 0 ? static_cast<size_t>(memo.Limit) : 0;
    return memo.Memo.size() < limit ? limit - memo.Memo.size() : 0;
}

// Inline, because it runs once for every byte of every memo.
inline bool PutChar(MemoBuilder& memo, unsigned char c) {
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

// The line and end-of-text rules, fed with CP932 bytes in whatever pieces they arrive.
class TMemoReading {
public:
    TMemoReading(int limit, bool skipTags) : SkipTags(skipTags), Done(limit <= 0) {
        Builder.Limit = limit;
        if (limit > 0)
            Builder.Memo.reserve(std::min(static_cast<size_t>(limit), MaxReserve));
    }

    bool IsDone() const { return Done; }
    size_t Room() const { return ::Room(Builder); }

    // False once the memo is full or the text has ended.
    bool Feed(std::string_view text) {
        const size_t n = text.size();
        for (size_t i = 0; i < n && !Done; ++i) {
            if (const size_t taken = TakePlain(text, i)) {
                i += taken - 1;
                continue;
            }
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == EndOfText) {
                Done = true;
                break;
            }
            // A CR LF pair may be split between two pieces.
            const bool lfOfCrLf = AfterCr && c == '\n';
            AfterCr = c == '\r';
            if (!lfOfCrLf)
                FeedByte(AfterCr ? ' ' : c);
        }
        return !Done;
    }

    // A lead byte still pending is dropped with the builder.
    std::string Take() { return std::move(Builder.Memo); }

private:
    // A run of printable ASCII and whole double-byte characters outside a tag goes straight in,
    // as PutMemoChar would put it one byte at a time; returns the bytes taken from text[i] on.
    size_t TakePlain(std::string_view text, size_t i) {
        if (Builder.PendingLead != NoLead || Builder.InTag)
            return 0;
        const size_t room = Room();
        size_t j = i;
        unsigned char last = 0;
        while (j < text.size() && j - i < room) {
            const auto c = static_cast<unsigned char>(text[j]);
            if (c > ' ' && c < 0x7F && !(SkipTags && c == '<')) {
                last = c;
                ++j;
                continue;
            }
            if (!IsLeadByte(c) || j + 1 >= text.size() || j - i + 2 > room)
                break;
            const auto t = static_cast<unsigned char>(text[j + 1]);
            if (!IsTrailByte(t) || (c == 0x81 && t == 0x40))
                break;
            last = '.';
            j += 2;
        }
        if (j == i)
            return 0;
        Builder.Memo.append(text.data() + i, j - i);
        Builder.LastChar = last;
        AfterCr = false;
        Done = Room() == 0;
        return j - i;
    }

    void FeedByte(unsigned char c) {
        if (SkipTags && !SkipTag(c, Builder.InTag))
            return;
        if (!PutChar(Builder, c))
            Done = true;
    }

    MemoBuilder Builder;
    bool SkipTags;
    bool AfterCr = false;
    bool Done;
};

// Hands the text to the reading rules, as Shift-JIS or, when its start says so, converted from
// UTF-8; with written, the memo of a UTF-8 text also comes as written (TShownMemo::Written).
class TMemoDecoder {
public:
    TMemoDecoder(int limit, bool skipTags, bool written)
        : Reading(limit, skipTags), Written(written) {}

    bool IsDone() const { return Reading.IsDone(); }

    // The window is the text's first chunk; maybeMore tells that it may be cut off by its size.
    bool Start(std::string_view window, bool maybeMore) {
        if (window.starts_with("\xEF\xBB\xBF")) {
            Utf8 = true;
            StartUtf8();
            return Feed(window.substr(3));
        }
        // Up to the first byte above 0x7F both readings agree, and a memo full by then needs no
        // decision at all.
        const size_t ascii = FeedAscii(window);
        if (Reading.IsDone() || ascii == window.size())
            return !Reading.IsDone();
        window.remove_prefix(ascii);
        // The ASCII before it is valid UTF-8 and can't change the answer.
        Utf8 = IsUtf8Start(window, maybeMore);
        if (Utf8)
            StartUtf8();
        return Feed(window);
    }

    bool Feed(std::string_view piece) {
        if (!Utf8)
            return Reading.Feed(piece);
        while (!piece.empty() && !Reading.IsDone()) {
            // Japanese text takes about half again its CP932 size in UTF-8; a slice that falls
            // short is simply followed by the next.
            const size_t want = std::clamp(2 * Reading.Room(), Utf8MinSlice, Utf8SliceSize);
            const size_t n = std::min(piece.size(), want);
            FeedUtf8(piece.substr(0, n));
            piece.remove_prefix(n);
        }
        return !Reading.IsDone();
    }

    // A UTF-8 character cut off by the end of the file is dropped, as a pending lead byte is.
    std::string Finish(std::string* written = nullptr) {
        std::string memo = Reading.Take();
        if (Chars && written)
            *written = Chars->Restore(memo);
        return memo;
    }

private:
    void StartUtf8() {
        Carry.reserve(Utf8SliceSize + 4);
        if (Written)
            Chars = std::make_unique<TWrittenChars>();
    }

    // Feeds the window up to its first byte above 0x7F, in pieces of about the room left (spaces
    // that collapse take more); returns where it stopped.
    size_t FeedAscii(std::string_view window) {
        size_t at = 0;
        while (at < window.size() && !Reading.IsDone()) {
            const size_t end = std::min(window.size(), at + std::max(Reading.Room(), AsciiPiece));
            size_t stop = at;
            while (stop < end && static_cast<unsigned char>(window[stop]) < 0x80)
                ++stop;
            Reading.Feed(window.substr(at, stop - at));
            at = stop;
            if (stop < end)
                break;
        }
        return at;
    }

    void FeedUtf8(std::string_view slice) {
        Carry.append(slice);
        const size_t whole = Carry.size() - IncompleteUtf8Tail(Carry);
        const std::string_view utf8 = std::string_view(Carry).substr(0, whole);
        Reading.Feed(Chars ? Chars->ToCp932(utf8) : Utf8ToCp932(utf8));
        Carry.erase(0, whole);
    }

    TMemoReading Reading;
    bool Written;
    bool Utf8 = false;
    std::string Carry;
    std::unique_ptr<TWrittenChars> Chars; // for a UTF-8 text whose memo comes as written
};

// Fills buffer as far as the source allows, or up to known bytes, the size the source reported, or
// up to a short read when shortEnds says that only the end makes one: a further read would only
// find the end, and for a small file it is a third of the cost. False on a read error (size then
// holds what was read).
template <class TRead>
bool ReadFull(TRead& read, char* buffer, size_t capacity, size_t known, bool shortEnds,
              size_t& size) {
    size = 0;
    while (size < capacity && size < known) {
        const size_t want = capacity - size;
        const long n = read(buffer + size, want);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
        if (shortEnds && static_cast<size_t>(n) < want)
            break;
    }
    return true;
}

// The one reading loop for files and for text in memory; read has the contract of
// TReadOnlyFile::Read; known is the size the source reported (0 for none). written, when given,
// gets the memo as written (TShownMemo::Written).
template <class TRead>
std::string BuildMemo(TRead read, size_t known, bool shortEnds, int limit, bool skipTags,
                      std::string* written = nullptr) {
    TMemoDecoder decoder(limit, skipTags, written != nullptr);
    if (decoder.IsDone())
        return decoder.Finish();
    char buffer[ChunkSize];
    size_t size = 0;
    const bool readOk =
        ReadFull(read, buffer, sizeof buffer, known > 0 ? known : SIZE_MAX, shortEnds, size);
    bool more = readOk && size == sizeof buffer;
    more = decoder.Start(std::string_view(buffer, size), more) && more;
    size_t total = size;
    while (more && total < MaxTextBytes) {
        const long n = read(buffer, std::min(sizeof buffer, MaxTextBytes - total));
        more = n > 0 && decoder.Feed(std::string_view(buffer, static_cast<size_t>(n)));
        total += n > 0 ? static_cast<size_t>(n) : 0;
    }
    return decoder.Finish(written);
}

// The memo of a file opened without a status when no byte of it is wanted: only a read tells a
// file from what took its place.
std::string NoMemoWanted(TReadOnlyFile& file) {
    char none;
    file.Read(&none, 0);
    return file.IsNoFile() ? " " : "";
}

// A memo read from a file opened in a folder.
struct TMemoItem {
    size_t Index = 0;
    TMemoFile File;
    std::string Memo;
};

} // namespace

bool IsUtf8Start(std::string_view window, bool maybeMore) {
    // Bytes after a 0x1A are not text and may be anything. Shift-JIS fails the test within a few
    // bytes.
    const std::string_view text = window.substr(0, window.find(EndOfText));
    return IsValidUtf8(text, maybeMore && text.size() == window.size());
}

bool PutMemoChar(MemoBuilder& memo, unsigned char c) {
    return PutChar(memo, c);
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
        return name.size() >= ext.size() &&
               SameAsciiText(name.substr(name.size() - ext.size()), ext);
    };
    return endsWith(".htm") || endsWith(".html");
}

namespace {

std::string ReadMemo(const TNativePath& nativePath, int limit, bool skipTags, int64_t listedSize,
                     std::string* written) {
    if (listedSize == 0)
        return "";
    TReadOnlyFile file;
    // A file just listed needs no status of its own: what took its place fails its first read,
    // and a short read is the end of a plain file.
    const bool listed = listedSize > 0;
    if (!(listed ? file.OpenListed(nativePath) : file.OpenUnlessEmpty(nativePath)))
        return " ";
    if (listed && limit <= 0)
        return NoMemoWanted(file);
    std::string memo =
        BuildMemo([&file](char* buffer, size_t size) { return file.Read(buffer, size); },
                  static_cast<size_t>(file.Size()), listed, limit, skipTags, written);
    return file.IsNoFile() ? " " : memo;
}

} // namespace

std::string ReadMemo(const TNativePath& nativePath, int limit, bool skipTags, int64_t listedSize) {
    return ReadMemo(nativePath, limit, skipTags, listedSize, nullptr);
}

TShownMemo ReadShownMemo(const TNativePath& nativePath, int limit, bool skipTags,
                         int64_t listedSize) {
    TShownMemo shown;
    shown.Memo = ReadMemo(nativePath, limit, skipTags, listedSize, &shown.Written);
    return shown;
}

std::string ReadMemoAt(const TFolder& folder, const std::string& nativeName, int limit,
                       bool skipTags) {
    TReadOnlyFile file;
    if (!file.OpenIn(folder, nativeName))
        return " ";
    auto read = [&file](char* buffer, size_t size) { return file.Read(buffer, size); };
    if (limit <= 0)
        return NoMemoWanted(file);
    std::string memo = BuildMemo(read, 0, true, limit, skipTags);
    return file.IsNoFile() ? " " : memo;
}

std::string ReadMemoAt(const TFolder& folder, const std::string& nativeName, int limit,
                       bool skipTags, std::string_view head) {
    static_assert(ChunkSize == ReadAlongHead, "a head is the memo's first read");
    if (limit <= 0)
        return "";
    const bool whole = head.size() < ChunkSize;
    bool beyond = false;
    std::string memo = BuildMemo(
        [&](char* buffer, size_t size) -> long {
            if (head.empty()) {
                beyond = !whole;
                return 0;
            }
            const size_t n = std::min(size, head.size());
            std::memcpy(buffer, head.data(), n);
            head.remove_prefix(n);
            return static_cast<long>(n);
        },
        0, true, limit, skipTags);
    return beyond ? ReadMemoAt(folder, nativeName, limit, skipTags) : memo;
}

void ReadMemos(TWorkerPool& workers, const TFolder& folder, size_t count, int limit,
               const std::function<TMemoFile(size_t)>& file,
               const std::function<void(size_t, std::string&&)>& done) {
    TOrderedCalls<TMemoItem> calls(
        [&folder, limit](TMemoItem& item) {
            // A file listed as empty is not opened.
            if (item.File.Size != 0)
                item.Memo = ReadMemoAt(folder, item.File.Native, limit, item.File.SkipTags);
        },
        [&done](TMemoItem& item) { done(item.Index, std::move(item.Memo)); }, workers);
    for (size_t i = 0; i < count; ++i)
        calls.Add(TMemoItem{i, file(i), {}});
    calls.Finish();
}

std::vector<std::string> ReadMemos(TWorkerPool& workers, const TFolder& folder,
                                   const std::vector<TMemoFile>& files, int limit) {
    std::vector<std::string> memos(files.size());
    ReadMemos(
        workers, folder, files.size(), limit, [&files](size_t i) { return files[i]; },
        [&memos](size_t i, std::string&& memo) { memos[i] = std::move(memo); });
    return memos;
}

std::string MemoOfText(std::string_view text, int limit, bool skipTags, std::string* written) {
    return BuildMemo(
        [&text](char* buffer, size_t size) {
            const size_t n = std::min(size, text.size());
            if (n > 0)
                std::memcpy(buffer, text.data(), n);
            text.remove_prefix(n);
            return static_cast<long>(n);
        },
        text.size(), false, limit, skipTags, written);
}
