/*
 * Turns directory entries into what a listing reports, and answers the mask and existence
 * questions around it. LookAtName does the central work: one name against one mask, then one
 * status call, with LookAtEntry wrapping it for a single entry. FindFiles unpacks the batches of
 * FindFileBatches into single files, and SearchFiles reduces its result to a bool. The existence
 * tests are looser than a listing: they accept whatever is no directory, a FIFO included. The
 * state kept between calls is MatchesMask's small cache, one per thread.
 */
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
#include "platform/EntryLook.h"
#include "platform/FileMask.h"
#include "platform/LocalTimes.h"
#include "platform/PosixFile.h"

namespace {

// The owner's write bit alone decides, whoever runs the program: mode 0644 gives 0x20, mode 0444
// gives 0x21.
uint32_t FileAttr(const struct stat& st) {
    return (st.st_mode & S_IWUSR) ? uint32_t(faArchive) : uint32_t(faArchive | faReadOnly);
}

} // namespace

// Printable ASCII except backslash and colon passes through unchanged, so "readme.txt" needs no
// conversion while "a:b" does.
bool NeedsConversion(const char* native) {
    for (const char* p = native; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x7F || c < 0x20 || c == '\\' || c == ':')
            return true;
    }
    return false;
}

std::string Cp932Name(const char* native) {
    return NeedsConversion(native) ? NativeNameToCp932(native) : std::string(native);
}

// Matches by name, the CP932 form, but asks for the status by raw, the native one. A default
// result with Failure 0 means there is nothing to list; a name the mask refuses costs a status
// call only when it may be a link to a folder that the caller wants.
TEntryLook LookAtName(int dirFd, const TFileMask& mask, bool dirs, const char* raw,
                      std::string_view name, bool maybeLink, TLocalTimes* times) {
    TEntryLook look;
    struct stat st;
    if (!mask.MatchesEverything() && !mask.Matches(name)) {
        // Only a link or an entry of unknown type may be a folder here.
        look.Dir = dirs && maybeLink && fstatat(dirFd, raw, &st, 0) == 0 && S_ISDIR(st.st_mode);
        return look;
    }
    // Set before the status call, so that a link to nothing is still reported as shared.
    look.Shared = maybeLink;
    if (fstatat(dirFd, raw, &st, 0) != 0) {
        // A link to nothing or out of reach is no plain file. The entry itself out of reach is a
        // folder that can be read but not entered: its files can't be listed.
        if (errno != ENOENT && fstatat(dirFd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno != ENOENT)
            look.Failure = errno;
        return look;
    }
    // A FIFO, socket or device leaves here with neither Dir nor Regular set.
    if (!S_ISREG(st.st_mode)) {
        look.Dir = dirs && S_ISDIR(st.st_mode);
        return look;
    }
    look.Regular = true;
    // The status followed the link, so the count is that of the target file.
    look.Shared = look.Shared || st.st_nlink > 1;
    look.Size = st.st_size;
    look.Attr = FileAttr(st);
    look.Time = times ? times->PackDos(st.st_mtime) : PackDosDateTime(st.st_mtime);
    return look;
}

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
    // Slots are refilled in turn, 0, 1, 2, 3, then 0 again. A hit does not move the turn, so the
    // mask compiled longest ago goes first, even if it was just used.
    oldest = (oldest + 1) % kept.size();
    fresh.Text = mask;
    fresh.Mask = TFileMask(mask);
    return fresh.Mask.Matches(name);
}

bool IsListableMask(std::string_view mask) {
    if (mask.empty())
        return false;
    // Steps by whole characters, because the second byte of a CP932 character can be 0x5C: in 0x83
    // 0x5C it is no backslash.
    for (size_t i = 0; i < mask.size(); i += CharLength(mask, i))
        if (mask[i] == '\\' || mask[i] == '/' || mask[i] == ':')
            return false;
    return true;
}

TResult FindFiles(TWorkerPool& workers, const TNativePath& nativeDir, std::string_view mask,
                  const std::function<void(TFoundFile&&)>& found, bool* shared,
                  std::vector<TSubDir>* subdirs, const TReadAlong* readAlong) {
    return FindFileBatches(
        workers, nativeDir, mask,
        [&](TFoundBatch&& batch) {
            // Only ever set, never cleared: the caller gives it its starting value.
            if (batch.Shared && shared)
                *shared = true;
            for (TFoundBatch::TFile& file : batch.Files) {
                // Found leaves Read empty, so the read-along's text is moved over separately.
                TFoundFile next = batch.Found(file);
                next.Read = std::move(file.Read);
                found(std::move(next));
            }
            if (subdirs)
                for (TSubDir& dir : batch.SubDirs)
                    subdirs->push_back(std::move(dir));
        },
        subdirs != nullptr, readAlong);
}

bool SearchFiles(TWorkerPool& workers, const TNativePath& nativeDir, std::string_view mask,
                 const std::function<void(TFoundFile&&)>& found, bool* shared,
                 std::vector<TSubDir>* subdirs) {
    return static_cast<bool>(FindFiles(workers, nativeDir, mask, found, shared, subdirs));
}

TEntryKind LookAtEntry(const TDirectoryProbe& dir, const std::string& native, std::string_view mask,
                       TFoundFile& file, bool& shared) {
    file = TFoundFile();
    file.Native = native;
    file.Name = Cp932Name(native.c_str());
    shared = false;
    const int fd = dir.Descriptor();
    const bool exists = dir.FileExists(native);
    bool regular = false;
    // A slash in the name would lead the status calls out of the probed folder.
    if (fd >= 0 && !native.empty() && native.find('/') == std::string::npos) {
        struct stat own;
        bool link = false;
        if (fstatat(fd, native.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) {
            // A second name anywhere shares the file; a link only where it could be listed.
            link = S_ISLNK(own.st_mode);
            // Folders are left out, since their link count commonly grows with their subfolders.
            shared = !S_ISDIR(own.st_mode) && own.st_nlink > 1;
        }
        // Hidden names are never listed, but can still come out as Present below.
        if (native[0] != '.' && IsListableMask(mask)) {
            const TEntryLook look =
                LookAtName(fd, TFileMask(mask), false, native.c_str(), file.Name, link, nullptr);
            shared = shared || look.Shared;
            regular = look.Regular;
            if (regular) {
                file.Size = look.Size;
                file.Attr = look.Attr;
                file.Time = look.Time;
            }
        }
    }
    // The probe's answer outranks the look, and shared keeps its value even for Absent.
    if (!exists)
        return TEntryKind::Absent;
    return regular ? TEntryKind::Listed : TEntryKind::Present;
}

// Follows links, so a link to nothing or to a folder gives false, as does any failure of the
// status call.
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
    // Asks about the entry itself, so that even a broken link of the exact name keeps the typed
    // path.
    if (slash == std::string::npos || lstat(nativePath.c_str(), &st) == 0)
        return typedPath;
    // For "/Foo" the slash is at 0 and the part before it is empty, so the root is named outright.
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
        // The cheap name comparison comes first, so only candidates cost a status call; links to
        // regular files count.
        if (!SameAsciiText(entry->d_name, name) || fstatat(fd, entry->d_name, &st, 0) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (!match.empty())
            return typedPath; // never guess which of several is meant
        // Copied, as the next readdir may overwrite the entry.
        match = entry->d_name;
    }
    return match.empty() ? typedPath : NativeJoin(TNativePath(dirPath), match);
}
