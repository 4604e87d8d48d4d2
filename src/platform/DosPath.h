#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/Paths.h"
#include "platform/Result.h"

// The DOS-style namespace over POSIX. Program paths look like "C:\MEMO\980315_a.txt" (CP932, '\' or
// '/' as separators); each drive letter maps to a native root directory. Native paths are the bytes
// the kernel takes; outside src/platform they are opaque tokens handed back to this layer. The two
// are of the two types of platform/Paths.h.

// Drive types, numbered as Windows numbers them.
enum TDriveType : int {
    dtUnknown = 0,
    dtNoRootDir = 1,
    dtRemovable = 2,
    dtFixed = 3,
    dtRemote = 4,
    dtCdRom = 5,
    dtRamDisk = 6,
};

struct TDriveEntry {
    char Letter;      // 'A'..'Z'
    std::string Root; // native root, no trailing slash except "/"
    int Type;         // TDriveType of the mount when the table was made
};

// The drive table: by default C: is "/" and every mount point under /media, /run/media and /mnt
// gets the next letter from D: on, in path order. Made once on first use.
const std::vector<TDriveEntry>& DriveTable();
// Replaces the table (tests); also resets the per-drive current directories.
void SetDriveTable(std::vector<TDriveEntry> table);
// Rebuilds the default table from the mount table.
void ResetDriveTable();

// Type of a drive root such as "C:\" (dtNoRootDir when the letter has no entry or its root is
// gone).
int GetDriveType(const TDosPath& rootPath);

// The absolute DOS form of a path: a relative path is taken from the current directory ("D:name"
// from D:'s current directory, "\name" from the current drive's root), "." and ".." are resolved
// lexically and never climb above the root. Keeps a final backslash only at a drive root.
TDosPath ExpandFileName(const TDosPath& path);

// The native path of a DOS path (made absolute first). Components are converted to UTF-8; a
// component whose UTF-8 form does not exist while its raw bytes do maps to the raw bytes.
TNativePath DosToNative(const TDosPath& path);

// The native path of a DOS path relative to a native directory (a listed folder, which its DOS path
// may not tell apart from another), its names mapped as DosToNative maps them; ".." stops at
// nativeDir.
TNativePath DosToNativeFrom(const TNativePath& nativeDir, const std::string& relativeDos);

// The DOS path of a native absolute path: the drive whose root is the longest prefix, components
// converted to CP932 by NativeNameToCp932 (raw bytes that are not UTF-8 are kept as CP932).
// Empty when no drive's root is a prefix.
TDosPath NativeToDos(const TNativePath& nativePath);

// A native file name (one component) as CP932 text. '\', ':' and the control bytes 0x00-0x1F and
// 0x7F become "・", as characters CP932 lacks do: the name is shown, exported and printed.
std::string NativeNameToCp932(const std::string& nativeName);

// A native file name as the window shows it, in UTF-8: the name itself when it is UTF-8, else as
// its CP932 form reads; control characters (0x00-0x1F, 0x7F) as "・".
std::string NativeNameToShownUtf8(const std::string& nativeName);

// The native path of a path typed as Unicode text (UTF-8, the native form of its names): a
// relative path is taken from the native directory nativeDir, "\name" or "/name" from its drive's
// root, "X:\..." from drive X's root; '\' and '/' separate, "." and ".." are resolved and never
// climb above the root. The last name is kept as typed; a folder before it that does not exist
// under its typed name is looked up by its CP932 form as DosToNative does. Empty for an empty text,
// a drive without an entry, or a nativeDir on no drive.
TNativePath TypedPathToNative(const std::string& utf8Path, const TNativePath& nativeDir);

// Joins a native directory and a native name.
TNativePath NativeJoin(const TNativePath& nativeDir, const std::string& nativeName);
// True when two native paths are one text, or name one existing file.
bool SameFileNative(const TNativePath& a, const TNativePath& b);

// The process's current directory in DOS form: no final backslash except at a drive root.
TDosPath GetCurrentDir();
// Changes the process's current directory; fails when it can't be entered. Remembers it as its
// drive's current directory.
TResult SetCurrentDir(const TDosPath& path);
// The directory last made current on a drive ("X:\" when none): Windows keeps one per drive.
TDosPath GetDriveCurrentDir(char letter);

// Enters a native directory, so that of two folders with one DOS form the right one is entered;
// fails when it can't be entered or lies on no drive. Its DOS form becomes the drive's current
// directory.
TResult SetCurrentDirNative(const TNativePath& nativeDir);
// The native path of GetCurrentDir(): the one entered (also through a link) while it is still the
// process's current directory.
TNativePath GetCurrentDirNative();
// What the last SetCurrentDir or SetCurrentDirNative that succeeded entered, as GetCurrentDir and
// GetCurrentDirNative give it right after, without asking the file system again (each asks it
// twice, which a slow share makes long).
TDosPath EnteredDir();
TNativePath EnteredDirNative();
// The native path of GetDriveCurrentDir(letter); empty for a drive without an entry.
TNativePath GetDriveCurrentDirNative(char letter);

// The names of a DOS path between its separators, '\' and '/' (the second byte of a double-byte
// character is none): empty names are left out, "." and ".." are names here.
std::vector<std::string_view> SplitDosPath(std::string_view path);
// The part after the last '\' or ':' (Shift-JIS aware).
std::string ExtractFileName(const std::string& path);
// The path with its extension (from the last '.' of the file name on) replaced by ext.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
