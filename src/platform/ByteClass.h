#pragma once
#include <cstddef>
#include <string_view>

// Shift-JIS byte classes. They overlap (0x40..0x7E are printable and trail bytes); which test
// applies depends on whether a lead byte is pending.

inline bool IsPrintableByte(unsigned char c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
}
inline bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
inline bool IsTrailByte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// The bytes of the character at s[i]: a lead byte takes the byte after it, whatever that is.
inline size_t CharLength(std::string_view s, size_t i) {
    return IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}
