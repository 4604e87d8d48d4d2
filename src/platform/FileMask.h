#pragma once
#include <array>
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

    // Allocates nothing: a mask of up to 63 parts is matched in one word of bits, a longer one in
    // sets the thread keeps.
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
    bool MatchesWide(std::string_view name) const;

    // One bit per part, for masks of up to 63 parts.
    void MakeBits();
    uint64_t MovesOnDouble(char lead, char trail) const;
    bool MatchesNarrow(std::string_view name) const;

    std::vector<TPart> Parts;
    bool Narrow = false;
    uint64_t Stars = 0, StarsToLastDot = 0; // the parts that take any character and stay
    uint64_t SkipAlways = 0, SkipAtDot = 0, SkipAtEnd = 0; // those that may take nothing
    uint64_t OneOrNones = 0;
    bool HasDoubleLiteral = false;
    std::array<uint64_t, 256> MovesOn{}; // the parts a single-byte character takes them past
};
