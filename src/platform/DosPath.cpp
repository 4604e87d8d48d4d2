/*
 * Translates between drive-letter paths in CP932 and native paths, and keeps a current directory
 * per drive on top of the single one POSIX has. A DOS path is first made absolute as text, then
 * walked down from its drive's root, asking the file system only about non-ASCII names; the way
 * back picks the drive with the longest matching root and converts the names below it. Both
 * directions share one static state, built on first use from the mount table. Changing directory
 * resolves the target, notes the folder being left, calls chdir and only then records the new
 * place. The functions on plain strings do the work, and the typed ones at the end wrap them.
 */
#include "platform/DosPath.h"
#include "platform/DosPathText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AsciiText.h"
#include "platform/ByteClass.h"
#include "platform/Cp932.h"
#include "platform/MountTable.h"
#include "platform/PosixFile.h"

namespace {

using TParts = std::vector<std::string>;

// RootParts and RealRootParts run parallel to Table, index for index. DriveDirs and
// DriveDirsNative are indexed by letter minus 'A' and are written together, as are LastSet and
// LastSetNative.
struct TDriveState {
    bool Built = false;
    std::vector<TDriveEntry> Table;
    // Per entry: the root's components, as written and with links resolved (getcwd reports the
    // latter).
    std::vector<TParts> RootParts;
    std::vector<TParts> RealRootParts;
    std::array<std::string, 26> DriveDirs; // DOS form, empty when never set
    std::array<std::string, 26> DriveDirsNative;
    // The directory last entered through this layer, in the spelling it was entered by; empty
    // before the first successful change and after a new table is installed.
    std::string LastSet;
    std::string LastSetNative;
};

// Hands out the state without building it. Install needs this one: Drives() calls Install while
// Built is still false, so going through Drives() there would recurse.
TDriveState& State() {
    static TDriveState state;
    return state;
}

bool IsSep(char c) {
    return c == '\\' || c == '/';
}
bool IsLead(char c) {
    return IsLeadByte(static_cast<unsigned char>(c));
}

// Native components of an absolute path, "." and ".." resolved lexically.
TParts SplitNative(std::string_view path) {
    // "/mnt/a/../b" gives {mnt, b}. The root "/" gives no parts, which makes it a prefix of every
    // absolute path in FindPlace.
    TParts parts;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string_view::npos)
            next = path.size();
        std::string_view part = path.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    return parts;
}

// DOS components, "." and ".." resolved and never above the root.
void AppendDosParts(std::string_view path, TParts& parts) {
    // parts may already hold the components of a base folder, and ".." removes those too: {MEMO,
    // OLD} with "..\a.txt" becomes {MEMO, a.txt}.
    for (std::string_view part : SplitDosPath(path)) {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (part != ".") {
            parts.emplace_back(part);
        }
    }
}

// Where the file name of a path begins: after its last '\' or ':'.
size_t FileNameStart(std::string_view path) {
    // Steps by whole characters, because the second byte of a CP932 pair can be 0x5C, the code of
    // '\'.
    size_t start = 0;
    for (size_t i = 0; i < path.size(); i += CharLength(path, i))
        if (path[i] == '\\' || path[i] == ':')
            start = i + 1;
    return start;
}

// Without parts the result is "C:\" with its backslash; with {MEMO, a.txt} it is "C:\MEMO\a.txt",
// with none at the end.
std::string JoinDos(char letter, const TParts& parts) {
    std::string out{letter, ':', '\\'};
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '\\';
        out += parts[i];
    }
    return out;
}

// The last character is kept, so "/mnt/d/" becomes "/mnt/d" while "/" stays.
std::string TrimRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

// When the file can't be opened the text is empty.
std::string ReadMounts() {
    std::ifstream in("/proc/self/mounts");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Letters are upper-cased here because FindDrive compares against upper case and the per-drive
// arrays are indexed from 'A'.
void Install(std::vector<TDriveEntry> table) {
    TDriveState& s = State();
    s.Table = std::move(table);
    s.RootParts.clear();
    s.RealRootParts.clear();
    for (TDriveEntry& e : s.Table) {
        e.Letter = AsciiUpper(e.Letter);
        e.Root = TrimRoot(e.Root);
        s.RootParts.push_back(SplitNative(e.Root));
        // realpath allocates its result, hence the free below. It gives null for a root that can't
        // be resolved; the parts as written then stand in, which keeps both lists as long as
        // Table.
        char* real = realpath(e.Root.c_str(), nullptr);
        s.RealRootParts.push_back(real ? SplitNative(real) : s.RootParts.back());
        free(real);
    }
    // The remembered directories were resolved against the old roots, so they go with the old
    // table.
    s.DriveDirs = {};
    s.DriveDirsNative = {};
    s.LastSet.clear();
    s.LastSetNative.clear();
    s.Built = true;
}

// A table set before the first use marks the state as built, and the mounts are then not read
// here.
TDriveState& Drives() {
    TDriveState& s = State();
    if (!s.Built)
        Install(DrivesFromMounts(ReadMounts()));
    return s;
}

// The pointer leads into Table, so it holds only until the next Install. With a letter listed
// twice, the first entry wins.
const TDriveEntry* FindDrive(char letter) {
    letter = AsciiUpper(letter);
    for (const TDriveEntry& e : Drives().Table)
        if (e.Letter == letter)
            return &e;
    return nullptr;
}

// lstat does not follow links, so a link whose target is gone still counts as an existing name.
bool Exists(const std::string& native) {
    struct stat st;
    return lstat(native.c_str(), &st) == 0;
}

// CP932 characters that more than one native name converts to: "・" (every character CP932
// lacks, '\', ':' and control bytes), and the few whose Unicode twins glibc folds onto one code.
bool HasAmbiguousChar(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (!IsLead(s[i]) || i + 1 >= s.size())
            continue;
        // The pair is read as one number, lead byte first: 0x81 and 0x45 give 0x8145.
        const unsigned code =
            static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]);
        // Skips the second byte, which could otherwise be taken for a lead byte itself.
        ++i;
        switch (code) {
        case 0x8145: // ・
        case 0x815C: // ― U+2015, U+2014
        case 0x8160: // ～ U+FF5E, U+301C
        case 0x8161: // ∥ U+2225, U+2016
        case 0x817C: // － U+FF0D, U+2212
        case 0x8191: // ￠ U+FFE0, U+00A2
        case 0x8192: // ￡ U+FFE1, U+00A3
        case 0x81CA: // ￢ U+FFE2, U+00AC
            return true;
        default:
            break;
        }
    }
    return false;
}

// The one entry of dir whose CP932 name is name; none when there are several (never guess which).
std::optional<std::string> UniqueEntryNamed(const std::string& dir, std::string_view name) {
    // Converts each name of the folder until a second match turns up, so MapComponent comes here
    // last and only for ambiguous names. If two entries both read "a・.txt", neither is returned. A
    // folder that can't be opened gives none as well.
    TDirStream d(dir);
    if (!d.Get())
        return std::nullopt;
    std::optional<std::string> match;
    bool several = false;
    while (dirent* e = readdir(d.Get())) {
        if (NativeNameToCp932(e->d_name) != name)
            continue;
        if (match) {
            several = true;
            break;
        }
        match = e->d_name;
    }
    return several ? std::nullopt : match;
}

// The native name of one DOS component inside an existing native directory.
std::string MapComponent(const std::string& dir, const std::string& part, bool& found) {
    // ASCII bytes are the same in both encodings, so no lookup is needed. found stays true even if
    // the entry is missing, and non-ASCII names below it are still probed.
    if (IsAscii(part))
        return NativeJoinText(dir, part);
    // The UTF-8 form is tried before the raw bytes, so it wins when a folder holds both.
    std::string utf8 = NativeJoinText(dir, Cp932ToUtf8(part));
    if (Exists(utf8))
        return utf8;
    std::string raw = NativeJoinText(dir, part);
    if (Exists(raw))
        return raw;
    if (HasAmbiguousChar(part))
        if (auto name = UniqueEntryNamed(dir, part))
            return NativeJoinText(dir, *name);
    // Tells the caller to stop probing further down. The UTF-8 form is still returned, so a file
    // about to be created gets a UTF-8 name. This function never sets found back to true; the
    // caller starts it as true.
    found = false;
    return utf8;
}

// The native path of an expanded DOS path ("X:\..."); empty for a drive without an entry.
std::string MapAbsolute(const std::string& full) {
    // full must have the shape ExpandFileNameText gives, at least the three bytes "X:\", since the
    // first byte and everything from the fourth on are used unchecked.
    const TDriveEntry* drive = FindDrive(full[0]);
    if (!drive)
        return std::string();
    TParts parts;
    AppendDosParts(std::string_view(full).substr(3), parts);
    std::string native = drive->Root;
    bool found = true;
    // Goes one component at a time, because each lookup needs the native name of the folder above
    // it.
    for (const std::string& part : parts) {
        if (found) {
            std::string next = MapComponent(native, part, found);
            native = std::move(next);
        } else {
            native = NativeJoinText(native, Cp932ToUtf8(part)); // below a missing folder
        }
    }
    return native;
}

// The number of root components when root is a prefix, else SIZE_MAX; 0 can't mean failure, as it
// is the match of "/". Whole components are compared, so "/mnt/d" is no prefix of "/mnt/data".
size_t PrefixLength(const TParts& root, const TParts& path) {
    if (root.size() > path.size())
        return SIZE_MAX;
    for (size_t i = 0; i < root.size(); ++i)
        if (root[i] != path[i])
            return SIZE_MAX;
    return root.size();
}

// The drive whose root is the longest prefix of a native absolute path, and the parts below it.
const TDriveEntry* FindPlace(const std::string& nativePath, TParts& below) {
    if (nativePath.empty() || nativePath[0] != '/')
        return nullptr;
    const TParts parts = SplitNative(nativePath);
    const TDriveState& s = Drives();
    const TDriveEntry* best = nullptr;
    size_t bestLength = 0;
    // With C: at "/" and D: at "/mnt/d", "/mnt/d/x" matches C: with length 0 and D: with length 2,
    // so D: wins and below becomes {x}. Of equal lengths the earlier entry stays.
    for (size_t i = 0; i < s.Table.size(); ++i) {
        for (const TParts* root : {&s.RootParts[i], &s.RealRootParts[i]}) {
            size_t length = PrefixLength(*root, parts);
            if (length != SIZE_MAX && (!best || length > bestLength)) {
                best = &s.Table[i];
                bestLength = length;
            }
        }
    }
    // below is left untouched when no drive matches.
    if (best)
        below.assign(parts.begin() + static_cast<std::ptrdiff_t>(bestLength), parts.end());
    return best;
}

// "." and ".." of a typed path, from base on; never above the root. fixed counts the leading
// parts that are still base's.
void AppendTypedParts(std::string_view path, TParts& parts, size_t& fixed) {
    size_t start = 0;
    // Bytes can be tested singly here: the text is UTF-8, where the bytes of a multi-byte
    // character are all 0x80 or above. The round at i == size closes the last part.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !IsSep(path[i]))
            continue;
        std::string_view part = path.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".")
            continue;
        if (part != "..") {
            parts.emplace_back(part);
        } else if (!parts.empty()) {
            parts.pop_back();
            // With base {a, b} and fixed 2, typing "..\c" pops b, lowers fixed to 1 and leaves {a,
            // c}, so that c is treated as typed and not as part of the base.
            fixed = std::min(fixed, parts.size());
        }
    }
}

// Tests by a round trip: a character CP932 lacks comes back as "・", and the texts differ.
bool RepresentableInCp932(const std::string& utf8) {
    return IsAscii(utf8) || Cp932ToUtf8(Utf8ToCp932(utf8)) == utf8;
}

// The directory the process started in was never set here: it is its drive's until left.
void KeepFolderBeingLeft() {
    // Must run before chdir, since it asks for the current directory. If the process started in
    // C:\WORK and then enters D:\, this is what lets "C:a.txt" still mean C:\WORK\a.txt.
    TDriveState& s = Drives();
    const std::string left = GetCurrentDirText();
    if (left.empty() || !IsAsciiLetter(left[0]))
        return;
    const int drive = AsciiUpper(left[0]) - 'A';
    if (!s.DriveDirs[drive].empty())
        return;
    s.DriveDirs[drive] = left;
    s.DriveDirsNative[drive] = GetCurrentDirNativeText();
}

// dos must begin with an upper-case letter, as it indexes the arrays. Called only once chdir has
// succeeded, so a failed change leaves the old record in place.
void Remember(const std::string& dos, const std::string& native) {
    TDriveState& s = Drives();
    s.DriveDirs[dos[0] - 'A'] = dos;
    s.DriveDirsNative[dos[0] - 'A'] = native;
    s.LastSet = dos;
    s.LastSetNative = native;
}

std::string NativeCurrentDir() {
    std::string buffer(PATH_MAX, '\0');
    // ERANGE means the path is longer than the buffer, so it is doubled and tried again. Any other
    // error, such as a current directory that was removed, gives an empty text.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

// Compares device and inode, so two spellings of one directory, such as a link and its target, are
// equal.
bool SameDirectory(const std::string& native, const char* other) {
    struct stat a, b;
    return !native.empty() && stat(native.c_str(), &a) == 0 && stat(other, &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A single byte a listed name must not carry: a path separator or drive colon would split the DOS
// path, a control byte would break an exported line or reach a terminal.
bool IsUnsafeNameByte(char c) {
    // Unsigned, because where char is signed a byte such as 0x81 would be negative and pass for a
    // control byte.
    const auto b = static_cast<unsigned char>(c);
    return c == '\\' || c == ':' || b < 0x20 || b == 0x7F;
}

std::string ReplaceUnsafeBytes(std::string name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // A pair is copied whole: its second byte may be 0x5C, which is not a separator there.
        if (IsLead(name[i]) && i + 1 < name.size()) {
            out += name[i];
            out += name[++i];
        } else if (IsUnsafeNameByte(name[i])) {
            out += "\x81\x45"; // ・
        } else {
            out += name[i];
        }
    }
    return out;
}

// Latin-1 "caf\xE9" and "\xE9.txt" hold bytes that read as lead bytes without a second byte:
// each would take the byte after it, a separator in a path or the dot of an extension, as its
// own. Such a byte becomes "・", which is mapped back by looking the name up.
std::string MendLoneLeads(const std::string& name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (size_t i = 0; i < name.size(); ++i) {
        if (!IsLead(name[i])) {
            out += name[i];
        } else if (i + 1 < name.size() && IsTrailByte(static_cast<unsigned char>(name[i + 1]))) {
            out += name[i];
            out += name[++i];
        } else {
            // Only the lead byte is replaced; the byte after it is looked at on its own in the
            // next round.
            out += "\x81\x45";
        }
    }
    return out;
}

// Looks at single bytes, so a pair ending in 0x5C also answers true. That costs just a pass
// through ReplaceUnsafeBytes, which leaves such pairs as they are.
bool HasUnsafeNameByte(const std::string& name) {
    for (char c : name)
        if (IsUnsafeNameByte(c))
            return true;
    return false;
}

} // namespace

const std::vector<TDriveEntry>& DriveTable() {
    return Drives().Table;
}

void SetDriveTable(std::vector<TDriveEntry> table) {
    Install(std::move(table));
}

// Through Install this also forgets the remembered directories, while the process's own current
// directory stays where it is.
void ResetDriveTable() {
    Install(DrivesFromMounts(ReadMounts()));
}

int GetDriveTypeText(const std::string& rootPath) {
    // Accepts "C:", "C:\" and "C:/" and nothing longer.
    if (rootPath.size() < 2 || rootPath.size() > 3 || !IsAsciiLetter(rootPath[0]) ||
        rootPath[1] != ':' || (rootPath.size() == 3 && !IsSep(rootPath[2])))
        return dtNoRootDir;
    const TDriveEntry* drive = FindDrive(rootPath[0]);
    struct stat st;
    // The root is checked on each call, as a medium may have gone since the table was made; the
    // type itself comes from the table.
    if (!drive || stat(drive->Root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return dtNoRootDir;
    return drive->Type;
}

std::string ExpandFileNameText(const std::string& path) {
    if (path.empty())
        return std::string();
    std::string_view rest = path;
    char letter = 0;
    std::string base;
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
        letter = AsciiUpper(path[0]);
        rest.remove_prefix(2);
        // "D:name" starts from D:'s current directory, while "D:\name" has no base and starts at
        // the root.
        if (rest.empty() || !IsSep(rest[0]))
            base = GetDriveCurrentDirText(letter);
    } else {
        // GetCurrentDirText gives at least "X:\" on each of its paths, so the first byte and the
        // substr(3) below are in range.
        base = GetCurrentDirText();
        letter = base[0];
        if (IsSep(rest[0]))
            base.clear();
    }
    // Base and path go through one list so that ".." can climb out of the base: in C:\MEMO,
    // "..\a.txt" gives "C:\a.txt". The letter need not have a drive entry; MapAbsolute is what
    // refuses it.
    TParts parts;
    if (!base.empty())
        AppendDosParts(std::string_view(base).substr(3), parts);
    AppendDosParts(rest, parts);
    return JoinDos(letter, parts);
}

std::string DosToNativeText(const std::string& path) {
    std::string full = ExpandFileNameText(path);
    return full.empty() ? full : MapAbsolute(full);
}

std::string DosToNativeFromText(const std::string& nativeDir, const std::string& relativeDos) {
    // The list starts empty, which is what stops ".." at nativeDir. A leading separator has no
    // effect.
    TParts parts;
    AppendDosParts(relativeDos, parts);
    std::string native = nativeDir;
    bool found = true;
    for (const std::string& part : parts)
        native =
            found ? MapComponent(native, part, found) : NativeJoinText(native, Cp932ToUtf8(part));
    return native;
}

// Works on the text alone and does not need the path to exist. With D: at "/mnt/d",
// "/mnt/d/x/a.txt" gives "D:\x\a.txt". Different native names can end up as one DOS path, so the
// result may not lead back to the same file.
std::string NativeToDosText(const std::string& nativePath) {
    TParts below;
    const TDriveEntry* drive = FindPlace(nativePath, below);
    if (!drive)
        return std::string();
    for (std::string& part : below)
        part = NativeNameToCp932(part);
    return JoinDos(drive->Letter, below);
}

std::string NativeNameToCp932(const std::string& nativeName) {
    if (IsAscii(nativeName))
        return HasUnsafeNameByte(nativeName) ? ReplaceUnsafeBytes(nativeName) : nativeName;
    // Not UTF-8: a name from the Shift-JIS days, taken as it is.
    std::string cp932 =
        IsValidUtf8(nativeName) ? Utf8ToCp932(nativeName) : MendLoneLeads(nativeName);
    // Needed after conversion as well, since a name such as "メモ:1" carries its colon through.
    return HasUnsafeNameByte(cp932) ? ReplaceUnsafeBytes(std::move(cp932)) : cp932;
}

std::string NativeNameToShownUtf8(const std::string& nativeName) {
    std::string text =
        IsValidUtf8(nativeName) ? nativeName : Cp932ToUtf8(NativeNameToCp932(nativeName));
    // Testing bytes is enough, as no byte of a multi-byte UTF-8 character is below 0x80.
    auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    std::string out;
    for (char c : text)
        out += isControl(c) ? std::string("\xE3\x83\xBB") : std::string(1, c); // ・
    return out;
}

std::string TypedPathToNativeText(const std::string& utf8Path, const std::string& nativeDir) {
    if (utf8Path.empty())
        return std::string();
    std::string_view rest = utf8Path;
    TParts parts;
    const TDriveEntry* drive = nullptr;
    if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') {
        drive = FindDrive(rest[0]);
        rest.remove_prefix(2);
        // The folder remembered for this letter can lie under another drive whose root is deeper.
        // Its parts would then count from that other root, so they are dropped and the path starts
        // at this drive's root.
        if (drive && (rest.empty() || !IsSep(rest[0])) &&
            FindPlace(GetDriveCurrentDirNativeText(drive->Letter), parts) != drive)
            parts.clear();
    } else {
        // Without a letter the drive comes from nativeDir, and a leading separator keeps that
        // drive but drops the folders.
        drive = FindPlace(nativeDir, parts);
        if (!rest.empty() && IsSep(rest[0]))
            parts.clear();
    }
    if (!drive)
        return std::string();
    // The parts below this index come from an existing native path and are used as they are,
    // without a lookup by CP932 form.
    size_t fixed = parts.size();
    AppendTypedParts(rest, parts, fixed);
    std::string native = drive->Root;
    bool found = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The typed spelling is tried first. The CP932 lookup is skipped for a name CP932 can't
        // hold, because its "・" form could match a different folder.
        std::string next = NativeJoinText(native, parts[i]);
        // A folder typed with "・" for a character CP932 lacks is found as the listing shows it.
        if (i >= fixed && i + 1 < parts.size() && found && !Exists(next) &&
            RepresentableInCp932(parts[i]))
            next = MapComponent(native, Utf8ToCp932(parts[i]), found);
        native = std::move(next);
    }
    return native;
}

std::string NativeJoinText(const std::string& nativeDir, const std::string& nativeName) {
    if (nativeName.empty())
        return nativeDir;
    if (nativeDir.empty())
        return nativeName;
    // Joining "/" and "etc" gives "/etc", not "//etc".
    if (nativeDir.back() == '/')
        return nativeDir + nativeName;
    std::string out;
    out.reserve(nativeDir.size() + 1 + nativeName.size());
    out += nativeDir;
    out += '/';
    out += nativeName;
    return out;
}

bool SameFileNativeText(const std::string& a, const std::string& b) {
    struct stat x, y;
    // Equal texts count even if no such file exists. Otherwise both must exist; links are
    // followed, and two hard links to one file are the same.
    return a == b || (stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 &&
                      x.st_dev == y.st_dev && x.st_ino == y.st_ino);
}

std::string GetCurrentDirText() {
    TDriveState& s = Drives();
    // Entered through a link, the directory keeps the name it was entered by.
    if (!s.LastSet.empty() && SameDirectory(s.LastSetNative, "."))
        return s.LastSet;
    // Reached when nothing was entered here yet or the process has since moved. If getcwd fails or
    // its result lies on no drive, the last entered directory serves, then the first drive's root.
    std::string dos = NativeToDosText(NativeCurrentDir());
    if (!dos.empty())
        return dos;
    if (!s.LastSet.empty())
        return s.LastSet;
    return std::string{s.Table.empty() ? 'C' : s.Table.front().Letter, ':', '\\'};
}

TResult SetCurrentDirText(const std::string& path) {
    if (path.empty())
        return TResult::Of(ENOENT);
    // Resolved before anything changes, because a relative path depends on the directory being
    // left.
    std::string full = ExpandFileNameText(path);
    std::string native = MapAbsolute(full);
    struct stat st;
    if (native.empty())
        return TResult::Of(ENOENT);
    if (stat(native.c_str(), &st) != 0)
        return TResult::LastError();
    if (!S_ISDIR(st.st_mode))
        return TResult::Of(ENOTDIR);
    KeepFolderBeingLeft();
    if (chdir(native.c_str()) != 0)
        return TResult::LastError();
    Remember(full, native);
    return {};
}

std::string GetDriveCurrentDirText(char letter) {
    letter = AsciiUpper(letter);
    std::string current = GetCurrentDirText();
    // The current drive is answered live, since its remembered entry can be older than the
    // process's real directory.
    if (current[0] == letter)
        return current;
    // The range test comes first because the letter is used as an index.
    if (letter >= 'A' && letter <= 'Z' && !Drives().DriveDirs[letter - 'A'].empty())
        return Drives().DriveDirs[letter - 'A'];
    return std::string{letter, ':', '\\'};
}

TResult SetCurrentDirNativeText(const std::string& nativeDir) {
    const std::string dos = NativeToDosText(nativeDir);
    struct stat st;
    // A relative nativeDir fails here too, as only absolute paths lie on a drive.
    if (dos.empty())
        return TResult::Of(ENOENT);
    if (stat(nativeDir.c_str(), &st) != 0)
        return TResult::LastError();
    if (!S_ISDIR(st.st_mode))
        return TResult::Of(ENOTDIR);
    KeepFolderBeingLeft();
    if (chdir(nativeDir.c_str()) != 0)
        return TResult::LastError();
    // Keeps nativeDir as given, so a folder entered through a link is reported by the link's name.
    Remember(dos, nativeDir);
    return {};
}

// Falls back as GetCurrentDir does, so that the two name one directory.
std::string GetCurrentDirNativeText() {
    TDriveState& s = Drives();
    if (!s.LastSet.empty() && SameDirectory(s.LastSetNative, "."))
        return s.LastSetNative;
    std::string native = NativeCurrentDir();
    if (!NativeToDosText(native).empty())
        return native;
    if (!s.LastSet.empty())
        return s.LastSetNative;
    return s.Table.empty() ? std::string("/") : s.Table.front().Root;
}

std::string GetDriveCurrentDirNativeText(char letter) {
    letter = AsciiUpper(letter);
    if (GetCurrentDirText()[0] == letter)
        return GetCurrentDirNativeText();
    TDriveState& s = Drives();
    // Tests the DOS form, as GetDriveCurrentDirText does, so that both functions answer from the
    // same source.
    if (letter >= 'A' && letter <= 'Z' && !s.DriveDirs[letter - 'A'].empty())
        return s.DriveDirsNative[letter - 'A'];
    const TDriveEntry* drive = FindDrive(letter);
    return drive ? drive->Root : std::string();
}

// The names are views into path, so its text must outlive them. "C:\MEMO\\a.txt" gives {C:, MEMO,
// a.txt}.
std::vector<std::string_view> SplitDosPath(std::string_view path) {
    std::vector<std::string_view> names;
    size_t start = 0;
    auto take = [&](size_t end) {
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    };
    for (size_t i = 0; i < path.size(); i += CharLength(path, i))
        if (IsSep(path[i]))
            take(i);
    take(path.size());
    return names;
}

// "C:a.txt" gives "a.txt", and a path ending in '\' gives an empty name.
std::string ExtractFileName(const std::string& path) {
    return path.substr(FileNameStart(path));
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    size_t dot = std::string::npos;
    // The search starts at the file name, so a dot in a folder is not taken for an extension:
    // "C:\A.B\memo" with ".txt" becomes "C:\A.B\memo.txt". ext brings its own dot.
    for (size_t i = FileNameStart(path); i < path.size(); i += CharLength(path, i))
        if (path[i] == '.')
            dot = i;
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

int GetDriveType(const TDosPath& rootPath) {
    return GetDriveTypeText(rootPath.Str());
}

TDosPath ExpandFileName(const TDosPath& path) {
    return TDosPath(ExpandFileNameText(path.Str()));
}

TNativePath DosToNative(const TDosPath& path) {
    return TNativePath(DosToNativeText(path.Str()));
}

TNativePath DosToNativeFrom(const TNativePath& nativeDir, const std::string& relativeDos) {
    return TNativePath(DosToNativeFromText(nativeDir.Str(), relativeDos));
}

TDosPath NativeToDos(const TNativePath& nativePath) {
    return TDosPath(NativeToDosText(nativePath.Str()));
}

TNativePath TypedPathToNative(const std::string& utf8Path, const TNativePath& nativeDir) {
    return TNativePath(TypedPathToNativeText(utf8Path, nativeDir.Str()));
}

TNativePath NativeJoin(const TNativePath& nativeDir, const std::string& nativeName) {
    return TNativePath(NativeJoinText(nativeDir.Str(), nativeName));
}

bool SameFileNative(const TNativePath& a, const TNativePath& b) {
    return SameFileNativeText(a.Str(), b.Str());
}

TDosPath GetCurrentDir() {
    return TDosPath(GetCurrentDirText());
}

TResult SetCurrentDir(const TDosPath& path) {
    return SetCurrentDirText(path.Str());
}

TDosPath GetDriveCurrentDir(char letter) {
    return TDosPath(GetDriveCurrentDirText(letter));
}

TResult SetCurrentDirNative(const TNativePath& nativeDir) {
    return SetCurrentDirNativeText(nativeDir.Str());
}

TNativePath GetCurrentDirNative() {
    return TNativePath(GetCurrentDirNativeText());
}

// Empty until a change has succeeded. It can differ from GetCurrentDir once the process's
// directory is changed by other means.
TDosPath EnteredDir() {
    return TDosPath(Drives().LastSet);
}

TNativePath EnteredDirNative() {
    return TNativePath(Drives().LastSetNative);
}

TNativePath GetDriveCurrentDirNative(char letter) {
    return TNativePath(GetDriveCurrentDirNativeText(letter));
}
