#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A file mask as the directory search applies it, in two steps. The mask is first rewritten:
// trailing dots and blanks go; "*.*" alone is "*"; a '*' right before a '.' becomes a
// star-to-last-dot; a '.' right before a '?' or a '*' becomes a dot-or-end; every '?' becomes a
// one-or-none; and a mask that ended in a dot and now ends in '*' gets a star-to-last-dot there.
// Then names are matched, character by character (a double-byte character is one):
// - '*': any run of characters;
// - star-to-last-dot: any run, except that a run which takes the name's last period ends with it;
// - dot-or-end: a period, or nothing at the end of the name;
// - one-or-none: one character other than a period, or nothing at a period or the end;
// - anything else: itself, ASCII letters in either case.
// So "*.*" and "*.*.*" take every name, "*." the names without a period, "*.?" takes "ab" and
// "a.b" but not "a.txt", "a?.txt" takes "a.txt", and "a?b" takes "abb" but not "a.b".
class TFileMask {
public:
    explicit TFileMask(std::string_view mask);

    // Allocates nothing once a thread has matched a mask this long.
    bool Matches(std::string_view name) const;
    // True when every name matches, so no name need be looked at.
    bool MatchesEverything() const { return Parts.size() == 1 && Parts[0].Kind == Star; }

private:
    enum TKind : uint8_t { Literal, Star, StarToLastDot, DotOrEnd, OneOrNone };
    struct TPart {
        TKind Kind = Literal;
        uint8_t Length = 0; // of a literal: 1, or 2 for a double-byte character
        char Bytes[2] = {0, 0};
    };
    enum TStep : uint8_t { Stops, Stays, Moves };
    static TStep Take(const TPart& part, std::string_view name, size_t at, size_t length,
                      bool lastDot);
    void FollowEmpty(std::vector<unsigned char>& reached, bool atDot, bool atEnd) const;

    std::vector<TPart> Parts;
};
