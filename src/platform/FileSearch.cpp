#include "platform/FileSearch.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/ByteClass.h"
#include "platform/Cp932.h"
#include "platform/DirectoryProbe.h"
#include "platform/DosPath.h"
#include "platform/LocalTimes.h"
#include "platform/OrderedCalls.h"
#include "platform/PosixFile.h"

namespace {

bool SameChar(std::string_view a, size_t i, size_t lenA, std::string_view b, size_t j,
              size_t lenB) {
    if (lenA != lenB)
        return false;
    if (lenA == 1)
        return AsciiUpper(a[i]) == AsciiUpper(b[j]);
    return a[i] == b[j] && a[i + 1] == b[j + 1];
}

// A '?' followed by nothing but '?'s up to a '.' or the end of the mask also matches nothing, so
// that "a?.txt" takes "a.txt" and "a??" takes "a".
bool MayMatchNothing(std::string_view mask, size_t m) {
    while (m < mask.size() && mask[m] == '?')
        ++m;
    return m == mask.size() || mask[m] == '.';
}

// Adds the mask positions reached from those set without taking a character of the name.
// '*', '?' and '.' are never trail bytes, so every position set is a character's start.
void FollowEmpty(std::string_view mask, std::vector<unsigned char>& at) {
    for (size_t m = 0; m < mask.size(); m += CharLength(mask, m))
        if (at[m] && (mask[m] == '*' || (mask[m] == '?' && MayMatchNothing(mask, m))))
            at[m + 1] = 1;
}

// '*' and '?' over whole characters: the set of mask positions the name so far can have reached,
// carried one name character at a time.
bool Wild(std::string_view name, std::string_view mask) {
    std::vector<unsigned char> at(mask.size() + 1, 0), next(mask.size() + 1, 0);
    at[0] = 1;
    FollowEmpty(mask, at);
    for (size_t n = 0; n < name.size();) {
        const size_t nameLen = CharLength(name, n);
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t m = 0; m < mask.size();) {
            const size_t maskLen = CharLength(mask, m);
            if (at[m]) {
                if (mask[m] == '*')
                    next[m] = 1;
                else if (mask[m] == '?' || SameChar(mask, m, maskLen, name, n, nameLen))
                    next[m + maskLen] = 1;
                any = any || next[m] || next[m + maskLen];
            }
            m += maskLen;
        }
        if (!any)
            return false;
        FollowEmpty(mask, next);
        at.swap(next);
        n += nameLen;
    }
    return at[mask.size()] != 0;
}

bool HasDot(std::string_view name) {
    return name.find('.') != std::string_view::npos;
}

bool MatchesEverything(std::string_view mask) {
    return mask == "*" || mask == "*.*";
}

bool MayBeRegular(unsigned char type) {
    return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
}

// Plain ASCII without what NativeNameToCp932 replaces is its own CP932 name.
bool NeedsConversion(const char* name) {
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x7F || c < 0x20 || c == '\\' || c == ':')
            return true;
    }
    return false;
}

std::string Cp932Name(const char* native) {
    return NeedsConversion(native) ? NativeNameToCp932(native) : std::string(native);
}

// One directory entry on its way through the search.
struct TEntry {
    TFoundFile File;        // Native is set when it is added, the rest by LookAt
    bool MaybeLink = false; // as the directory tells the entry's type
    bool Regular = false;
    bool Shared = false; // see FindFiles
    bool Dir = false;    // a subdirectory, when they are asked for
    int Failure = 0;     // what keeps the folder's files from being looked at
};

uint32_t FileAttr(const struct stat& st) {
    return (st.st_mode & S_IWUSR) ? uint32_t(faArchive) : uint32_t(faArchive | faReadOnly);
}

// The name, the mask and the status: all that may run away from the caller's thread. dirs: the
// subdirectories are wanted too, whatever the mask. times: the listing's local times, if any.
void LookAt(int dirFd, std::string_view mask, bool all, bool dirs, TEntry& entry,
            TLocalTimes* times) {
    const char* raw = entry.File.Native.c_str();
    entry.File.Name = Cp932Name(raw);
    struct stat st;
    if (!all && !MatchesMask(entry.File.Name, mask)) {
        // Only a link or an entry of unknown type may be a folder here.
        entry.Dir =
            dirs && entry.MaybeLink && fstatat(dirFd, raw, &st, 0) == 0 && S_ISDIR(st.st_mode);
        return;
    }
    entry.Shared = entry.MaybeLink;
    if (fstatat(dirFd, raw, &st, 0) != 0) {
        // A link to nothing or out of reach is no plain file. The entry itself out of reach is a
        // folder that can be read but not entered: its files can't be listed.
        if (errno != ENOENT && fstatat(dirFd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno != ENOENT)
            entry.Failure = errno;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        entry.Dir = dirs && S_ISDIR(st.st_mode);
        return;
    }
    entry.Regular = true;
    entry.Shared = entry.Shared || st.st_nlink > 1;
    entry.File.Size = st.st_size;
    entry.File.Attr = FileAttr(st);
    entry.File.Time = times ? times->PackDos(st.st_mtime) : PackDosDateTime(st.st_mtime);
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask.ends_with(".*")) {
        // "abc*.*" also takes "abcd": a name without a dot has an empty extension.
        return Wild(name, mask) || (!HasDot(name) && Wild(name, mask.substr(0, mask.size() - 2)));
    }
    if (mask.ends_with('.'))
        return !HasDot(name) && Wild(name, mask.substr(0, mask.size() - 1));
    return Wild(name, mask);
}

bool IsListableMask(std::string_view mask) {
    if (mask.empty())
        return false;
    for (size_t i = 0; i < mask.size(); i += CharLength(mask, i))
        if (mask[i] == '\\' || mask[i] == '/' || mask[i] == ':')
            return false;
    return true;
}

TResult FindFiles(const TNativePath& nativeDir, std::string_view mask,
                  const std::function<void(TFoundFile&&)>& found, bool* shared,
                  std::vector<TSubDir>* subdirs) {
    if (!IsListableMask(mask)) {
        if (subdirs)
            SearchSubDirs(nativeDir, *subdirs);
        return TResult::Of(EINVAL);
    }
    int fd = open(nativeDir.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return TResult::LastError();
    TDirStream dir(fd);
    if (!dir.Get())
        return dir.Failure();
    const bool all = MatchesEverything(mask);
    int failure = 0;
    // The status calls may run on workers; the files are reported here, in the directory's order.
    const bool dirs = subdirs != nullptr;
    TLocalTimes times;
    TOrderedCalls<TEntry> calls(
        [fd, mask, all, dirs, &times](TEntry& entry) {
            LookAt(fd, mask, all, dirs, entry, &times);
        },
        [&](TEntry& entry) {
            if (entry.Failure != 0 && failure == 0)
                failure = entry.Failure;
            if (entry.Shared && shared)
                *shared = true;
            if (entry.Regular)
                found(std::move(entry.File));
            else if (entry.Dir)
                subdirs->push_back({std::move(entry.File.Name), std::move(entry.File.Native)});
        });
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir.Get());
        if (!entry) {
            const int readFailure = errno;
            calls.Finish();
            return TResult::Of(readFailure != 0 ? readFailure : failure);
        }
        const char* raw = entry->d_name;
        if (raw[0] == '.')
            continue;
        if (entry->d_type == DT_DIR && subdirs)
            subdirs->push_back({Cp932Name(raw), raw});
        if (!MayBeRegular(entry->d_type))
            continue;
        TEntry next;
        next.File.Native = raw;
        next.MaybeLink = entry->d_type != DT_REG;
        calls.Add(std::move(next));
    }
}

bool SearchFiles(const TNativePath& nativeDir, std::string_view mask,
                 const std::function<void(TFoundFile&&)>& found, bool* shared,
                 std::vector<TSubDir>* subdirs) {
    return static_cast<bool>(FindFiles(nativeDir, mask, found, shared, subdirs));
}

TEntryKind LookAtEntry(const TDirectoryProbe& dir, const std::string& native, std::string_view mask,
                       TFoundFile& file, bool& shared) {
    TEntry entry;
    entry.File.Native = native;
    entry.File.Name = NeedsConversion(native.c_str()) ? NativeNameToCp932(native) : native;
    shared = false;
    const int fd = dir.Descriptor();
    const bool exists = dir.FileExists(native);
    if (fd >= 0 && !native.empty() && native.find('/') == std::string::npos) {
        struct stat own;
        if (fstatat(fd, native.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) {
            // A second name anywhere shares the file; a link only where it could be listed.
            entry.MaybeLink = S_ISLNK(own.st_mode);
            shared = !S_ISDIR(own.st_mode) && own.st_nlink > 1;
        }
        if (native[0] != '.' && IsListableMask(mask)) {
            LookAt(fd, mask, MatchesEverything(mask), false, entry, nullptr);
            shared = shared || entry.Shared;
        }
    }
    file = std::move(entry.File);
    if (!exists)
        return TEntryKind::Absent;
    return entry.Regular ? TEntryKind::Listed : TEntryKind::Present;
}

bool FileExistsNative(const TNativePath& nativePath) {
    struct stat st;
    return !nativePath.Empty() && stat(nativePath.CStr(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileExists(const TDosPath& path) {
    return !path.Empty() && FileExistsNative(DosToNative(path));
}

TNativePath FileInAnyCase(const TNativePath& typedPath) {
    const std::string& nativePath = typedPath.Str();
    const size_t slash = nativePath.rfind('/');
    struct stat st;
    if (slash == std::string::npos || lstat(nativePath.c_str(), &st) == 0)
        return typedPath;
    const std::string dirPath = slash == 0 ? "/" : nativePath.substr(0, slash);
    const std::string_view name = std::string_view(nativePath).substr(slash + 1);
    int fd = open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return typedPath;
    TDirStream dir(fd);
    if (!dir.Get())
        return typedPath;
    std::string match;
    while (dirent* entry = readdir(dir.Get())) {
        if (!SameAsciiText(entry->d_name, name) || fstatat(fd, entry->d_name, &st, 0) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (!match.empty())
            return typedPath; // never guess which of several is meant
        match = entry->d_name;
    }
    return match.empty() ? typedPath : NativeJoin(TNativePath(dirPath), match);
}
