#pragma once
#include <string>

#include "platform/AtomicFile.h"
#include "platform/FileCopy.h"
#include "platform/Paths.h"
#include "platform/Result.h"

// File operations with the promises of their Windows counterparts, and none of the losses a plain
// POSIX call would allow. The *Native forms take native paths (a listed file's TFoundFile::Native
// joined to its folder); the others take DOS paths and map them with DosToNative. Each returns
// the reason of a failure (a refusal of its own gets the number the system gives for the like,
// EACCES for a read-only file, EISDIR for a folder) and then leaves every file as it was.

// Copies a regular file's content, permission bits and last-write time to the target. The kernel
// copies the data (a shared extent where the file system has them) and holes stay holes. An
// existing target is replaced atomically (a file written out of sight beside it, flushed and put
// in its place), so it is either whole and old or whole and new, and a killed copy leaves no
// temporary file for good. A target that is the source itself under another name
// (a hard link, a symbolic link, other letter case on a case-insensitive folder), a directory, or a
// read-only file (no owner write bit) is refused.
TResult CopyFileNative(const TNativePath& nativeSrc, const TNativePath& nativeDst);
// The same, with progress hearing how far the copy is; it can stop it (ECANCELED), and the target
// is then as it was, with no temporary left. temporary says where the copy waits (TAtomicFile).
TResult CopyFileNativeShown(const TNativePath& nativeSrc, const TNativePath& nativeDst,
                            const TCopyProgress& progress,
                            TTemporary temporary = TTemporary::UnnamedWherePossible);
TResult CopyFile(const TDosPath& src, const TDosPath& dst);

// The same copy to a target that must not exist yet: an existing one (also a dangling link) is
// never replaced, without a window between the test and the copy's publication.
TResult CopyFileNoReplaceNative(const TNativePath& nativeSrc, const TNativePath& nativeDst);
TResult CopyFileNoReplaceNativeShown(const TNativePath& nativeSrc, const TNativePath& nativeDst,
                                     const TCopyProgress& progress,
                                     TTemporary temporary = TTemporary::UnnamedWherePossible);

// Renames or moves a file (or a symbolic link), also to another file system. Never replaces an
// existing target, without a window between the test and the move; directories are refused. Across
// file systems the copy is published only when whole and the source removed after it, keeping
// permission bits and last-write time.
TResult MoveFileNative(const TNativePath& nativeSrc, const TNativePath& nativeDst);
// progress hears a move across file systems, which copies; it can stop it (ECANCELED).
TResult MoveFileNativeShown(const TNativePath& nativeSrc, const TNativePath& nativeDst,
                            const TCopyProgress& progress,
                            TTemporary temporary = TTemporary::UnnamedWherePossible);
TResult MoveFile(const TDosPath& src, const TDosPath& dst);

// Removes a regular file or a symbolic link for good. A read-only file (no owner write bit), a
// directory or anything else is refused.
TResult DeleteFileNative(const TNativePath& nativePath);
TResult DeleteFile(const TDosPath& path);

// Makes the folder and the missing ones above it (as mkdir -p), each new one with mode; true when
// the path names a folder then.
bool MakeFoldersNative(const TNativePath& nativePath, unsigned mode);

// True when the path names a directory (following symbolic links).
bool DirectoryExistsNative(const TNativePath& nativePath);
bool DirectoryExists(const TDosPath& path);
