#include "platform/Cp932.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

#include "platform/ByteClass.h"

namespace {

const char Cp932Dot[] = "\x81\x45"; // "・"
const char Utf8Dot[] = "\xE3\x83\xBB";

// One descriptor per direction and thread, opened on first use and kept for the thread's life.
class TConverter {
public:
    TConverter(const char* to, const char* from) : Cd(iconv_open(to, from)) {}
    ~TConverter() {
        if (Ok())
            iconv_close(Cd);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    bool Ok() const { return Cd != reinterpret_cast<iconv_t>(-1); }
    // Back to the initial state, so a failed call can't leave a shift state behind.
    void Reset() const {
        if (Ok())
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    }

    // Appends the conversion of [p, end) to out. Stops at a sequence it can't convert and returns
    // false with p pointing at it; returns true when all input is consumed.
    bool Pump(const char*& p, const char* end, std::string& out) const {
        if (!Ok())
            return p == end;
        while (p < end) {
            const size_t used = out.size();
            const size_t room = 4 * static_cast<size_t>(end - p) + 8;
            out.resize(used + room);
            char* in = const_cast<char*>(p);
            size_t inLeft = static_cast<size_t>(end - p);
            char* o = out.data() + used;
            size_t outLeft = room;
            size_t r = iconv(Cd, &in, &inLeft, &o, &outLeft);
            const int err = errno;
            out.resize(used + (room - outLeft));
            p = in;
            if (r != static_cast<size_t>(-1))
                return true;
            if (err != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t Cd;
};

const TConverter& FromCp932() {
    thread_local const TConverter converter("UTF-8", "CP932");
    return converter;
}

const TConverter& ToCp932() {
    thread_local const TConverter converter("CP932", "UTF-8");
    return converter;
}

// Length of the well-formed UTF-8 sequence at p; 0 when there is none. cut tells that the bytes up
// to end are a well-formed start of a sequence that end cuts off.
size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end, bool& cut) {
    cut = false;
    const unsigned char c = *p;
    if (c < 0x80)
        return 1;
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0; // overlong
        else if (c == 0xED)
            hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90; // overlong
        else if (c == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    for (size_t i = 1; i < len; ++i) {
        if (p + i >= end) {
            cut = true;
            return 0;
        }
        const unsigned char b = p[i];
        if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF))
            return 0;
    }
    return len;
}

// glibc turns U+00A5 and U+203E into '\' and '~': a yen sign would become a path separator. It
// drops the tag characters U+E0000..U+E007F without a trace: "a" and a tag would name "a".
size_t NarrowingLength(const char* p, const char* end) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const size_t left = static_cast<size_t>(end - p);
    if (u[0] == 0xC2 && left >= 2 && u[1] == 0xA5)
        return 2;
    if (u[0] == 0xE2 && left >= 3 && u[1] == 0x80 && u[2] == 0xBE)
        return 3;
    if (u[0] == 0xF3 && left >= 4 && u[1] == 0xA0 && (u[2] == 0x80 || u[2] == 0x81) &&
        (u[3] & 0xC0) == 0x80)
        return 4;
    return 0;
}

const char* FindNarrowing(const char* p, const char* end) {
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if ((c == 0xC2 || c == 0xE2 || c == 0xF3) && NarrowingLength(p, end))
            return p;
    }
    return end;
}

void Utf8SegmentToCp932(const TConverter& cd, const char*& p, const char* end, std::string& out) {
    while (!cd.Pump(p, end, out)) {
        bool cut;
        size_t len = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                        reinterpret_cast<const unsigned char*>(end), cut);
        // A well-formed character CP932 lacks goes whole; a broken byte goes alone.
        p += len ? len : 1;
        out += Cp932Dot;
    }
}

std::string Cp932ToUtf8Checked(std::string_view cp932, bool& invalid) {
    invalid = false;
    if (IsAscii(cp932))
        return std::string(cp932);
    const TConverter& cd = FromCp932();
    cd.Reset();
    std::string out;
    out.reserve(cp932.size() * 3 / 2 + 8);
    const char* p = cp932.data();
    const char* end = p + cp932.size();
    while (!cd.Pump(p, end, out)) {
        invalid = true;
        out += Utf8Dot;
        // An unassigned double-byte code is one character, not two.
        const bool pair = IsLeadByte(static_cast<unsigned char>(p[0])) && p + 1 < end &&
                          IsTrailByte(static_cast<unsigned char>(p[1]));
        p += pair ? 2 : 1;
    }
    return out;
}

} // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    bool invalid;
    return Cp932ToUtf8Checked(cp932, invalid);
}

std::string Utf8ToCp932(std::string_view utf8) {
    if (IsAscii(utf8))
        return std::string(utf8);
    const TConverter& cd = ToCp932();
    cd.Reset();
    std::string out;
    out.reserve(utf8.size() + 8);
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        const char* stop = FindNarrowing(p, end);
        Utf8SegmentToCp932(cd, p, stop, out);
        if (stop < end) {
            out += Cp932Dot;
            p = stop + NarrowingLength(stop, end);
        }
    }
    return out;
}

bool IsAscii(std::string_view s) {
    unsigned char any = 0;
    for (char c : s)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

bool IsValidUtf8(std::string_view s, bool allowCutTail) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    // Every memo read decides on its first 4 KiB with this, so the common forms go first: ASCII
    // eight bytes at a time, and the two- and three-byte forms whose second byte has no range of
    // its own (all of Japanese).
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            uint64_t word;
            while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0))
                p += 8;
            continue;
        }
        const bool three = c >= 0xE1 && c <= 0xEF && c != 0xED;
        if (three && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            p += 3;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            p += 2;
            continue;
        }
        bool cut;
        size_t len = Utf8SequenceLength(p, end, cut);
        if (len == 0)
            return cut && allowCutTail;
        p += len;
    }
    return true;
}

bool IsValidCp932(std::string_view s) {
    bool invalid;
    Cp932ToUtf8Checked(s, invalid);
    return !invalid;
}

size_t IncompleteUtf8Tail(std::string_view s) {
    for (size_t i = 1; i <= 3 && i <= s.size(); ++i) {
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
