#include "memo/WrittenChars.h"

#include "platform/ByteClass.h"
#include "platform/Cp932.h"

namespace {

constexpr unsigned char FirstMarkLead = 0xF0;
constexpr unsigned char LastMarkLead = 0xF9;
constexpr unsigned TrailsPerLead = 188; // 0x40-0x7E and 0x80-0xFC
// When a text has more such characters than marks, the rest keep their CP932 form ("・").
constexpr unsigned MaxMarks = (LastMarkLead - FirstMarkLead + 1) * TrailsPerLead;

bool IsMarkLead(unsigned char c) {
    return c >= FirstMarkLead && c <= LastMarkLead;
}

std::string MarkOf(unsigned mark) {
    const unsigned trail = mark % TrailsPerLead;
    return {static_cast<char>(FirstMarkLead + mark / TrailsPerLead),
            static_cast<char>(trail < 63 ? 0x40 + trail : 0x80 + trail - 63)};
}

unsigned MarkAt(std::string_view s, size_t i) {
    const auto trail = static_cast<unsigned char>(s[i + 1]);
    const unsigned t = trail < 0x80 ? trail - 0x40u : trail - 0x80u + 63;
    return (static_cast<unsigned char>(s[i]) - FirstMarkLead) * TrailsPerLead + t;
}

// True when a CP932 text has a double-byte character of the marks' area.
bool HasMarkArea(std::string_view cp932) {
    for (size_t i = 0; i < cp932.size(); i += CharLength(cp932, i))
        if (IsMarkLead(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size())
            return true;
    return false;
}

// The bytes of the UTF-8 character at s[i]; 1 for a byte that begins none.
size_t Utf8CharLength(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
    if (len == 1 || len > s.size() - i || !IsValidUtf8(s.substr(i, len)))
        return 1;
    return len;
}

} // namespace

std::string TWrittenChars::ToCp932(std::string_view utf8) {
    std::string out = Utf8ToCp932(utf8);
    // Nearly every text comes back as written, and then needs no marks.
    if (IsAscii(utf8) || (!HasMarkArea(out) && Cp932ToUtf8(out) == utf8))
        return out;
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
            ++ascii;
        out.append(utf8.substr(i, ascii - i));
        if (ascii == utf8.size())
            break;
        const size_t len = Utf8CharLength(utf8, ascii);
        AppendChar(utf8.substr(ascii, len), out);
        i = ascii + len;
    }
    return out;
}

void TWrittenChars::AppendChar(std::string_view utf8, std::string& out) {
    std::string cp932 = Utf8ToCp932(utf8);
    // A broken byte has nothing to show but its "・"; a look-alike of another width keeps its
    // form, so that lengths stay as they were.
    const bool asWritten = utf8.size() == 1 || (Cp932ToUtf8(cp932) == utf8 &&
                                                !IsMarkLead(static_cast<unsigned char>(cp932[0])));
    const bool doubleByte = cp932.size() == 2 && IsLeadByte(static_cast<unsigned char>(cp932[0]));
    if (asWritten || !doubleByte) {
        out += cp932;
        return;
    }
    auto [at, added] = Marks.try_emplace(std::string(utf8), static_cast<unsigned>(Chars.size()));
    if (added) {
        if (Chars.size() >= MaxMarks) {
            Marks.erase(at);
            out += cp932;
            return;
        }
        const bool differs = Cp932ToUtf8(cp932) != utf8;
        Chars.push_back({std::string(utf8), std::move(cp932), differs});
    }
    out += MarkOf(at->second);
}

std::string TWrittenChars::Restore(std::string& memo) const {
    if (Chars.empty())
        return {};
    std::string written;
    bool marked = false;
    size_t run = 0; // where the text not written yet begins
    for (size_t i = 0; i < memo.size(); i += CharLength(memo, i)) {
        if (!IsMarkLead(static_cast<unsigned char>(memo[i])) || i + 1 >= memo.size())
            continue;
        const unsigned mark = MarkAt(memo, i);
        if (mark >= Chars.size())
            continue;
        written += Cp932ToUtf8(std::string_view(memo).substr(run, i - run));
        written += Chars[mark].Utf8;
        memo.replace(i, 2, Chars[mark].Cp932);
        run = i + 2;
        marked = marked || Chars[mark].Differs;
    }
    if (!marked)
        return {};
    written += Cp932ToUtf8(std::string_view(memo).substr(run));
    return written;
}
