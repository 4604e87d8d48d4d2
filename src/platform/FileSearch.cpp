#include "platform/FileSearch.h"

#include <array>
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
#include "platform/FileMask.h"
#include "platform/FileRing.h"
#include "platform/LocalTimes.h"
#include "platform/OrderedCalls.h"
#include "platform/PosixFile.h"

namespace {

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
void LookAt(int dirFd, const TFileMask& mask, bool dirs, TEntry& entry, TLocalTimes* times) {
    const char* raw = entry.File.Native.c_str();
    entry.File.Name = Cp932Name(raw);
    struct stat st;
    if (!mask.MatchesEverything() && !mask.Matches(entry.File.Name)) {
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

// The read-along of every listed file of a batch. The heads of the plain files come through this
// thread's ring, many at once, where there is one; a link is left to the read-along, which follows
// it only after a status.
void ReadAlongAll(int dirFd, const TReadAlong& readAlong, TEntry* entries, size_t count) {
    TFileRing* ring = TFileRing::ForThisThread();
    thread_local std::vector<char> heads;
    std::array<const char*, TFileRing::MaxFiles> names;
    std::array<TEntry*, TFileRing::MaxFiles> files;
    std::array<long, TFileRing::MaxFiles> got;
    size_t waiting = 0;
    auto readWaiting = [&] {
        heads.resize(waiting * ReadAlongHead);
        const bool read = ring && ring->ReadHeads(dirFd, names.data(), waiting, heads.data(),
                                                  ReadAlongHead, got.data());
        for (size_t k = 0; k < waiting; ++k) {
            TFoundFile& file = files[k]->File;
            if (!read || got[k] < 0) {
                file.Read = readAlong(file, nullptr);
                continue;
            }
            const std::string_view head(heads.data() + k * ReadAlongHead,
                                        static_cast<size_t>(got[k]));
            file.Read = readAlong(file, &head);
        }
        waiting = 0;
    };
    for (size_t i = 0; i < count; ++i) {
        TEntry& entry = entries[i];
        if (!entry.Regular)
            continue;
        if (!ring || entry.MaybeLink || entry.File.Size == 0) {
            entry.File.Read = readAlong(entry.File, nullptr);
            continue;
        }
        names[waiting] = entry.File.Native.c_str();
        files[waiting++] = &entry;
        if (waiting == names.size())
            readWaiting();
    }
    if (waiting > 0)
        readWaiting();
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
    // The last masks this thread matched, so that many names against a few masks compile each
    // mask once and allocate nothing. An empty entry is the empty mask, which is right for it.
    struct TKept {
        std::string Text;
        TFileMask Mask{""};
    };
    thread_local std::array<TKept, 4> kept;
    thread_local size_t oldest = 0;
    for (const TKept& k : kept)
        if (k.Text == mask)
            return k.Mask.Matches(name);
    TKept& fresh = kept[oldest];
    oldest = (oldest + 1) % kept.size();
    fresh.Text = mask;
    fresh.Mask = TFileMask(mask);
    return fresh.Mask.Matches(name);
}

bool IsListableMask(std::string_view mask) {
    if (mask.empty())
        return false;
    for (size_t i = 0; i < mask.size(); i += CharLength(mask, i))
        if (mask[i] == '\\' || mask[i] == '/' || mask[i] == ':')
            return false;
    return true;
}

TResult FindFiles(TWorkerPool& workers, const TNativePath& nativeDir, std::string_view mask,
                  const std::function<void(TFoundFile&&)>& found, bool* shared,
                  std::vector<TSubDir>* subdirs, const TReadAlong* readAlong) {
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
    const TFileMask matcher(mask);
    int failure = 0;
    // The status calls may run on workers; the files are reported here, in the directory's order.
    const bool dirs = subdirs != nullptr;
    TLocalTimes times;
    TOrderedCalls<TEntry> calls(
        [fd, &matcher, dirs, &times, readAlong](TEntry& entry) {
            LookAt(fd, matcher, dirs, entry, &times);
            if (entry.Regular && readAlong)
                entry.File.Read = (*readAlong)(entry.File, nullptr);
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
        },
        [fd, &matcher, dirs, &times, readAlong](TEntry* entries, size_t count) {
            for (size_t i = 0; i < count; ++i)
                LookAt(fd, matcher, dirs, entries[i], &times);
            if (readAlong)
                ReadAlongAll(fd, *readAlong, entries, count);
        },
        workers);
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

bool SearchFiles(TWorkerPool& workers, const TNativePath& nativeDir, std::string_view mask,
                 const std::function<void(TFoundFile&&)>& found, bool* shared,
                 std::vector<TSubDir>* subdirs) {
    return static_cast<bool>(FindFiles(workers, nativeDir, mask, found, shared, subdirs));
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
            LookAt(fd, TFileMask(mask), false, entry, nullptr);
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
