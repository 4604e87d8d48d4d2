/*
 * Turns a mask into a list of parts once, then tests names by tracking every part the name so far
 * can have reached, so nothing is ever retried. Position i in that set means the first i parts are
 * satisfied; position Parts.size() at the end of the name means a match. Short masks run on the
 * bit tables MakeBits fills, longer ones ask Take part by part, and the two ways have to agree.
 * Both follow the parts that may take nothing before each character and once more at the end.
 */
#include "platform/FileMask.h"

#include <algorithm>

#include "platform/AsciiText.h"
#include "platform/ByteClass.h"

namespace {

// One character of the mask as typed: where it starts and how many bytes it has.
struct TTyped {
    size_t At = 0;
    size_t Length = 1;
};

// A double-byte character never equals ch, whatever its lead byte is.
bool Is(std::string_view mask, const TTyped& c, char ch) {
    return c.Length == 1 && mask[c.At] == ch;
}

// Where the name's last period starts, or npos. A lead byte takes the byte after it, so a period
// there is no period; a period is never a trail byte, so only a lead byte before it needs the
// characters counted from the start.
size_t LastDot(std::string_view name) {
    size_t last = name.rfind('.');
    if (last == std::string_view::npos || last == 0 ||
        !IsLeadByte(static_cast<unsigned char>(name[last - 1])))
        return last;
    last = std::string_view::npos;
    // The byte before the period may itself be a trail byte that only looks like a lead byte;
    // stepping over whole characters settles it.
    for (size_t i = 0; i < name.size(); i += CharLength(name, i))
        if (name[i] == '.')
            last = i;
    return last;
}

} // namespace

TFileMask::TFileMask(std::string_view mask) {
    std::vector<TTyped> typed;
    for (size_t i = 0; i < mask.size(); i += CharLength(mask, i))
        typed.push_back({i, CharLength(mask, i)});
    // Noted before the loop below drops the dot, because it still decides the kind of a final
    // star.
    const bool endedInDot = !typed.empty() && Is(mask, typed.back(), '.');
    // A mask of nothing but dots and blanks ends up without parts and then matches only an empty
    // name.
    while (!typed.empty() && (Is(mask, typed.back(), '.') || Is(mask, typed.back(), ' ')))
        typed.pop_back();
    if (typed.size() == 3 && Is(mask, typed[0], '*') && Is(mask, typed[1], '.') &&
        Is(mask, typed[2], '*'))
        typed.resize(1);
    for (size_t i = 0; i < typed.size(); ++i) {
        const TTyped& c = typed[i];
        const bool last = i + 1 == typed.size();
        // Neighbours are judged by the characters typed, not by the parts already made, so
        // rewriting one part can't change how another is read.
        const bool beforeDot = !last && Is(mask, typed[i + 1], '.');
        const bool beforeWild =
            !last && (Is(mask, typed[i + 1], '?') || Is(mask, typed[i + 1], '*'));
        TPart part;
        if (Is(mask, c, '*')) {
            part.Kind = beforeDot ? StarToLastDot : Star;
        } else if (Is(mask, c, '.') && beforeWild) {
            // Lets "a.*" take "a": at the end of the name this part is passed over, and the star
            // after it too.
            part.Kind = DotOrEnd;
        } else if (Is(mask, c, '?')) {
            part.Kind = OneOrNone;
        } else {
            part.Length = static_cast<uint8_t>(c.Length);
            std::copy_n(mask.data() + c.At, c.Length, part.Bytes);
        }
        Parts.push_back(part);
    }
    // "*." has become a lone star here; without this it would take "a.b" as "*" does.
    if (endedInDot && !Parts.empty() && Parts.back().Kind == Star)
        Parts.back().Kind = StarToLastDot;
    MakeBits();
}

void TFileMask::MakeBits() {
    // One position beyond the parts marks the whole mask as matched: 63 parts use bits 0 to 62 and
    // leave bit 63 for it. With 64 parts it would fall out of the word.
    Narrow = Parts.size() < 64;
    if (!Narrow)
        return;
    for (size_t i = 0; i < Parts.size(); ++i) {
        const TPart& part = Parts[i];
        const uint64_t bit = uint64_t(1) << i;
        switch (part.Kind) {
        case Star:
            Stars |= bit;
            SkipAlways |= bit;
            break;
        case StarToLastDot:
            StarsToLastDot |= bit;
            SkipAlways |= bit;
            break;
        case DotOrEnd:
            SkipAtEnd |= bit;
            MovesOn[static_cast<unsigned char>('.')] |= bit;
            break;
        case OneOrNone:
            OneOrNones |= bit;
            SkipAtDot |= bit;
            SkipAtEnd |= bit;
            for (int c = 0; c < 256; ++c)
                if (c != '.')
                    MovesOn[static_cast<size_t>(c)] |= bit;
            break;
        case Literal:
            // MovesOn is indexed by a single byte, so a literal of two is left to MovesOnDouble.
            if (part.Length == 2) {
                HasDoubleLiteral = true;
                break;
            }
            // A literal 'a' sets its bit under both 'a' and 'A', so matching needs no case
            // folding.
            for (int c = 0; c < 256; ++c)
                if (AsciiUpper(static_cast<char>(c)) == AsciiUpper(part.Bytes[0]))
                    MovesOn[static_cast<size_t>(c)] |= bit;
            break;
        }
    }
}

// The counterpart of MovesOn for a double-byte character: a one-or-none takes the pair as one
// character, and a literal needs both bytes equal, without case folding. Only for narrow masks, or
// the shift would leave the word.
uint64_t TFileMask::MovesOnDouble(char lead, char trail) const {
    uint64_t moves = OneOrNones;
    if (HasDoubleLiteral)
        for (size_t i = 0; i < Parts.size(); ++i)
            if (Parts[i].Length == 2 && Parts[i].Bytes[0] == lead && Parts[i].Bytes[1] == trail)
                moves |= uint64_t(1) << i;
    return moves;
}

namespace {

// The parts reached from those set by taking nothing: each skippable part passes its bit on.
uint64_t Closure(uint64_t reached, uint64_t skippable) {
    for (;;) {
        const uint64_t more = (reached & skippable) << 1;
        if ((more & ~reached) == 0)
            return reached;
        reached |= more;
    }
}

} // namespace

bool TFileMask::MatchesNarrow(std::string_view name) const {
    // Asked only at a period that a star-to-last-dot has reached.
    constexpr size_t Unknown = std::string_view::npos - 1;
    size_t lastDot = Unknown;
    auto skippable = [&](size_t at) {
        if (at == name.size())
            return SkipAlways | SkipAtEnd;
        return name[at] == '.' ? SkipAlways | SkipAtDot : SkipAlways;
    };
    // Needed before the first character as well: a leading star may take nothing, and an empty
    // name never enters the loop.
    uint64_t reached = Closure(1, skippable(0));
    for (size_t at = 0; at < name.size();) {
        const size_t length = CharLength(name, at);
        uint64_t moves = length == 1 ? MovesOn[static_cast<unsigned char>(name[at])]
                                     : MovesOnDouble(name[at], name[at + 1]);
        uint64_t stays = Stars | StarsToLastDot;
        if ((reached & StarsToLastDot) != 0 && length == 1 && name[at] == '.') {
            if (lastDot == Unknown)
                lastDot = LastDot(name);
            // At the last period the star takes it and is done, so its bit moves on instead of
            // staying.
            if (at == lastDot) {
                moves |= StarsToLastDot;
                stays &= ~StarsToLastDot;
            }
        }
        // Both halves read the old set, so one character moves a position by one part at most.
        // With "*.?" and "a.txt", the last period leaves bits 1 and 2, 't' leaves bit 3, and 'x'
        // leaves nothing, since no part follows bit 3 to take it.
        reached = (reached & stays) | ((reached & moves) << 1);
        if (reached == 0)
            return false;
        at += length;
        reached = Closure(reached, skippable(at));
    }
    return (reached >> Parts.size()) & 1;
}

// Answers for one part and one character what the bit tables hold for narrow masks; a change to
// either has to be made in both. The character at at must exist; taking nothing is FollowEmpty's
// business.
TFileMask::TStep TFileMask::Take(const TPart& part, std::string_view name, size_t at, size_t length,
                                 bool lastDot) {
    const bool dot = length == 1 && name[at] == '.';
    switch (part.Kind) {
    case Star:
        return Stays;
    case StarToLastDot:
        return lastDot ? Moves : Stays;
    case DotOrEnd:
        return dot ? Moves : Stops;
    case OneOrNone:
        return dot ? Stops : Moves;
    case Literal:
        break;
    }
    if (part.Length != length)
        return Stops;
    if (length == 1)
        return AsciiUpper(part.Bytes[0]) == AsciiUpper(name[at]) ? Moves : Stops;
    return part.Bytes[0] == name[at] && part.Bytes[1] == name[at + 1] ? Moves : Stops;
}

// Adds the parts reached from those set without taking a character.
void TFileMask::FollowEmpty(std::vector<unsigned char>& reached, bool atDot, bool atEnd) const {
    // One pass in rising order is enough: a position set at i + 1 is looked at next. The set has
    // one entry more than there are parts, so the last write fits.
    for (size_t i = 0; i < Parts.size(); ++i) {
        if (!reached[i])
            continue;
        const TKind kind = Parts[i].Kind;
        if (kind == Star || kind == StarToLastDot || (kind == DotOrEnd && atEnd) ||
            (kind == OneOrNone && (atDot || atEnd)))
            reached[i + 1] = 1;
    }
}

bool TFileMask::Matches(std::string_view name) const {
    return Narrow ? MatchesNarrow(name) : MatchesWide(name);
}

// The parts the name so far can have reached, carried one character at a time. The two sets are
// the thread's own, so the search's workers match at once and no name allocates.
bool TFileMask::MatchesWide(std::string_view name) const {
    thread_local std::vector<unsigned char> reached, next;
    const size_t count = Parts.size();
    // Clears what the thread's previous match left, perhaps for a mask of another length.
    reached.assign(count + 1, 0);
    next.assign(count + 1, 0);
    reached[0] = 1;
    const size_t lastDot = LastDot(name);
    for (size_t at = 0;;) {
        const bool atEnd = at == name.size();
        FollowEmpty(reached, !atEnd && name[at] == '.', atEnd);
        if (atEnd)
            return reached[count] != 0;
        const size_t length = CharLength(name, at);
        // After the swap below, this holds the set from the character before.
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t i = 0; i < count; ++i) {
            if (!reached[i])
                continue;
            const TStep step = Take(Parts[i], name, at, length, at == lastDot);
            if (step != Stops) {
                next[step == Stays ? i : i + 1] = 1;
                any = true;
            }
        }
        if (!any)
            return false;
        reached.swap(next);
        at += length;
    }
}
