/*
 * Turns a settings file's bytes into text the parser can read, and back again. The leading mark
 * alone decides the encoding: CP932 and UTF-8 bytes pass through unchanged both ways, while UTF-16
 * is converted to marked UTF-8 and returns through NextUtf8 and AppendUnit. The caller keeps the
 * encoding that decoding reports and passes it back when encoding.
 */
#include "settings/IniEncoding.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeMark = "\xFF\xFE";
constexpr std::string_view Utf16BeMark = "\xFE\xFF";
constexpr char32_t Replacement = 0xFFFD;

// The lead byte takes the top bits and each byte after it six more: 0x3042 becomes E3 81 82.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next character of UTF-8 text; an invalid sequence is one replacement character per byte.
char32_t NextUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(s[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // 0x80 to 0xC1 start nothing valid: continuation bytes, then two leads that could only spell
    // ASCII in two bytes.
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (extra < 0 || lead >= 0xF5 || i + extra >= s.size()) {
        ++i;
        return Replacement;
    }
    char32_t c = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        // Only the lead is given up, so the byte that broke the sequence is read again as a
        // possible start.
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return Replacement;
        }
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    // Each length has a smallest character: E0 80 80 would give 0, below 0x800, and is refused as
    // overlong.
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        ++i;
        return Replacement;
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

void AppendUnit(std::string& out, uint16_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& text) {
    // The loop below takes whole units, so a last odd byte is missing from the text.
    bool exact = bytes.size() % 2 == 0;
    const auto unit = [&](size_t at) -> char32_t {
        const auto b0 = static_cast<unsigned char>(bytes[at]);
        const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        // A high surrogate joins only a low one that lies wholly inside the bytes: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = Replacement;
            exact = false;
        }
        AppendUtf8(text, c);
    }
    return exact;
}

} // namespace

bool DecodeIniFile(const std::string& bytes, TIniEncoding& encoding, std::string& text) {
    const std::string_view view(bytes);
    if (view.starts_with(Utf8Mark)) {
        encoding = TIniEncoding::Utf8;
        text = bytes;
        return true;
    }
    const bool little = view.starts_with(Utf16LeMark), big = view.starts_with(Utf16BeMark);
    if (!little && !big) {
        encoding = TIniEncoding::Cp932;
        text = bytes;
        return true;
    }
    encoding = big ? TIniEncoding::Utf16Be : TIniEncoding::Utf16Le;
    // Assigning drops whatever the caller's string held; the conversion then appends after the
    // mark.
    text = Utf8Mark;
    return Utf16ToUtf8(view.substr(2), big, text);
}

std::string EncodeIniFile(const std::string& text, TIniEncoding encoding) {
    if (encoding == TIniEncoding::Cp932 || encoding == TIniEncoding::Utf8)
        return text;
    const bool big = encoding == TIniEncoding::Utf16Be;
    std::string_view view(text);
    // The UTF-16 mark already stands for this one; left in, it would be converted to a second
    // mark.
    if (view.starts_with(Utf8Mark))
        view.remove_prefix(Utf8Mark.size());
    std::string out(big ? Utf16BeMark : Utf16LeMark);
    for (size_t i = 0; i < view.size();) {
        const char32_t c = NextUtf8(view, i);
        if (c < 0x10000) {
            AppendUnit(out, static_cast<uint16_t>(c), big);
        } else {
            // 0x1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten,
            // 0x200, give DE00.
            AppendUnit(out, static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)), big);
            AppendUnit(out, static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), big);
        }
    }
    return out;
}
