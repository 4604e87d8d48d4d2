#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Paths.h"
#include "platform/Result.h"
#include "platform/SubDirs.h"
#include "platform/WorkerPool.h"

// File attributes, as Windows numbers them.
enum : uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
};

// What a directory search yields for one file.
struct TFoundFile {
    std::string Name;   // CP932
    int64_t Size = 0;   // bytes
    uint32_t Attr = 0;  // fa* bits
    uint32_t Time = 0;  // local last-write time packed as DOS date (high 16) and time (low 16)
    std::string Native; // the native name, to reach this very file later
    std::string Read;   // what the search's read-along gave for the file, if it was given one
};

// How many of a file's first bytes a read-along may be handed.
constexpr size_t ReadAlongHead = 4096;

// Work done on a listed file right after its status, on the same thread (the file's memo, while its
// name is fresh in the system's caches); it must touch nothing but what it is given. head, when
// given, holds the file's first bytes as one read of up to ReadAlongHead bytes gave them, from the
// file opened as TReadOnlyFile::OpenIn opens it, a shorter head being the whole file; it is given
// for files of many at once, and where it is not, the read-along reads the file itself.
using TReadAlong = std::function<std::string(const TFoundFile& file, const std::string_view* head)>;

// Packs a time as DOS date and time in local time; times outside 1980..2107 are clamped.
uint32_t PackDosDateTime(int64_t unixSeconds);

// True when the name matches the mask by TFileMask's rule. The last few masks of each thread are
// kept compiled.
bool MatchesMask(std::string_view name, std::string_view mask);

// A mask that can be listed at all: not empty, and no path separator or drive colon in it (such a
// mask would list another folder while the commands act on the listed one).
bool IsListableMask(std::string_view mask);

// Lists the regular, non-hidden files of a native directory whose CP932 names match the mask, in
// the order the file system returns them. Directories, FIFOs, sockets, devices and broken links are
// skipped; a link to a regular file is listed. Fails with EINVAL for a mask that can't be listed,
// the error of opening or reading the directory, or that of looking at a matching entry (EACCES
// for a folder that can be read but not entered), after the files that could be looked at were
// listed. The status calls run many at once on workers when they take long (a network mount, a
// cold disk); found always runs on the calling thread. shared, when given, is set when
// an entry the mask takes may change without a change of its own name being reported: a link
// (also one to nothing), or a file with other names. subdirs, when given, gets what SearchSubDirs
// would find, whatever the mask, from the same read of the directory. readAlong, when given, fills
// each listed file's Read.
TResult FindFiles(TWorkerPool& workers, const TNativePath& nativeDir, std::string_view mask,
                  const std::function<void(TFoundFile&&)>& found, bool* shared = nullptr,
                  std::vector<TSubDir>* subdirs = nullptr, const TReadAlong* readAlong = nullptr);
// Files found together, their names in one block: what a search hands over from a worker at once.
struct TFoundBatch {
    struct TFile {
        uint32_t NameAt = 0, NameLength = 0; // the CP932 name in Bytes
        // The native name in Bytes: the name's own place when it is the same bytes.
        uint32_t NativeAt = 0, NativeLength = 0;
        int64_t Size = 0;
        uint32_t Attr = 0;
        uint32_t Time = 0;
        std::string Read;
    };
    std::vector<char> Bytes;
    std::vector<TFile> Files;
    std::vector<TSubDir> SubDirs; // when asked for
    bool Shared = false;          // as FindFiles sets shared
    int Failure = 0;              // the first failure of looking at an entry, 0 for none
    // The folder's own size in bytes, in the first batch (0 in the others): a hint of how many
    // entries it holds, as most file systems grow a folder with its entries.
    uint64_t FolderSize = 0;

    std::string_view Name(const TFile& f) const { return {Bytes.data() + f.NameAt, f.NameLength}; }
    std::string_view Native(const TFile& f) const {
        return {Bytes.data() + f.NativeAt, f.NativeLength};
    }
    // The file as FindFiles reports it, without its read-along.
    TFoundFile Found(const TFile& f) const {
        TFoundFile found;
        found.Name = Name(f);
        found.Native = Native(f);
        found.Size = f.Size;
        found.Attr = f.Attr;
        found.Time = f.Time;
        return found;
    }
};
// Lists as FindFiles does, a batch of files at a time, the batches in the directory's order, each
// whole: the files' names and statuses (and subdirs' names) were worked out where the batch was
// looked at, so taking one costs little on the calling thread. Fails as FindFiles does. first,
// when given, runs on a worker while the folder's first blocks are read, and no entry is looked
// at before it has returned; what it raises is raised here.
TResult FindFileBatches(TWorkerPool& workers, const TNativePath& nativeDir, std::string_view mask,
                        const std::function<void(TFoundBatch&&)>& found, bool subdirs = false,
                        const TReadAlong* readAlong = nullptr,
                        const std::function<void()>& first = {});
// The same; false on any error (nothing is reported then).
bool SearchFiles(TWorkerPool& workers, const TNativePath& nativeDir, std::string_view mask,
                 const std::function<void(TFoundFile&&)>& found, bool* shared = nullptr,
                 std::vector<TSubDir>* subdirs = nullptr);

class TDirectoryProbe;

// What one entry of a directory is now: a file FindFiles lists (with the mask), or not listed but
// an existing entry that is no directory, or neither.
enum class TEntryKind { Listed, Present, Absent };
// Looks at one native name as FindFiles and the existence test do; file gets the name (CP932 and
// native) in every case, and the rest when the entry is listed. shared as FindFiles sets it.
TEntryKind LookAtEntry(const TDirectoryProbe& dir, const std::string& native, std::string_view mask,
                       TFoundFile& file, bool& shared);

// True when a native path names an existing entry that is not a directory.
bool FileExistsNative(const TNativePath& nativePath);
// The same for a DOS path.
bool FileExists(const TDosPath& path);

// nativePath itself when it names an entry or its folder holds no single regular file of its name
// in other ASCII letter case; else that file's path.
TNativePath FileInAnyCase(const TNativePath& nativePath);
