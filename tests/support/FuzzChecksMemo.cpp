/*
 * Tests the memo code against a second, simpler implementation of the same rules. Fuzz input
 * supplies a limit, a tag switch and a text; the model chooses between UTF-8 and CP932, converts
 * if needed, drops tags and feeds the remaining bytes to a small state machine that builds the
 * expected memo. The in-memory result is checked for shape and against the model, then serves as
 * the reference for both file readers. A last pass drives the builder and the state machine side
 * by side.
 */
#include <algorithm>
#include <climits>

#include "memo/MemoReader.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "support/FuzzCheckTools.h"
#include "support/FuzzChecks.h"

namespace {

// Marks that no lead byte is waiting; a space can't be a lead byte, so the value is free for this.
constexpr unsigned char NoLead = 0x20;

// The memo rules byte by byte, as plainly as they can be written.
struct TMemoModel {
    std::string Memo;
    int Limit = 0;
    unsigned char Pending = NoLead;
    // Starts as a space so that leading blanks are dropped by the same test as repeated ones.
    unsigned char Last = ' ';

    size_t Room() const {
        // The sign is tested first, since a negative limit would turn into a huge unsigned one.
        return Limit > 0 && Memo.size() < static_cast<size_t>(Limit) ? Limit - Memo.size() : 0;
    }
    void Append(char c) {
        if (Room() >= 1)
            Memo += c;
    }
    void Put(unsigned char c) {
        // The double-byte space becomes a plain one and goes on below, so it is merged with its
        // neighbours too.
        if (Pending != NoLead && Pending == 0x81 && c == 0x40) {
            Pending = NoLead;
            c = ' ';
        } else if (Pending != NoLead && !IsTrailByte(c)) {
            // A lead byte without its trail becomes a period, and c is then handled as a character
            // of its own.
            Append('.');
            Pending = NoLead;
        }
        if (Pending != NoLead) {
            if (Room() >= 2) {
                Memo += static_cast<char>(Pending);
                Memo += static_cast<char>(c);
            } else {
                // With one byte left the pair can't be split: at limit 4, "abc" and a double-byte
                // character give "abc ".
                Append(' ');
            }
            // Any value but a space will do here; it lets the next space through.
            Last = '.';
            Pending = NoLead;
            return;
        }
        if (IsLeadByte(c)) {
            Pending = c;
            return;
        }
        if (c >= 0x08 && c <= 0x0D)
            c = ' ';
        else if (!IsPrintableByte(c))
            c = '.';
        if (c == ' ' && Last == ' ')
            return;
        Append(static_cast<char>(c));
        Last = c;
    }
};

// Line ends, Ctrl-Z and the tag filter over CP932 text.
std::string ModelCp932Memo(std::string_view text, int limit, bool skipTags) {
    TMemoModel model;
    model.Limit = limit;
    if (limit <= 0)
        return std::string();
    bool inTag = false, afterCr = false;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0x1A)
            break;
        const bool lfOfCrLf = afterCr && b == '\n';
        afterCr = b == '\r';
        if (lfOfCrLf)
            continue;
        const unsigned char c = b == '\r' ? ' ' : b;
        if (skipTags) {
            if (inTag) {
                // An unclosed tag swallows the rest of the text. Testing single bytes is enough,
                // as neither '<' nor '>' can be a trail byte.
                inTag = c != '>';
                continue;
            }
            if (c == '<') {
                inTag = true;
                continue;
            }
        }
        model.Put(c);
        if (model.Room() == 0)
            break;
    }
    // A lead byte still pending at the end of the text is left out.
    return model.Memo;
}

// A file is read as UTF-8 when it starts with a byte-order mark, or when its first 4 KiB up to a
// Ctrl-Z are not ASCII but well-formed UTF-8 (a character cut by the 4 KiB counts as whole).
std::string ModelMemo(std::string_view data, int limit, bool skipTags) {
    constexpr size_t Window = 4096;
    std::string_view text = data;
    bool utf8 = false;
    if (data.starts_with("\xEF\xBB\xBF")) {
        utf8 = true;
        text.remove_prefix(3);
    } else {
        std::string_view window = data.substr(0, Window);
        std::string_view start = window.substr(0, window.find('\x1A'));
        // Only a full window without a Ctrl-Z can have cut a character, for example one whose
        // first byte is at offset 4095.
        const bool cut = data.size() >= Window && start.size() == window.size();
        utf8 = !IsAscii(start) && IsValidUtf8(start, cut);
    }
    if (!utf8)
        return ModelCp932Memo(data, limit, skipTags);
    // A character left incomplete at the end of the text is removed before conversion, so it adds
    // nothing to the memo.
    const std::string converted =
        Utf8ToCp932(text.substr(0, text.size() - IncompleteUtf8Tail(text)));
    return ModelCp932Memo(converted, limit, skipTags);
}

// A memo holds printable bytes and whole double-byte characters; a space never starts it or
// follows another space, except the one that stands in for a last character that did not fit.
void CheckMemoShape(TPropertyCheck& check, const std::string& memo, int limit,
                    const std::string& what) {
    // Without the clamp a negative limit would convert to a huge size and let any memo pass.
    check.That(memo.size() <= static_cast<size_t>(std::max(limit, 0)),
               what + " is longer than its limit " + std::to_string(limit));
    bool lastWasSpace = true;
    for (size_t i = 0; i < memo.size(); ++i) {
        const auto c = static_cast<unsigned char>(memo[i]);
        if (IsLeadByte(c)) {
            check.That(i + 1 < memo.size() && IsTrailByte(static_cast<unsigned char>(memo[i + 1])),
                       what + " has half a double-byte character at " + std::to_string(i));
            // Steps over the trail byte, which must not be judged as a character by itself.
            ++i;
            lastWasSpace = false;
            continue;
        }
        check.That(IsPrintableByte(c), what + " has an unprintable byte at " + std::to_string(i));
        if (c == ' ' && lastWasSpace)
            check.That(i + 1 == memo.size() && memo.size() == static_cast<size_t>(limit),
                       what + " has a space that should have been dropped at " + std::to_string(i));
        lastWasSpace = c == ' ';
    }
}

int LimitOf(unsigned char b) {
    static const int Large[] = {255, 1023, 4096, 100000, INT_MAX};
    // Bytes 0 to 200 give limits -4 to 196, so zero and negative ones are covered; above that, 203
    // % 5 = 3 picks 100000.
    return b <= 200 ? b - 4 : Large[b % 5];
}

} // namespace

std::string CheckMemo(std::string_view data) {
    TFuzzInput in(data);
    const int limit = LimitOf(in.Byte());
    const bool skipTags = in.Byte() & 1;
    const std::string text(in.Rest(1 << 16));
    TPropertyCheck check;
    const std::string what = "memo (limit " + std::to_string(limit) + (skipTags ? ", tags" : "") +
                             ") of \"" + Escaped(text.substr(0, 200)) + "\"";

    const std::string memo = MemoOfText(text, limit, skipTags);
    CheckMemoShape(check, memo, limit, what);
    check.Equal(memo, ModelMemo(text, limit, skipTags), what);
    if (skipTags)
        for (size_t i : Cp932CharStarts(memo))
            check.That(memo[i] != '<', what + " kept a tag");

    // The window's written form changes no byte of the memo, and comes back to it in CP932.
    std::string written;
    check.Equal(MemoOfText(text, limit, skipTags, &written), memo, "with its written form " + what);
    // The written form may be empty even when the memo is not; there is nothing to convert back
    // then.
    if (!written.empty())
        check.Equal(Utf8ToCp932(written), memo, "the written form of " + what);

    const std::string native = DosToNative(TDosPath("C:\\memo.txt")).Str();
    if (!WriteNativeFile(native, text))
        return "can't write " + native;
    check.Equal(ReadMemo(TNativePath(native), limit, skipTags), memo, "file " + what);
    const TNativePath folder(native.substr(0, native.rfind('/')));
    check.Equal(ReadMemoAt(TFolder(folder), native.substr(native.rfind('/') + 1), limit, skipTags),
                memo, "file in its folder " + what);

    // Fed byte by byte as the reader feeds them: the answer says whether there is room left.
    MemoBuilder builder;
    // This pass feeds raw bytes, with no tag filter, Ctrl-Z or encoding choice, so it is compared
    // with the bare state machine and not with ModelMemo.
    builder.Limit = limit;
    TMemoModel model;
    model.Limit = limit;
    for (size_t i = 0; i < text.size() && limit > 0; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool room = PutMemoChar(builder, c);
        model.Put(c);
        check.That(room == (builder.Memo.size() < static_cast<size_t>(limit)),
                   "PutMemoChar answered wrongly at byte " + std::to_string(i));
        check.That(builder.PendingLead == NoLead || IsLeadByte(builder.PendingLead),
                   "PutMemoChar holds a byte that is no lead byte");
        // Feeding stops at the first refusal, so neither side sees a byte after the memo is full.
        if (!room)
            break;
    }
    check.Equal(builder.Memo, model.Memo,
                "PutMemoChar over \"" + Escaped(text.substr(0, 200)) + "\"");
    return check.Result();
}
