#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Program text is CP932 bytes. These convert at the edges: to UTF-8 for the widgets and for native
// file names. One iconv descriptor per direction stays open for the whole process, because names
// are converted by the hundred thousand. Plain ASCII is passed through without iconv.

// CP932 to UTF-8. A byte sequence that is not CP932 becomes U+30FB ("・").
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 to CP932. A character CP932 lacks, or an invalid UTF-8 sequence, becomes "・" (0x81 0x45).
std::string Utf8ToCp932(std::string_view utf8);

// Program text literal: the source holds UTF-8, the program works in CP932.
inline std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}

// True when every byte is below 0x80.
bool IsAscii(std::string_view s);

// True when s is well-formed UTF-8. With allowCutTail a sequence cut off by the end of s counts as
// well-formed (s is the start of a longer text).
bool IsValidUtf8(std::string_view s, bool allowCutTail = false);

// How many bytes at the end of s begin a UTF-8 sequence that s cuts off (0 to 3).
size_t IncompleteUtf8Tail(std::string_view s);

// True when s converts from CP932 without an invalid sequence.
bool IsValidCp932(std::string_view s);
