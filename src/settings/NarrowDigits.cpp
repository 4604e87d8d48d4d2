/*
 * Walks CP932 text character by character, so a trail byte is never taken for a character.
 */
#include "settings/NarrowDigits.h"

#include "platform/ByteClass.h"

std::string NarrowDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharLength(text, i);
        const std::string_view c = text.substr(i, length);
        i += length;
        // Digit example: 82 53 gives 0x53 - 0x4F = 4, so '4'.
        if (c.size() == 2 && c[0] == '\x82' && c[1] >= '\x4F' && c[1] <= '\x58')
            out += static_cast<char>('0' + (c[1] - '\x4F'));
        else if (c == "\x81\x7C")
            out += '-';
        else
            out += c;
    }
    return out;
}
