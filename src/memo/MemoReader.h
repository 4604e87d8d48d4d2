#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteClass.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/WorkerPool.h"

// The state of one memo extraction.
struct MemoBuilder {
    std::string Memo;                 // never longer than Limit
    int Limit = 0;                    // the most bytes Memo may hold
    unsigned char PendingLead = 0x20; // a lead byte waiting for its trail byte; 0x20 for none
    unsigned char LastChar = 0x20;    // last single-byte character; spaces after a space drop
    bool InTag = false;               // inside "<" .. ">" while tags are left out
};

// Feeds one byte; true while the memo is shorter than its limit.
bool PutMemoChar(MemoBuilder& memo, unsigned char c);

// The tag filter: true when the byte passes on to the memo.
bool SkipTag(unsigned char c, bool& inTag);

// True when the file name's extension is ".htm" or ".html" in any case.
bool IsHtmlFile(std::string_view name);

// A memo is made from no more of a file than its first MiB.
constexpr size_t MemoTextBytes = size_t{1024} * 1024;
// The start of a text that tells whether it is UTF-8.
constexpr size_t MemoWindowBytes = 4096;

// True when a text whose first bytes are window (MemoWindowBytes of them, or the whole text)
// reads as UTF-8 rather than Shift-JIS; maybeMore tells that the text may go on after them. A
// byte order mark is looked for apart.
bool IsUtf8Start(std::string_view window, bool maybeMore);

// The memo of a file: its first text flattened onto one line of at most limit bytes; " " when the
// file can't be opened or is not a regular file. Reads only as far as the memo needs, and never
// past the file's first MiB: a tag still open there hides the rest, as an unclosed tag does. A
// file whose size is 0 is not opened: its memo is empty. listedSize is the size the listing
// found, -1 for none: then a status call tells it first. A file listed with a size is opened as
// TReadOnlyFile::OpenListed opens it, without a status call.
std::string ReadMemo(const TNativePath& nativePath, int limit, bool skipTags,
                     int64_t listedSize = -1);

// A memo as the window shows it: Memo is the memo itself, as ReadMemo gives it; Written the same
// memo in UTF-8 with the characters of a UTF-8 text as written where Memo has a "・" or a
// look-alike in their place (Hangul, emoji, U+301C...), and empty when Memo shows it all.
struct TShownMemo {
    std::string Memo;
    std::string Written;
};
TShownMemo ReadShownMemo(const TNativePath& nativePath, int limit, bool skipTags,
                         int64_t listedSize = -1);

// The same for a file named in an open folder, without a walk of the whole path and without a
// status call: for files listed as regular (see TReadOnlyFile::OpenIn), from any thread.
std::string ReadMemoAt(const TFolder& folder, const std::string& nativeName, int limit,
                       bool skipTags);
// The same from the file's first bytes, read already as a read-along's head is (a head shorter
// than ReadAlongHead is the whole file); the file is read again only for a memo that needs more.
std::string ReadMemoAt(const TFolder& folder, const std::string& nativeName, int limit,
                       bool skipTags, std::string_view head);

// One file of a folder whose memo is wanted.
struct TMemoFile {
    std::string Native; // its native name in the folder
    bool SkipTags = false;
    int64_t Size = -1; // as listed, -1 for not known: a file listed as empty is not opened
};

// The memos of count files of one folder, each as ReadMemoAt gives it: file(i) names the i-th
// and done(i, memo) takes its memo, both on the calling thread and in the order of i; the reads
// run on workers, many at once, when they take long.
void ReadMemos(TWorkerPool& workers, const TFolder& folder, size_t count, int limit,
               const std::function<TMemoFile(size_t)>& file,
               const std::function<void(size_t, std::string&&)>& done);
// The same, all at once.
std::vector<std::string> ReadMemos(TWorkerPool& workers, const TFolder& folder,
                                   const std::vector<TMemoFile>& files, int limit);

// The same rules over bytes already in memory (the whole text of a file), with the same bound;
// written, when given, gets TShownMemo::Written.
std::string MemoOfText(std::string_view text, int limit, bool skipTags,
                       std::string* written = nullptr);
