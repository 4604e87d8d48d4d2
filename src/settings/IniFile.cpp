#include "settings/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/ByteClass.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "platform/FileOps.h"
#include "platform/FileSearch.h"
#include "settings/IniEncoding.h"

namespace {

// The private-profile functions read into a 1024-byte buffer.
constexpr size_t MaxValueLength = 1023;

struct TLine {
    size_t Begin; // first byte
    size_t End;   // the line break, or the end of the text
    size_t Next;  // the next line's first byte
};

enum class TLineKind { Other, Section, Key };

struct TParsedLine {
    TLineKind Kind = TLineKind::Other;
    std::string_view Name;  // section or key name, blanks dropped
    std::string_view Value; // key value, blanks dropped
    size_t ValueStart = 0;  // in the line, just after the '='
};

// Where a section and a key lie in the text; line indexes.
struct TPlace {
    bool HasSection = false;
    size_t LastLine = 0; // the section's header or its last key line
    bool HasKey = false;
    size_t KeyLine = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// ASCII letters match either case; the trail byte of a double-byte character is matched exactly, as
// it may fall in the letters' range. In UTF-8 text every byte of a character that is not ASCII is.
bool SameName(std::string_view a, std::string_view b, bool utf8) {
    if (a.size() != b.size())
        return false;
    bool trail = false;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool exact = utf8 ? static_cast<unsigned char>(a[i]) >= 0x80
                                : trail || IsLeadByte(static_cast<unsigned char>(a[i]));
        trail = !trail && IsLeadByte(static_cast<unsigned char>(a[i]));
        if (exact ? a[i] != b[i] : AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    }
    return true;
}

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Lines end in CR LF, LF or CR alone, as the profile functions read them. A byte-order mark
// before the first line is no part of it.
std::vector<TLine> SplitLines(const std::string& text) {
    std::vector<TLine> lines;
    size_t begin = text.starts_with(Utf8Bom) ? Utf8Bom.size() : 0;
    while (begin < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
        size_t next = std::min(end + 1, text.size());
        if (end < text.size() && text[end] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

TParsedLine ParseLine(std::string_view line) {
    TParsedLine parsed;
    std::string_view text = TrimBlanks(line);
    if (text.empty() || text.front() == ';')
        return parsed;
    if (text.front() == '[') {
        size_t close = text.rfind(']');
        if (close != std::string_view::npos) {
            parsed.Kind = TLineKind::Section;
            parsed.Name = TrimBlanks(text.substr(1, close - 1));
            return parsed;
        }
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return parsed;
    parsed.Kind = TLineKind::Key;
    parsed.Name = TrimBlanks(line.substr(0, eq));
    parsed.Value = TrimBlanks(line.substr(eq + 1));
    parsed.ValueStart = eq + 1;
    return parsed;
}

std::string_view LineText(const std::string& text, const TLine& line) {
    return std::string_view(text).substr(line.Begin, line.End - line.Begin);
}

// Only the first section of a name counts, and in it the first key of a name.
TPlace Locate(const std::string& text, const std::vector<TLine>& lines, std::string_view section,
              std::string_view key, bool utf8) {
    TPlace place;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        TParsedLine parsed = ParseLine(LineText(text, lines[i]));
        if (parsed.Kind == TLineKind::Section) {
            if (inside)
                break;
            inside = SameName(parsed.Name, section, utf8);
            if (inside) {
                place.HasSection = true;
                place.LastLine = i;
            }
        } else if (inside && parsed.Kind == TLineKind::Key) {
            place.LastLine = i;
            if (SameName(parsed.Name, key, utf8)) {
                place.HasKey = true;
                place.KeyLine = i;
                break;
            }
        }
    }
    return place;
}

std::string_view DropQuotes(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// What a key's line reads as. The value ends at a NUL, as the C string of the profile functions
// does; as no line holds a line break either, every value read can be written back.
std::string_view ValueOf(const TParsedLine& parsed) {
    std::string_view value = parsed.Value;
    value = TrimBlanks(value.substr(0, value.find('\0')));
    return DropQuotes(value);
}

// At most the buffer's length, and never half of a double-byte character.
std::string CutValue(std::string_view value) {
    if (value.size() <= MaxValueLength)
        return std::string(value);
    size_t end = 0;
    while (end < MaxValueLength) {
        size_t step = 1;
        if (IsLeadByte(static_cast<unsigned char>(value[end])) &&
            IsTrailByte(static_cast<unsigned char>(value[end + 1])))
            step = 2;
        if (end + step > MaxValueLength)
            break;
        end += step;
    }
    return std::string(value.substr(0, end));
}

bool HasLineBreakOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos;
}

// Names and values that would not read back as written: a line break would start a new line, '=' in
// a key or ']' in a section would end the name early, and a key starting with '[' or ';' would read
// as a section or a comment.
bool IsWritable(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
        return false;
    if (section.find(']') != section.npos || key.find('=') != key.npos)
        return false;
    return key.empty() || (key.front() != '[' && key.front() != ';');
}

// Text ending in a complete line, so that a line can follow.
std::string WithLineBreak(std::string text) {
    if (text.empty() || text == Utf8Bom || text.back() == '\n' || text.back() == '\r')
        return text;
    return text + "\r\n";
}

// The text with the key set; unchanged when the key already reads as the value.
std::string WithValue(const std::string& text, std::string_view section, std::string_view key,
                      std::string_view value, bool utf8) {
    const std::vector<TLine> lines = SplitLines(text);
    const TPlace place = Locate(text, lines, section, key, utf8);
    const std::string newLine = std::string(key) + "=" + std::string(value) + "\r\n";
    if (place.HasKey) {
        const TLine& line = lines[place.KeyLine];
        TParsedLine parsed = ParseLine(LineText(text, line));
        if (ValueOf(parsed) == value)
            return text;
        // The key keeps its spelling and spacing up to the '=', and the line its own line break.
        const size_t valueStart = line.Begin + parsed.ValueStart;
        return text.substr(0, valueStart) + std::string(value) + text.substr(line.End);
    }
    if (place.HasSection) {
        const TLine& line = lines[place.LastLine];
        return WithLineBreak(text.substr(0, line.Next)) + newLine + text.substr(line.Next);
    }
    return WithLineBreak(text) + "[" + std::string(section) + "]\r\n" + newLine;
}

// The file's text as the parser reads it, and how it is written back.
struct TFileText {
    std::string Text;
    TIniEncoding Encoding = TIniEncoding::Cp932;
    bool Exact = true; // written back, the text gives the file's own bytes
    bool Read = false;

    bool Utf8() const { return Encoding != TIniEncoding::Cp932; }
    // Program text (CP932) in the file's text, and back.
    std::string In(std::string_view cp932) const {
        return Encoding == TIniEncoding::Cp932 ? std::string(cp932) : Cp932ToUtf8(cp932);
    }
    // A value that is no UTF-8 was written as CP932 into a UTF-8 file (as this program once did):
    // it is taken as it is.
    std::string Out(std::string_view text) const {
        return Encoding == TIniEncoding::Cp932 || !IsValidUtf8(text) ? std::string(text)
                                                                     : Utf8ToCp932(text);
    }
};

TFileText ReadFileText(const TNativePath& path) {
    TFileText file;
    std::string bytes;
    file.Read = ReadWholeFile(path, bytes);
    file.Exact = DecodeIniFile(bytes, file.Encoding, file.Text);
    return file;
}

} // namespace

TIniFile::TIniFile(TDosPath path, bool makeFolder, TTemporary temporary)
    : Path(std::move(path)), NativePath(DosToNative(Path)), MakeFolder(makeFolder),
      Temporary(temporary) {
    // A file copied from elsewhere may bear the name in other letter case.
    const TNativePath found = FileInAnyCase(NativePath);
    if (found == NativePath)
        return;
    const std::string& text = found.Str();
    const std::string name = NativeNameToCp932(text.substr(text.rfind('/') + 1));
    const std::string& dos = Path.Str();
    Path = TDosPath(dos.substr(0, dos.size() - ExtractFileName(dos).size()) + name);
    NativePath = found;
}

std::string TIniFile::ReadIniText(const std::string& section, const std::string& key,
                                  const std::string& def) const {
    const TFileText file = Detached ? TFileText() : ReadFileText(NativePath);
    if (!file.Read)
        return CutValue(def);
    const std::string& text = file.Text;
    const std::vector<TLine> lines = SplitLines(text);
    const TPlace place =
        Locate(text, lines, file.In(TrimBlanks(section)), file.In(TrimBlanks(key)), file.Utf8());
    if (!place.HasKey)
        return CutValue(def);
    return CutValue(file.Out(ValueOf(ParseLine(LineText(text, lines[place.KeyLine])))));
}

int TIniFile::ReadIniInt(const std::string& section, const std::string& key, int def) const {
    return IniValueToInt(ReadIniText(section, key, ""), def);
}

bool TIniFile::ReadIniFlag(const std::string& section, const std::string& key, bool def) const {
    return ReadIniInt(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteIniText(const std::string& section, const std::string& key,
                            const std::string& value) {
    TWrite write{std::string(TrimBlanks(section)), std::string(TrimBlanks(key)), value};
    const bool writable = IsWritable(write.Section, write.Key, write.Value);
    if (Batching) {
        BatchRefused = BatchRefused || !writable;
        if (writable)
            Pending.push_back(std::move(write));
        return;
    }
    if (!writable || !Apply({write}))
        throw WriteError();
}

void TIniFile::WriteIniInt(const std::string& section, const std::string& key, int value) {
    WriteIniText(section, key, std::to_string(value));
}

void TIniFile::WriteIniFlag(const std::string& section, const std::string& key, bool value) {
    WriteIniText(section, key, value ? "1" : "0");
}

void TIniFile::BeginBatch() {
    Batching = true;
}

void TIniFile::CommitBatch() {
    const std::vector<TWrite> writes = std::exchange(Pending, {});
    const bool refused = std::exchange(BatchRefused, false);
    Batching = false;
    const bool written = Apply(writes);
    if (refused || !written)
        throw WriteError();
}

EIniWriteError TIniFile::WriteError() const {
    return EIniWriteError(Path.Str() + Sjis(" に書き込めません"));
}

// Makes the writes, in their order, on the file's text and replaces the file once; leaves it alone
// when every key already reads as its value. The file keeps its encoding. False when the file
// can't be read or written.
bool TIniFile::Apply(const std::vector<TWrite>& writes) const {
    if (Detached)
        return true;
    const TFileText file = ReadFileText(NativePath);
    // A file that exists but can't be read must not be replaced by one holding only these keys.
    if (!file.Read && FileExistsNative(NativePath))
        return false;
    std::string changed = file.Text;
    for (const TWrite& write : writes)
        changed = WithValue(changed, file.In(write.Section), file.In(write.Key),
                            file.In(write.Value), file.Utf8());
    if (changed == file.Text)
        return true;
    // Text that would not come back as it was is left as it is.
    if (!file.Exact)
        return false;
    const std::string& native = NativePath.Str();
    if (MakeFolder &&
        !MakeFoldersNative(TNativePath(native.substr(0, std::max<size_t>(native.rfind('/'), 1))),
                           0700))
        return false;
    return WriteFileAtomic(NativePath, EncodeIniFile(changed, file.Encoding), Temporary);
}

std::string NotOwnSettingsMessage(const TDosPath& file) {
    return file.Str() + Sjis(" は自分のものでないフォルダーにあるため、読み書きしません。\r\n") +
           Sjis("既定の設定で始めます（設定は保存されません）。フォルダーの持ち主を確かめてください"
                "。");
}

bool TryStrToInt(std::string_view text, int& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '$') {
        std::string_view digits = text.substr(i + 1);
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t n = 0;
        for (char c : digits) {
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0)
                return false;
            n = n << 4 | static_cast<uint32_t>(d);
        }
        // Taken as 32 bits: "$FFFFFFFF" is -1.
        value = static_cast<int32_t>(n);
        return true;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::string_view digits = text.substr(i);
    if (digits.empty())
        return false;
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        if (n > limit)
            return false;
    }
    value = static_cast<int>(negative ? -n : n);
    return true;
}

int IniValueToInt(std::string_view value, int def) {
    std::string text(value);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");
    int result;
    return TryStrToInt(text, result) ? result : def;
}
