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

bool Is(std::string_view mask, const TTyped& c, char ch) {
    return c.Length == 1 && mask[c.At] == ch;
}

// Where the name's last period starts, or npos. A lead byte takes the byte after it, so a period
// there is no period.
size_t LastDot(std::string_view name) {
    size_t last = std::string_view::npos;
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
    const bool endedInDot = !typed.empty() && Is(mask, typed.back(), '.');
    while (!typed.empty() && (Is(mask, typed.back(), '.') || Is(mask, typed.back(), ' ')))
        typed.pop_back();
    if (typed.size() == 3 && Is(mask, typed[0], '*') && Is(mask, typed[1], '.') &&
        Is(mask, typed[2], '*'))
        typed.resize(1);
    for (size_t i = 0; i < typed.size(); ++i) {
        const TTyped& c = typed[i];
        const bool last = i + 1 == typed.size();
        const bool beforeDot = !last && Is(mask, typed[i + 1], '.');
        const bool beforeWild =
            !last && (Is(mask, typed[i + 1], '?') || Is(mask, typed[i + 1], '*'));
        TPart part;
        if (Is(mask, c, '*')) {
            part.Kind = beforeDot ? StarToLastDot : Star;
        } else if (Is(mask, c, '.') && beforeWild) {
            part.Kind = DotOrEnd;
        } else if (Is(mask, c, '?')) {
            part.Kind = OneOrNone;
        } else {
            part.Length = static_cast<uint8_t>(c.Length);
            std::copy_n(mask.data() + c.At, c.Length, part.Bytes);
        }
        Parts.push_back(part);
    }
    if (endedInDot && !Parts.empty() && Parts.back().Kind == Star)
        Parts.back().Kind = StarToLastDot;
}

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
    for (size_t i = 0; i < Parts.size(); ++i) {
        if (!reached[i])
            continue;
        const TKind kind = Parts[i].Kind;
        if (kind == Star || kind == StarToLastDot || (kind == DotOrEnd && atEnd) ||
            (kind == OneOrNone && (atDot || atEnd)))
            reached[i + 1] = 1;
    }
}

// The parts the name so far can have reached, carried one character at a time. The two sets are
// the thread's own, so the search's workers match at once and no name allocates.
bool TFileMask::Matches(std::string_view name) const {
    thread_local std::vector<unsigned char> reached, next;
    const size_t count = Parts.size();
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
