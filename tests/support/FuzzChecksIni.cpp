#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/ByteClass.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "settings/IniFile.h"
#include "support/FuzzCheckTools.h"
#include "support/FuzzChecks.h"

namespace {

const std::string IniDos = "C:\\fuzz.INI";
// Passed as the default when reading, so that an absent key can be told from an empty value.
const std::string Missing = "\x01missing";

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Takes off one pair of quotes at most; a single quote character on its own stays, since it can't
// be both ends.
std::string_view Unquoted(std::string_view s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

// Names match with ASCII letters folded, except the byte after a lead byte.
bool SameIniName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            // A trail byte may have the value of an ASCII letter. Folding it would make two
            // different double-byte characters equal, so the pair is compared as it is.
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// The integer rule written out on its own: blanks, then a sign and decimal digits in range, or
// "$" and one to eight hexadecimal digits taken as 32 bits.
bool ModelStrToInt(std::string_view t, int& out) {
    size_t i = t.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return false;
    std::string_view digits = t.substr(i);
    if (digits.front() == '$') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.size() > 8)
            return false;
        uint64_t v = 0;
        for (char c : digits) {
            const std::string_view hex = "0123456789abcdef";
            const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
            const size_t d = hex.find(lower);
            if (d == std::string_view::npos)
                return false;
            v = v * 16 + d;
        }
        out = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    const bool negative = digits.front() == '-';
    if (negative || digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty())
        return false;
    int64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        v = std::min<int64_t>(v * 10 + (c - '0'), int64_t{1} << 40); // past the range either way
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

int ModelIniInt(std::string_view value, int def) {
    std::string t(value);
    // "0x1F" becomes "$1F" and gives 31. A bare "0x" is too short to be rewritten and ends as def,
    // and so does "-0x1", where the sign comes first.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        t = "$" + t.substr(2);
    int v = 0;
    return ModelStrToInt(t, v) ? v : def;
}

bool HasBreakOrNul(std::string_view s) {
    // The explicit length 3 keeps the NUL in the set; built from the plain literal, the view would
    // end before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// What reads back as written: no line breaks, no ']' in a section, no '=' in a key, and no key
// that would read as a section or a comment.
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
    if (HasBreakOrNul(section) || HasBreakOrNul(key) || HasBreakOrNul(value))
        return false;
    if (section.find(']') != section.npos || key.find('=') != key.npos)
        return false;
    // An empty key is allowed, and it has no front() to look at, so that test comes first.
    return key.empty() || (key.front() != '[' && key.front() != ';');
}

const std::string_view Bom = "\xEF\xBB\xBF";

// Lines with their line breaks: CR LF, LF or CR alone.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // The breaks stay in the views, so the pieces joined give the text again. "a\r\nb\n\rc"
        // splits into "a\r\n", "b\n", "\r" and "c".
        size_t end = text.find_first_of("\r\n");
        size_t n = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && text.substr(end, 2) == "\r\n")
            ++n;
        lines.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return lines;
}

std::string_view WithoutBreak(std::string_view line) {
    // LF goes before CR, so one call removes CR LF, LF or CR, but never two breaks.
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

std::string_view WithoutBom(std::string_view text) {
    return text.starts_with(Bom) ? text.substr(Bom.size()) : text;
}

// Section and key names the text holds, for comparing every value before and after a write.
void NamesIn(std::string_view text, std::vector<std::string>& sections,
             std::vector<std::string>& keys) {
    auto add = [](std::vector<std::string>& names, std::string_view name) {
        // The limit of eight names a list bounds the work, since sections and keys are read in
        // every combination: with the pair under test added, at most 9 times 9 reads.
        if (names.size() < 8 && std::find(names.begin(), names.end(), name) == names.end())
            names.emplace_back(name);
    };
    for (std::string_view line : Lines(WithoutBom(text))) {
        line = WithoutBreak(line);
        std::string_view t = Trim(line);
        // The last bracket closes the name, so "[a]b]" names the section "a]b". A line such as
        // "[a=b" has none and is taken as the key "[a".
        size_t close = t.rfind(']');
        if (!t.empty() && t.front() == '[' && close != std::string_view::npos)
            add(sections, Trim(t.substr(1, close - 1)));
        else if (size_t eq = line.find('='); eq != std::string_view::npos)
            add(keys, Trim(line.substr(0, eq)));
    }
}

using TValues = std::map<std::pair<std::string, std::string>, std::string>;

TValues ReadAll(const std::vector<std::string>& sections, const std::vector<std::string>& keys) {
    // A new object for each pass, so the reads after a write don't go through one made before it.
    TIniFile ini{TDosPath(IniDos)};
    TValues values;
    for (const std::string& s : sections)
        for (const std::string& k : keys)
            values[{s, k}] = ini.ReadIniText(s, k, Missing);
    return values;
}

// The old last line may gain a line break so that a line can follow it.
bool SameLine(std::string_view oldLine, std::string_view newLine, bool oldIsLast) {
    if (oldLine == newLine)
        return true;
    // A line that already ends in a break may not change at all, and neither may one in the middle
    // of the file.
    if (!oldIsLast || WithoutBreak(oldLine).size() != oldLine.size())
        return false;
    return newLine.size() == oldLine.size() + 2 && newLine.starts_with(oldLine) &&
           newLine.ends_with("\r\n");
}

// Every line but the key's stays, and a byte-order mark before them; the key's line keeps its
// name, its '=' and its line break.
void CheckLinesKept(TPropertyCheck& check, std::string_view before, std::string_view after,
                    std::string_view section, std::string_view key, std::string_view value) {
    check.That(before.starts_with(Bom) == after.starts_with(Bom), "the byte-order mark changed");
    const std::vector<std::string_view> o = Lines(WithoutBom(before)), n = Lines(WithoutBom(after));
    // The common lines at the start and at the end are stripped, and what remains in the middle is
    // the change. Writing B=5 into A=1, B=2, C=3 gives p = 1 and s = 1, which leaves one old and
    // one new line.
    size_t p = 0;
    while (p < o.size() && p < n.size() && SameLine(o[p], n[p], p + 1 == o.size()))
        ++p;
    size_t s = 0;
    // Bounding by what the prefix left keeps a line from being counted at both ends, which would
    // make the middle sizes wrap below zero.
    while (s < o.size() - p && s < n.size() - p && o[o.size() - 1 - s] == n[n.size() - 1 - s])
        ++s;
    const size_t oldMid = o.size() - p - s, newMid = n.size() - p - s;
    const std::string where = " writing [" + Escaped(section) + "] " + Escaped(key);
    if (oldMid == 0 && newMid == 0)
        return; // the key already read as the value
    if (oldMid == 1 && newMid == 1) {
        const std::string_view was = o[p], now = n[p];
        // The replaced line must belong to the key, or the write hit a neighbour. Names are
        // compared folded, because the file may spell the key in another case.
        const size_t eq = was.find('=');
        check.That(eq != std::string_view::npos && SameIniName(Trim(was.substr(0, eq)), key),
                   "a line other than the key's changed" + where);
        if (eq == std::string_view::npos)
            return;
        const std::string_view breakOf = was.substr(WithoutBreak(was).size());
        // The text up to the '=' keeps its spelling and blanks, while what followed the '=' gives
        // way to the value.
        check.Equal(now,
                    std::string(was.substr(0, eq + 1)) + std::string(value) + std::string(breakOf),
                    "the key's line" + where);
    } else if (oldMid == 0 && newMid == 1) {
        // A line added to a known section ends in CR LF, whatever breaks the rest of the file
        // uses.
        check.Equal(n[p], std::string(key) + "=" + std::string(value) + "\r\n",
                    "new key line" + where);
    } else if (oldMid == 0 && newMid == 2) {
        // With no such section yet, its header and the key's line must arrive together, in this
        // order.
        check.Equal(n[p], "[" + std::string(section) + "]\r\n", "new section line" + where);
        check.Equal(n[p + 1], std::string(key) + "=" + std::string(value) + "\r\n",
                    "new key line" + where);
    } else {
        check.That(false,
                   std::to_string(oldMid) + " old lines became " + std::to_string(newMid) + where);
    }
}

// The byte-order mark a settings file starts with, if any: such a file keeps its own encoding.
std::string_view MarkOf(std::string_view text) {
    for (std::string_view mark : {Bom, std::string_view("\xFF\xFE"), std::string_view("\xFE\xFF")})
        if (text.starts_with(mark))
            return mark;
    return {};
}

// A file in UTF-8 or UTF-16 is not the CP932 bytes of the line model: what holds for it is that a
// write keeps its mark (and whole UTF-16 units), a value CP932 can hold reads back as written,
// other keys keep their values, and a refused write changes nothing.
std::string CheckMarkedIniFile(const std::string& native, const std::string& text,
                               std::string_view mark, const std::string& s, const std::string& k,
                               const std::string& section, const std::string& key,
                               const std::string& value, const TValues& before,
                               const std::vector<std::string>& sections,
                               const std::vector<std::string>& keys) {
    TPropertyCheck check;
    bool refused = false;
    try {
        TIniFile(TDosPath(IniDos)).WriteIniText(section, key, value);
    } catch (const EIniWriteError&) {
        refused = true;
    }
    std::string after;
    check.That(ReadWholeFile(TNativePath(native), after), "the file can't be read after the write");
    const bool utf16 = mark != Bom;
    // Only UTF-16 that would not come back as it was refuses a value the format can hold.
    check.That(!refused || !Writable(s, k, value) || utf16,
               "refused writing [" + Escaped(s) + "] " + Escaped(k) + "=" + Escaped(value));
    if (refused || after == text) {
        check.Equal(after, text, "a refused write changed the file");
        return check.Result();
    }
    check.That(after.starts_with(mark), "the write lost the file's byte-order mark");
    check.That(!utf16 || after.size() % 2 == 0, "the write left half a UTF-16 unit");
    // Names go into the file as Unicode: two that are one there (bytes that are no CP932 become
    // "・") are one key; letters match in either case, other characters exactly.
    const auto same = [](const std::string& a, const std::string& b) {
        const std::string x = Cp932ToUtf8(a), y = Cp932ToUtf8(b);
        return x.size() == y.size() &&
               std::equal(x.begin(), x.end(), y.begin(), [](char c, char d) {
                   const auto up = [](char e) { return e >= 'a' && e <= 'z' ? char(e - 32) : e; };
                   return up(c) == up(d);
               });
    };
    const TValues now = ReadAll(sections, keys);
    for (const auto& [name, old] : before) {
        const std::string& got = now.at(name);
        if (same(name.first, s) && same(name.second, k)) {
            // CP932 has characters of two codes: the value comes back in the one Unicode gives.
            const std::string expect = Utf8ToCp932(Cp932ToUtf8(value));
            if (IsValidCp932(value))
                check.That(got == expect || got == Unquoted(Trim(expect)),
                           "[" + Escaped(s) + "] " + Escaped(k) + " reads \"" + Escaped(got) +
                               "\" after writing \"" + Escaped(value) + "\"");
        } else {
            check.Equal(got, old,
                        "[" + Escaped(name.first) + "] " + Escaped(name.second) +
                            " changed by writing [" + Escaped(s) + "] " + Escaped(k));
        }
    }
    return check.Result();
}

} // namespace

std::string CheckIniFile(std::string_view data) {
    TFuzzInput in(data);
    const std::string section(in.Field(40)), key(in.Field(40)), value(in.Field(255));
    const std::string text(in.Rest(8192));
    TPropertyCheck check;
    const std::string native = DosToNative(TDosPath(IniDos)).Str();
    if (!WriteNativeFile(native, text))
        return "can't write " + native;

    std::vector<std::string> sections, keys;
    NamesIn(text, sections, keys);
    const std::string s(Trim(section)), k(Trim(key));
    sections.push_back(s);
    keys.push_back(k);
    const TValues before = ReadAll(sections, keys);
    if (const std::string_view mark = MarkOf(text); !mark.empty())
        return CheckMarkedIniFile(native, text, mark, s, k, section, key, value, before, sections,
                                  keys);
    // Whatever a value holds, it can be written back: the window writes every value it read.
    for (const auto& [name, old] : before) {
        if (old == Missing || !Writable(name.first, name.second, ""))
            continue;
        try {
            TIniFile(TDosPath(IniDos)).WriteIniText(name.first, name.second, old);
        } catch (const EIniWriteError&) {
            check.That(false, "[" + Escaped(name.first) + "] " + Escaped(name.second) + "=" +
                                  Escaped(old) + " was read but can't be written back");
        }
        std::string now;
        ReadWholeFile(TNativePath(native), now);
        if (old.size() < 1023) // else it was cut, and the whole value is replaced by the cut one
            check.Equal(now, text,
                        "writing back what [" + Escaped(name.first) + "] " + Escaped(name.second) +
                            " read changed the file");
    }

    bool refused = false;
    try {
        TIniFile(TDosPath(IniDos)).WriteIniText(section, key, value);
    } catch (const EIniWriteError&) {
        refused = true;
    }
    std::string after;
    check.That(ReadWholeFile(TNativePath(native), after), "the file can't be read after the write");
    check.That(refused == !Writable(s, k, value), std::string(refused ? "refused" : "accepted") +
                                                      " writing [" + Escaped(s) + "] " +
                                                      Escaped(k) + "=" + Escaped(value));
    if (refused) {
        check.Equal(after, text, "a refused write changed the file");
        return check.Result();
    }
    CheckLinesKept(check, text, after, s, k, value);

    const TValues now = ReadAll(sections, keys);
    for (const auto& [name, old] : before) {
        const std::string& got = now.at(name);
        if (SameIniName(name.first, s) && SameIniName(name.second, k)) {
            check.That(got == value || got == Unquoted(Trim(value)),
                       "[" + Escaped(s) + "] " + Escaped(k) + " reads \"" + Escaped(got) +
                           "\" after writing \"" + Escaped(value) + "\"");
        } else {
            check.Equal(got, old,
                        "[" + Escaped(name.first) + "] " + Escaped(name.second) +
                            " changed by writing [" + Escaped(s) + "] " + Escaped(k));
        }
    }
    return check.Result();
}

std::string CheckIniInt(std::string_view data) {
    TFuzzInput in(data);
    const int def = static_cast<int32_t>(in.Word());
    const int written = static_cast<int32_t>(in.Word());
    const std::string value(in.Rest(64));
    TPropertyCheck check;

    // Both start from the same number, and the results are compared only after a successful parse,
    // so what a failed one leaves in got doesn't matter.
    int got = 12345, want = 12345;
    const bool ok = TryStrToInt(value, got), wantOk = ModelStrToInt(value, want);
    check.That(ok == wantOk && (!ok || got == want), "TryStrToInt(\"" + Escaped(value) + "\")");
    check.That(IniValueToInt(value, def) == ModelIniInt(value, def),
               "IniValueToInt(\"" + Escaped(value) + "\")");

    const std::string native = DosToNative(TDosPath(IniDos)).Str();
    // A line break in the value would end the K line early, and the file would no longer hold the
    // value under test.
    if (!HasBreakOrNul(value)) {
        if (!WriteNativeFile(native, "[S]\r\nK=" + value + "\r\n"))
            return "can't write " + native;
        TIniFile ini{TDosPath(IniDos)};
        const int read = ini.ReadIniInt("S", "K", def);
        // Through a file the value loses its blanks and quotes before it is parsed, unlike in the
        // direct calls above. A quoted 7 reads as 7 here but gives def there.
        const int model = ModelIniInt(Unquoted(Trim(value)), def);
        check.That(read == model, "ReadIniInt of K=" + Escaped(value) + " gave " +
                                      std::to_string(read) + ", want " + std::to_string(model));
        check.That(ini.ReadIniFlag("S", "K", def & 1) ==
                       (ModelIniInt(Unquoted(Trim(value)), def & 1) != 0),
                   "ReadIniFlag of K=" + Escaped(value));
    }
    // Starting from an empty file makes the first write create both the section and the key.
    if (!WriteNativeFile(native, ""))
        return "can't write " + native;
    TIniFile ini{TDosPath(IniDos)};
    ini.WriteIniInt("S", "K", written);
    check.That(ini.ReadIniInt("S", "K", def) == written,
               "WriteIniInt " + std::to_string(written) + " did not read back");
    ini.WriteIniFlag("S", "F", written & 1);
    // The default is the opposite of what was written, so a flag that never reached the file can't
    // pass by chance.
    check.That(ini.ReadIniFlag("S", "F", !(written & 1)) == bool(written & 1),
               "WriteIniFlag did not read back");
    return check.Result();
}
