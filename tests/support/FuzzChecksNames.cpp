#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "commands/NameTemplate.h"
#include "platform/AddBackslash.h"
#include "platform/ByteClass.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "platform/FileOps.h"
#include "platform/FileSearch.h"
#include "support/FuzzCheckTools.h"
#include "support/FuzzChecks.h"

namespace {

// The template scan as the rules state it, one byte at a time.
TNameTemplatePos ModelScan(std::string_view t) {
    TNameTemplatePos pos;
    for (size_t i = 0; i < t.size();) {
        const int at = static_cast<int>(i) + 1;
        int* marker = nullptr;
        if (t[i] == '?' && i + 1 < t.size()) {
            switch (t[i + 1]) {
            case 'Y':
            case 'y':
                marker = &pos.YearPos;
                break;
            case 'M':
            case 'm':
                marker = &pos.MonthPos;
                break;
            case 'D':
            case 'd':
                marker = &pos.DayPos;
                break;
            default:
                break;
            }
        }
        if (marker) {
            *marker = at;
            i += 2;
            continue;
        }
        if (t[i] == '$' || t[i] == '%')
            pos.SeqPos = at;
        ++i;
    }
    return pos;
}

// A name that reaches a file of its own: no path characters, and CP932 that converts to its own
// native name (an invalid or non-canonical code would share "・" or its twin with others).
bool PlainName(const std::string& name) {
    return !name.empty() && IsValidCp932(name) && Utf8ToCp932(Cp932ToUtf8(name)) == name &&
           name.size() <= 200 && name != "." && name != ".." &&
           name.find_first_of(std::string("\\/:\0", 4)) == std::string::npos;
}

std::string TwoDigits(int v) {
    return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

} // namespace

std::string CheckNameTemplate(std::string_view data) {
    TFuzzInput in(data);
    const TLocalDate date{1900 + in.Byte(), 1 + in.Byte() % 12, 1 + in.Byte() % 31};
    const uint32_t taken = in.Word();
    const std::string t(in.Rest(64));
    TPropertyCheck check;
    const std::string what = "template \"" + Escaped(t) + "\"";

    const TNameTemplatePos pos = ScanNameTemplate(t), model = ModelScan(t);
    check.That(pos.YearPos == model.YearPos && pos.MonthPos == model.MonthPos &&
                   pos.DayPos == model.DayPos && pos.SeqPos == model.SeqPos,
               "scan of " + what);
    const int n = static_cast<int>(t.size());
    // 1-based positions of the bytes a marker covers; they never overlap.
    std::vector<int> owner(static_cast<size_t>(n) + 2, 0);
    auto claim = [&](int at, int width, int who) {
        for (int k = at; at > 0 && k < at + width; ++k) {
            check.That(k <= n && owner[k] == 0, "markers overlap in " + what);
            if (k <= n)
                owner[k] = who;
        }
    };
    claim(pos.YearPos, 2, 1);
    claim(pos.MonthPos, 2, 2);
    claim(pos.DayPos, 2, 3);
    claim(pos.SeqPos, 1, 4);
    if (check.Failed())
        return check.Result();

    const std::string yymmdd =
        TwoDigits(date.Year % 100) + TwoDigits(date.Month) + TwoDigits(date.Day);
    check.Equal(FormatDateYYMMDD(date), yymmdd, "date text");

    // Candidates the input marks as taken get a file in an empty folder.
    const std::string dir = "C:\\nt\\";
    const std::string nativeDir = FuzzRootNative() + "/nt";
    RemoveNativeTree(nativeDir);
    mkdir(nativeDir.c_str(), 0755);
    const std::string candidates =
        pos.SeqPos > 0 && t[pos.SeqPos - 1] == '$' ? "abcdefghijklmnopqrstuvwxyz" : "0123456789";
    std::string name = t;
    auto put = [&](int at, int from) {
        if (at > 0) {
            name[at - 1] = yymmdd[from];
            name[at] = yymmdd[from + 1];
        }
    };
    put(pos.YearPos, 0);
    put(pos.MonthPos, 2);
    put(pos.DayPos, 4);
    bool plain = pos.SeqPos > 0;
    char expected = 0;
    for (size_t c = 0; plain && c < candidates.size(); ++c) {
        name[pos.SeqPos - 1] = candidates[c];
        plain = PlainName(name);
        const bool isTaken = (taken >> c) & 1;
        if (plain && isTaken) {
            const std::string native = (DosToNative(TDosPath(dir + name))).Str();
            plain = native.rfind(nativeDir + "/", 0) == 0 &&
                    native.find('/', nativeDir.size() + 1) == std::string::npos &&
                    WriteNativeFile(native, "taken");
        }
        if (plain && !isTaken && !expected)
            expected = candidates[c];
    }
    if (plain && !expected)
        expected = candidates.back();

    const std::string made = MakeNewFileName(t, date, TDosPath(dir));
    check.That(made.size() == t.size(),
               what + " made a name of another length: \"" + Escaped(made) + "\"");
    for (int k = 1; k <= n && k <= static_cast<int>(made.size()); ++k) {
        if (owner[k] == 4)
            check.That(candidates.find(made[k - 1]) != std::string::npos,
                       what + ": no sequence character in \"" + Escaped(made) + "\"");
        else
            check.That(made[k - 1] == name[k - 1],
                       what + " gave \"" + Escaped(made) + "\" at " + std::to_string(k));
    }
    if (plain && pos.SeqPos > 0)
        check.That(made[pos.SeqPos - 1] == expected,
                   what + " gave \"" + Escaped(made) + "\", want sequence character " + expected);
    RemoveNativeTree(nativeDir);
    return check.Result();
}

namespace {

std::string Component(std::string_view raw) {
    std::string c;
    for (char ch : raw.substr(0, 60))
        if (ch != '\0')
            c += ch;
    if (c.empty())
        return "e";
    if (c == "." || c == "..")
        return "x" + c;
    return c;
}

// Characters that one CP932 code stands for: a UTF-8 name holding one has twins, names that differ
// only in which member of its group they hold.
const std::vector<std::vector<std::string>>& TwinGroups() {
    static const std::vector<std::vector<std::string>> groups = {
        {"\\", ":", "\xE3\x83\xBB", "\xC3\xA9", "\xF0\x9F\x98\x80"}, // \ : ・ é 😀
        {"\xE3\x80\x9C", "\xEF\xBD\x9E"},                            // U+301C U+FF5E
        {"\xE2\x80\x94", "\xE2\x80\x95"},                            // U+2014 U+2015
        {"\xE2\x80\x96", "\xE2\x88\xA5"},                            // U+2016 U+2225
        {"\xE2\x88\x92", "\xEF\xBC\x8D"},                            // U+2212 U+FF0D
        {"\xC2\xA2", "\xEF\xBF\xA0"},                                // U+00A2 U+FFE0
        {"\xC2\xA3", "\xEF\xBF\xA1"},                                // U+00A3 U+FFE1
        {"\xC2\xAC", "\xEF\xBF\xA2"},                                // U+00AC U+FFE2
    };
    return groups;
}

// The name with its first grouped character replaced by another of its group (pick chooses
// which); empty when it holds none.
std::string Twin(const std::string& name, unsigned pick) {
    if (!IsValidUtf8(name))
        return std::string();
    for (size_t i = 0; i < name.size(); ++i)
        for (const auto& group : TwinGroups())
            for (size_t m = 0; m < group.size(); ++m)
                if (name.compare(i, group[m].size(), group[m]) == 0) {
                    const std::string& other =
                        group[(m + 1 + pick % (group.size() - 1)) % group.size()];
                    return name.substr(0, i) + other + name.substr(i + group[m].size());
                }
    return std::string();
}

// A UTF-8 name that is asked to have a twin gets a grouped character when it has none.
void MakeTwinnable(std::string& name, unsigned pick) {
    if (IsValidUtf8(name) && Twin(name, pick).empty())
        name += TwinGroups()[0][pick % TwinGroups()[0].size()];
}

struct TMade {
    std::string Native;
    bool Folder = false;
    bool Twinned = false; // it or a folder above it has a twin: its DOS path names both
};

// Makes the folders of parts below dir and the file of the last one.
bool MakeChain(std::string dir, const std::vector<std::string>& parts, size_t from, bool twinned,
               std::vector<TMade>& made) {
    for (size_t i = from; i < parts.size(); ++i) {
        dir += "/" + parts[i];
        const bool folder = i + 1 < parts.size();
        if (!(folder ? mkdir(dir.c_str(), 0755) == 0 : WriteNativeFile(dir, "f")))
            return false;
        made.push_back({dir, folder, twinned});
    }
    return true;
}

// What can be typed: UTF-8 names, without a separator or a drive colon.
bool Typeable(const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        if (!IsValidUtf8(part) || part.find_first_of("\\/") != std::string::npos ||
            (part.size() >= 2 && part[1] == ':'))
            return false;
    return true;
}

} // namespace

// Native names of files and folders, any bytes, and twins of them: names of one CP932 form beside
// them. The DOS path of a name without a twin leads back to it, also as a listed folder with its
// final backslash followed by a name in it; that of a twin leads to a name of the same CP932 form
// or to none. The native ways (typed names, entering a folder, writing a file) reach the very name,
// twin or not.
std::string CheckDosPath(std::string_view data) {
    const unsigned flags = data.empty() ? 0 : static_cast<unsigned char>(data[0]);
    if (!data.empty())
        data.remove_prefix(1);
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 3 && start <= data.size()) {
        size_t slash = data.find('/', start);
        if (slash == std::string_view::npos)
            slash = data.size();
        parts.push_back(Component(data.substr(start, slash - start)));
        start = slash + 1;
    }
    const bool fileTwin = flags & 1, folderTwin = (flags & 2) && parts.size() > 1;
    const unsigned pick = flags >> 2;
    if (fileTwin)
        MakeTwinnable(parts.back(), pick);
    if (folderTwin)
        MakeTwinnable(parts[0], pick >> 2);

    const std::string base = FuzzRootNative() + "/d";
    RemoveNativeTree(base);
    if (mkdir(base.c_str(), 0755) != 0)
        return "can't make " + base;
    std::vector<TMade> made{{base, true, false}};
    if (!MakeChain(base, parts, 0, false, made))
        return std::string(); // a name the file system refuses
    const std::string file = made.back().Native;
    TPropertyCheck check;
    std::vector<std::string> twins;
    auto makeTwin = [&](size_t at, unsigned which) {
        std::vector<std::string> twin = parts;
        twin[at] = Twin(parts[at], which);
        if (twin[at].empty())
            return true; // not UTF-8: no twin
        check.Equal(NativeNameToCp932(twin[at]), NativeNameToCp932(parts[at]),
                    "twin \"" + Escaped(twin[at]) + "\" of \"" + Escaped(parts[at]) + "\"");
        std::string dir = base;
        for (size_t i = 0; i < at; ++i)
            dir += "/" + parts[i];
        const size_t first = made.size();
        if (!MakeChain(dir, twin, at, true, made))
            return false;
        for (size_t i = first; i < made.size(); ++i)
            if (!made[i].Folder)
                twins.push_back(made[i].Native);
        // The originals that share the twin's DOS paths.
        for (size_t i = 1 + at; i <= parts.size(); ++i)
            made[i].Twinned = true;
        return true;
    };
    if ((fileTwin && !makeTwin(parts.size() - 1, pick)) || (folderTwin && !makeTwin(0, pick >> 2)))
        return std::string();
    if (check.Failed())
        return check.Result();

    for (const TMade& m : made) {
        const std::string& native = m.Native;
        const std::string dos = NativeToDos(TNativePath(native)).Str();
        const std::string what = "\"" + Escaped(native) + "\" as \"" + Escaped(dos) + "\"";
        check.That(dos.rfind("C:\\", 0) == 0, what + " is no path on C:");
        check.Equal(ExpandFileName(TDosPath(dos)).Str(), dos, "expanded " + what);
        const std::string back = DosToNative(TDosPath(dos)).Str();
        struct stat st;
        if (!m.Twinned) {
            check.Equal(NativeToDos(TNativePath(back)).Str(), dos, "round trip of " + what);
            check.That(SameInode(back, native), what + " does not lead back");
        } else {
            check.That(lstat(back.c_str(), &st) != 0 || NativeToDos(TNativePath(back)).Str() == dos,
                       what + " leads to another name, \"" + Escaped(back) + "\"");
        }
        if (m.Folder) {
            check.That(SetCurrentDirNative(TNativePath(native)) &&
                           GetCurrentDirNative().Str() == native && SameInode(".", native) &&
                           GetCurrentDir().Str() == dos,
                       "folder " + what + " can't be entered by its native path");
        }
    }
    SetCurrentDir(TDosPath("C:\\"));
    for (size_t i = 1; i < made.size() && i <= parts.size(); ++i) {
        if (made[i].Twinned)
            break;
        const std::string dos = NativeToDos(TNativePath(made[i].Native)).Str();
        const std::string what = "\"" + Escaped(made[i].Native) + "\" as \"" + Escaped(dos) + "\"";
        const std::string name = NativeNameToCp932(parts[i - 1]);
        check.That(!HasLoneLead(name), what + ": the name has a lone lead byte");
        // No trail byte is below 0x20 or 0x7F, so a byte test finds every control character.
        check.That(
            std::none_of(name.begin(), name.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
            what + ": the name has a control character");
        check.Equal(ExtractFileName(dos), name, "file name of " + what);
        if (i < parts.size() && !made[i + 1].Twinned) {
            const std::string dir = AddBackslash(dos);
            const std::string next = NativeNameToCp932(parts[i]);
            check.That(SameInode(DosToNative(TDosPath(dir)).Str(), made[i].Native),
                       "folder " + what + " can't be entered");
            check.That(SameInode((DosToNative(TDosPath(dir + next))).Str(), made[i + 1].Native),
                       "\"" + Escaped(next) + "\" in folder " + what + " can't be reached");
        }
    }
    if (Typeable(parts)) {
        std::string typed;
        for (const std::string& part : parts)
            typed += (typed.empty() ? "" : "\\") + part;
        check.Equal(TypedPathToNative(typed, TNativePath(base)).Str(), file,
                    "typed \"" + Escaped(typed) + "\"");
    }
    // Writing the file by its native path changes that file and none of its twins.
    const std::string source = FuzzRootNative() + "/dsrc";
    check.That(WriteNativeFile(source, "new") &&
                   CopyFileNative(TNativePath(source), TNativePath(file)),
               "can't write \"" + Escaped(file) + "\"");
    std::string text;
    check.That(ReadWholeFile(TNativePath(file), text) && text == "new",
               "\"" + Escaped(file) + "\" not written");
    for (const std::string& twin : twins)
        check.That(ReadWholeFile(TNativePath(twin), text) && text == "f",
                   "twin \"" + Escaped(twin) + "\" written instead of \"" + Escaped(file) + "\"");
    unlink(source.c_str());
    RemoveNativeTree(base);
    return check.Result();
}

namespace {

// A character: a lead byte and the byte after it, or one byte.
std::vector<std::string_view> Chars(std::string_view s) {
    std::vector<std::string_view> chars;
    const std::vector<size_t> starts = Cp932CharStarts(s);
    for (size_t i = 0; i < starts.size(); ++i)
        chars.push_back(
            s.substr(starts[i], (i + 1 < starts.size() ? starts[i + 1] : s.size()) - starts[i]));
    return chars;
}

bool SameMaskChar(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    if (a.size() == 2)
        return a == b;
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return fold(a[0]) == fold(b[0]);
}

// One part of the mask rewritten as the search does it: Kind '*' any run, '<' a run up to the
// last period, '"' a period or the end, '>' one character but a period or none at a period or the
// end, 0 the character Literal.
struct TModelPart {
    char Kind = 0;
    std::string_view Literal;
};

std::vector<TModelPart> ModelParts(std::string_view mask) {
    auto m = Chars(mask);
    const bool endedInDot = !m.empty() && m.back() == ".";
    while (!m.empty() && (m.back() == "." || m.back() == " "))
        m.pop_back();
    if (m.size() == 3 && m[0] == "*" && m[1] == "." && m[2] == "*")
        m.resize(1);
    std::vector<TModelPart> parts;
    for (size_t j = 0; j < m.size(); ++j) {
        const std::string_view after = j + 1 < m.size() ? m[j + 1] : std::string_view();
        if (m[j] == "*")
            parts.push_back({after == "." ? '<' : '*', {}});
        else if (m[j] == "." && (after == "?" || after == "*"))
            parts.push_back({'"', {}});
        else if (m[j] == "?")
            parts.push_back({'>', {}});
        else
            parts.push_back({0, m[j]});
    }
    if (endedInDot && !parts.empty() && parts.back().Kind == '*')
        parts.back().Kind = '<';
    return parts;
}

// Whether the name's characters from i on match the parts from j on, by memoised recursion.
struct TModelMatcher {
    std::vector<std::string_view> N;
    std::vector<TModelPart> P;
    size_t LastDot = std::string_view::npos;
    std::vector<std::vector<signed char>> Memo;

    bool From(size_t i, size_t j) {
        signed char& known = Memo[i][j];
        if (known < 0)
            known = Work(i, j) ? 1 : 0;
        return known == 1;
    }
    bool Work(size_t i, size_t j) {
        const bool end = i == N.size();
        if (j == P.size())
            return end;
        const bool dot = !end && N[i] == ".";
        switch (P[j].Kind) {
        case '*':
            return From(i, j + 1) || (!end && From(i + 1, j));
        case '<':
            return From(i, j + 1) || (!end && From(i + 1, i == LastDot ? j + 1 : j));
        case '"':
            return end ? From(i, j + 1) : dot && From(i + 1, j + 1);
        case '>':
            return end || dot ? From(i, j + 1) : From(i + 1, j + 1);
        default:
            return !end && SameMaskChar(P[j].Literal, N[i]) && From(i + 1, j + 1);
        }
    }
};

// "*.*" once the dots and blanks at its end are dropped.
bool StarDotStarAlone(std::string_view mask) {
    auto m = Chars(mask);
    while (!m.empty() && (m.back() == "." || m.back() == " "))
        m.pop_back();
    return m.size() == 3 && m[0] == "*" && m[1] == "." && m[2] == "*";
}

bool ModelMatch(std::string_view name, std::string_view mask) {
    TModelMatcher m{Chars(name), ModelParts(mask), std::string_view::npos, {}};
    for (size_t i = 0; i < m.N.size(); ++i)
        if (m.N[i] == ".")
            m.LastDot = i;
    m.Memo.assign(m.N.size() + 1, std::vector<signed char>(m.P.size() + 1, -1));
    return m.From(0, 0);
}

std::string FoldSingleBytes(std::string_view s) {
    std::string out(s);
    for (size_t i : Cp932CharStarts(s))
        if (!IsLeadByte(static_cast<unsigned char>(s[i])) && s[i] >= 'a' && s[i] <= 'z')
            out[i] = static_cast<char>(s[i] - 32);
    return out;
}

} // namespace

std::string CheckMask(std::string_view data) {
    TFuzzInput in(data);
    const std::string mask(in.Field(24));
    const std::string name(in.Rest(64));
    TPropertyCheck check;
    const std::string what = "\"" + Escaped(name) + "\" against \"" + Escaped(mask) + "\"";
    const bool got = MatchesMask(name, mask);
    check.That(got == ModelMatch(name, mask), what + (got ? " matched" : " did not match"));
    check.That(MatchesMask(FoldSingleBytes(name), mask) == got, what + ": letter case counted");
    // Past 63 parts the mask is matched another way: letters before both must not change a thing
    // (but for "*.*" alone, which they would make a mask of its own).
    const std::string letters(64, 'x');
    if (!StarDotStarAlone(mask))
        check.That(MatchesMask(letters + name, letters + mask) == got,
                   what + ": long mask differs");
    // Listed names hold whole characters only (a lone lead byte would take the dot after it).
    if (!HasLoneLead(name))
        check.That(MatchesMask(name, "*") && MatchesMask(name, "*.*"),
                   "\"" + Escaped(name) + "\" missed *.*");
    // A mask loses its trailing dots and blanks; a name keeps them.
    if (name.find_first_of("*?") == std::string::npos && !name.ends_with(".") &&
        !name.ends_with(" "))
        check.That(MatchesMask(name, name), "\"" + Escaped(name) + "\" missed itself");
    bool listable = !mask.empty();
    for (size_t i : Cp932CharStarts(mask))
        if (mask[i] == '\\' || mask[i] == '/' || mask[i] == ':')
            listable = false;
    check.That(IsListableMask(mask) == listable, "IsListableMask(\"" + Escaped(mask) + "\")");
    return check.Result();
}
