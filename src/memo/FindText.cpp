#include "memo/FindText.h"

#include <cstring>

#include "memo/MemoReader.h"
#include "platform/AsciiText.h"
#include "platform/ByteClass.h"
#include "platform/Cp932.h"

namespace {

constexpr char EndOfText = 0x1A;

// A character of a Shift-JIS text as the memo reads it: a lead byte takes the byte after it
// when that is a trail byte, else it stands alone.
inline size_t CharAt(std::string_view s, size_t i) {
    return IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
                   IsTrailByte(static_cast<unsigned char>(s[i + 1]))
               ? 2
               : 1;
}

inline char LowerByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAllBytes(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = LowerByte(c);
    return out;
}

// Lower case for the single-byte characters only.
std::string LowerSingleBytes(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        const size_t n = CharAt(out, i);
        if (n == 1)
            out[i] = LowerByte(out[i]);
        i += n;
    }
    return out;
}

bool HasLetter(std::string_view s) {
    for (char c : s)
        if (IsAsciiLetter(c))
            return true;
    return false;
}

size_t Find(std::string_view text, size_t from, std::string_view what) {
    if (from > text.size() || text.size() - from < what.size())
        return std::string_view::npos;
    const void* hit = memmem(text.data() + from, text.size() - from, what.data(), what.size());
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data())
               : std::string_view::npos;
}

// A file's text in reused buffers: with ASCII letters in lower case, and with its tags left out.
thread_local std::string Lowered;
thread_local std::string Stripped;

std::string_view LowerCopy(std::string_view text) {
    Lowered.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        Lowered[i] = LowerByte(text[i]);
    return Lowered;
}

std::string_view WithoutTags(std::string_view text) {
    Stripped.clear();
    Stripped.reserve(text.size());
    bool inTag = false;
    for (char c : text)
        if (SkipTag(static_cast<unsigned char>(c), inTag))
            Stripped += c;
    return Stripped;
}

} // namespace

TFindText::TFindText(std::string_view typed)
    : Cp932(LowerSingleBytes(typed)), Cp932Loose(LowerAllBytes(typed)),
      Utf8(LowerAllBytes(Cp932ToUtf8(typed))), Letters(HasLetter(typed)) {}

// Every byte 'A'..'Z' in lower case makes a place to look at closer wherever a match is; there,
// the characters are read from the last known character start and compared one by one.
bool TFindText::InCp932(std::string_view text) const {
    if (Cp932.empty())
        return true;
    const std::string_view loose = Letters ? LowerCopy(text) : text;
    size_t start = 0; // a character starts here
    for (size_t at = Find(loose, 0, Cp932Loose); at != std::string_view::npos;
         at = Find(loose, at + 1, Cp932Loose)) {
        while (start < at)
            start += CharAt(text, start);
        if (start != at)
            continue;
        size_t i = at, j = 0;
        while (j < Cp932.size() && i < text.size()) {
            const size_t n = CharAt(text, i);
            if (n == 1
                    ? LowerByte(text[i]) != Cp932[j]
                    : j + 1 >= Cp932.size() || text[i] != Cp932[j] || text[i + 1] != Cp932[j + 1])
                break;
            i += n;
            j += n;
        }
        if (j >= Cp932.size())
            return true;
    }
    return false;
}

bool TFindText::InUtf8(std::string_view text) const {
    if (Utf8.empty())
        return true;
    return Find(Letters ? LowerCopy(text) : text, 0, Utf8) != std::string_view::npos;
}

bool TFindText::InFileText(std::string_view start, bool skipTags) const {
    std::string_view text = start.substr(0, std::min(start.size(), MemoTextBytes));
    bool utf8 = text.starts_with("\xEF\xBB\xBF");
    if (utf8)
        text.remove_prefix(3);
    text = text.substr(0, text.find(EndOfText));
    if (!utf8)
        utf8 = IsUtf8Start(start.substr(0, MemoWindowBytes), start.size() >= MemoWindowBytes);
    if (skipTags)
        text = WithoutTags(text);
    return utf8 ? InUtf8(text) : InCp932(text);
}
