#include <algorithm>
#include <cstring>

#include "filelist/EntryInfo.h"
#include "platform/AddBackslash.h"
#include "platform/ByteClass.h"
#include "platform/Cp932.h"
#include "support/FuzzCheckTools.h"
#include "support/FuzzChecks.h"

namespace {

// UTF-8 by its definition: shortest forms only, no surrogates, nothing above U+10FFFF.
bool ModelUtf8(std::string_view s, bool allowCutTail) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80                 ? 1
                     : c >= 0xC2 && c <= 0xDF ? 2
                     : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4
                                              : 0;
        if (len == 0)
            return false;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < len; ++k) {
            if (i + k >= s.size()) {
                // Cut off: well-formed so far if the bytes seen can still start a character.
                if (!allowCutTail)
                    return false;
                const uint32_t least = cp << (6 * (len - k));
                const uint32_t most = least | ((1u << (6 * (len - k))) - 1);
                const uint32_t lo = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
                return most >= lo && least <= 0x10FFFF && !(least >= 0xD800 && most <= 0xDFFF);
            }
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (b & 0x3F);
        }
        const uint32_t lo = len == 1 ? 0 : len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < lo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// The ASCII characters of a UTF-8 text, in order.
std::string AsciiOfUtf8(std::string_view s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x80)
            out += c;
    return out;
}

// The single-byte ASCII characters of a CP932 text, in order; a lead byte and the trail byte
// after it are one character.
std::string AsciiOfCp932(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (IsLeadByte(c) && i + 1 < s.size() && IsTrailByte(static_cast<unsigned char>(s[i + 1])))
            ++i;
        else if (c < 0x80)
            out += s[i];
    }
    return out;
}

// Characters of a CP932 text as the converter counts them: a lead byte and a trail byte after
// it are one, any other byte is one.
size_t Cp932Chars(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i, ++n)
        if (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
            IsTrailByte(static_cast<unsigned char>(s[i + 1])))
            ++i;
    return n;
}

size_t CodePoints(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

std::string CheckCp932(std::string_view data) {
    TPropertyCheck check;
    const std::string what = "\"" + Escaped(data.substr(0, 200)) + "\"";
    check.That(IsValidUtf8(data) == ModelUtf8(data, false), "IsValidUtf8 of " + what);
    check.That(IsValidUtf8(data, true) == ModelUtf8(data, true), "IsValidUtf8 (cut) of " + what);
    check.That(IsAscii(data) == (AsciiOfUtf8(data).size() == data.size()), "IsAscii of " + what);

    // CP932 to UTF-8: well-formed, the ASCII characters exactly as they were, and a text that
    // converts back to what it came from.
    const std::string utf8 = Cp932ToUtf8(data);
    check.That(ModelUtf8(utf8, false), "Cp932ToUtf8 of " + what + " is no UTF-8");
    check.Equal(AsciiOfUtf8(utf8), AsciiOfCp932(data), "ASCII of Cp932ToUtf8 of " + what);
    // No character is lost or made up: a name keeps as many characters as it had.
    check.That(CodePoints(utf8) == Cp932Chars(data),
               "characters counted in Cp932ToUtf8 of " + what);
    const std::string back = Utf8ToCp932(utf8);
    check.Equal(Cp932ToUtf8(back), utf8, "Cp932ToUtf8 after a round trip of " + what);
    if (IsValidCp932(data))
        check.That(IsValidCp932(back), "round trip of valid " + what + " is not valid");

    // UTF-8 to CP932: valid CP932 whose ASCII is the input's ASCII, so no other character can
    // turn into a path separator; converting again changes nothing.
    const std::string cp932 = Utf8ToCp932(data);
    check.That(IsValidCp932(cp932), "Utf8ToCp932 of " + what + " is not valid CP932");
    check.Equal(AsciiOfCp932(cp932), AsciiOfUtf8(data), "ASCII of Utf8ToCp932 of " + what);
    if (ModelUtf8(data, false))
        check.That(Cp932Chars(cp932) == CodePoints(data),
                   "characters counted in Utf8ToCp932 of " + what);
    check.Equal(Utf8ToCp932(Cp932ToUtf8(cp932)), cp932,
                "Utf8ToCp932 after a round trip of " + what);
    return check.Result();
}

namespace {

std::string ModelSizeField(int64_t size) {
    if (size < 0 || size > 99999)
        return "******";
    std::string digits = std::to_string(size);
    if (digits.size() >= 4)
        digits = digits.substr(0, digits.size() - 3) + "," + digits.substr(digits.size() - 3);
    return std::string(6 - digits.size(), ' ') + digits;
}

std::string Digits(unsigned v, int width) {
    std::string s = std::to_string(v);
    return std::string(static_cast<size_t>(width) - std::min<size_t>(s.size(), width), '0') + s;
}

std::string ModelStamp(uint32_t t) {
    return Digits(1980 + (t >> 25), 4) + "-" + Digits((t >> 21) & 15, 2) + "-" +
           Digits((t >> 16) & 31, 2) + " " + Digits((t >> 11) & 31, 2) + ":" +
           Digits((t >> 5) & 63, 2) + ":" + Digits(2 * (t & 31), 2);
}

// The rule as stated: a final 0x5C counts only when it is not the second byte of a character.
std::string ModelAddBackslash(std::string_view s) {
    if (s.empty())
        return std::string();
    if (s.back() != '\\')
        return std::string(s) + '\\';
    bool second = false;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        second = !second && IsLeadByte(static_cast<unsigned char>(s[i]));
    return second ? std::string(s) + '\\' : std::string(s);
}

} // namespace

std::string CheckInfoText(std::string_view data) {
    TFuzzInput in(data);
    TFoundFile found;
    const uint64_t low = in.Word(), high = in.Word();
    found.Size = static_cast<int64_t>(high << 32 | low);
    if (in.Byte() & 1)
        found.Size &= 0x1FFFF; // around the field's limits more often
    found.Time = in.Word();
    const bool timeFirst = in.Byte() & 1;
    const std::string info26(in.Field(26));
    const std::string path(in.Rest(256));
    TPropertyCheck check;
    const std::string what =
        "size " + std::to_string(found.Size) + ", time " + std::to_string(found.Time);

    const std::string sizeFirst = FormatEntryInfo(found, false),
                      dateFirst = FormatEntryInfo(found, true);
    check.Equal(sizeFirst, ModelSizeField(found.Size) + " " + ModelStamp(found.Time), what);
    check.Equal(dateFirst, ModelStamp(found.Time) + " " + ModelSizeField(found.Size), what);
    const std::string& info = timeFirst ? dateFirst : sizeFirst;
    const std::string& other = timeFirst ? sizeFirst : dateFirst;
    check.Equal(SwapInfoOrder(info, !timeFirst), other, "swapped " + what);
    check.Equal(SwapInfoOrder(SwapInfoOrder(info, !timeFirst), timeFirst), info,
                "swapped twice " + what);
    // Any 26 bytes: swapping there and back keeps all but the separator the swap puts in.
    if (info26.size() == 26) {
        std::string kept = info26;
        kept[6] = ' ';
        check.Equal(SwapInfoOrder(SwapInfoOrder(info26, true), false), kept,
                    "swap of \"" + Escaped(info26) + "\"");
    } else {
        check.Equal(SwapInfoOrder(info26, timeFirst), info26, "swap of a short text");
    }

    const std::string withSlash = AddBackslash(path);
    const std::string where = "AddBackslash(\"" + Escaped(path) + "\")";
    check.Equal(withSlash, ModelAddBackslash(path), where);
    if (!path.empty() && !EndsInLoneLead(path)) {
        check.That(!EndsInLoneLead(withSlash.substr(0, withSlash.size() - 1)) &&
                       withSlash.back() == '\\',
                   where + " does not end in a separator");
        check.Equal(AddBackslash(withSlash), withSlash, where + " twice");
    }
    return check.Result();
}
