#include "platform/FileOps.h"
#include "platform/AtomicFile.h"
#include "platform/FileCopy.h"
#include "platform/PosixFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DosPath.h"

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The failure of a call that returned false with errno set.
TResult Failed() {
    return TResult::LastError();
}

// Content, permission bits and last-write time of the source.
TResult FillCopy(int srcFd, const struct stat& srcSt, int out, const TCopyProgress& progress) {
    if (!CopyFileData(srcFd, out, progress) || fchmod(out, srcSt.st_mode & 0777) != 0)
        return Failed();
    const struct timespec times[2] = {{0, UTIME_NOW}, srcSt.st_mtim};
    return futimens(out, times) == 0 ? TResult() : Failed();
}

// A complete copy in a file that is to become target, not published yet.
TResult CopyToTemp(int srcFd, const struct stat& srcSt, const std::string& target, TAtomicFile& out,
                   const TCopyProgress& progress) {
    const TResult made = out.Create(TNativePath(target), 0600);
    return made ? FillCopy(srcFd, srcSt, out.Fd(), progress) : made;
}

bool Unsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EPERM;
}

// The source of a copy or a move: a regular file opened for reading. A folder or a device is
// refused with the reason a write to it would give.
TResult OpenSource(const std::string& path, struct stat& st, TFd& in, int extraFlags = 0) {
    errno = 0;
    in.Reset(OpenRegular(path, st, extraFlags));
    if (in.Get() >= 0)
        return {};
    return errno != 0 ? Failed() : TResult::Of(S_ISDIR(st.st_mode) ? EISDIR : EPERM);
}

// A new file at dst that was never seen incomplete there, or no file at all.
TResult CopyToNewFile(int srcFd, const struct stat& srcSt, const std::string& dst,
                      const TCopyProgress& progress, TTemporary temporary) {
    {
        TAtomicFile out(temporary);
        if (TResult copied = CopyToTemp(srcFd, srcSt, dst, out, progress); !copied)
            return copied;
        const TResult published = out.Publish(TPublish::NoReplace);
        if (published || !Unsupported(published.Error()))
            return published;
    }
    // Neither a no-replace rename nor a hard link here (vfat and the like): create the target
    // exclusively and fill it; it is ours, so a failure may remove it.
    TFd out(open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.Get() < 0)
        return Failed();
    TResult filled = FillCopy(srcFd, srcSt, out.Get(), progress);
    if (filled && (fsync(out.Get()) != 0 || !out.Close()))
        filled = Failed();
    if (!filled)
        unlink(dst.c_str());
    return filled;
}

// The file to write to for a copy onto dst: dst itself, or where a symbolic link dst points, so the
// link survives. A failure when dst can't be replaced.
TResult CopyTarget(const std::string& dst, const struct stat& srcSt, std::string& target) {
    struct stat lst;
    if (lstat(dst.c_str(), &lst) != 0) {
        target = dst;
        return errno == ENOENT ? TResult() : Failed();
    }
    struct stat st;
    if (stat(dst.c_str(), &st) != 0)
        return Failed(); // a dangling link
    if (SameFile(st, srcSt))
        return TResult::Of(EINVAL);
    if (!S_ISREG(st.st_mode))
        return TResult::Of(S_ISDIR(st.st_mode) ? EISDIR : EPERM);
    if (!(st.st_mode & S_IWUSR))
        return TResult::Of(EACCES);
    if (!S_ISLNK(lst.st_mode)) {
        target = dst;
        return {};
    }
    char* real = realpath(dst.c_str(), nullptr);
    if (!real)
        return Failed();
    target = real;
    free(real);
    return {};
}

TResult MoveLink(const std::string& src, const std::string& dst) {
    std::string linkText(PATH_MAX, '\0');
    ssize_t n = readlink(src.c_str(), linkText.data(), linkText.size());
    if (n < 0)
        return Failed();
    if (static_cast<size_t>(n) >= linkText.size())
        return TResult::Of(ENAMETOOLONG);
    linkText.resize(static_cast<size_t>(n));
    if (symlink(linkText.c_str(), dst.c_str()) != 0)
        return Failed();
    if (unlink(src.c_str()) != 0) {
        const TResult failed = Failed();
        unlink(dst.c_str());
        return failed;
    }
    return {};
}

// Across file systems: the whole copy is published without replacing, then the source goes.
TResult MoveByCopy(const std::string& src, const struct stat& lst, const std::string& dst,
                   const TCopyProgress& progress, TTemporary temporary) {
    if (S_ISLNK(lst.st_mode))
        return MoveLink(src, dst);
    struct stat st;
    TFd in;
    if (TResult opened = OpenSource(src, st, in, O_NOFOLLOW); !opened)
        return opened;
    if (!SameFile(st, lst))
        return TResult::Of(ENOENT); // replaced meanwhile
    if (TResult copied = CopyToNewFile(in.Get(), st, dst, progress, temporary); !copied)
        return copied;
    if (unlink(src.c_str()) != 0) {
        const TResult failed = Failed();
        unlink(dst.c_str());
        return failed;
    }
    SyncDir(NativeDirPart(dst));
    return {};
}

} // namespace

TResult CopyFileNative(const TNativePath& nativeSrcPath, const TNativePath& nativeDstPath) {
    return CopyFileNativeShown(nativeSrcPath, nativeDstPath, {});
}

TResult CopyFileNativeShown(const TNativePath& nativeSrcPath, const TNativePath& nativeDstPath,
                            const TCopyProgress& progress, TTemporary temporary) {
    const std::string& nativeSrc = nativeSrcPath.Str();
    const std::string& nativeDst = nativeDstPath.Str();
    struct stat srcSt;
    TFd in;
    if (TResult opened = OpenSource(nativeSrc, srcSt, in); !opened)
        return opened;
    std::string target;
    if (TResult checked = CopyTarget(nativeDst, srcSt, target); !checked)
        return checked;
    TAtomicFile out(temporary);
    const TResult copied = CopyToTemp(in.Get(), srcSt, target, out, progress);
    return copied ? out.Publish(TPublish::Replace) : copied;
}

TResult CopyFileNoReplaceNative(const TNativePath& nativeSrcPath,
                                const TNativePath& nativeDstPath) {
    return CopyFileNoReplaceNativeShown(nativeSrcPath, nativeDstPath, {});
}

TResult CopyFileNoReplaceNativeShown(const TNativePath& nativeSrcPath,
                                     const TNativePath& nativeDstPath,
                                     const TCopyProgress& progress, TTemporary temporary) {
    struct stat srcSt;
    TFd in;
    const TResult opened = OpenSource(nativeSrcPath.Str(), srcSt, in);
    return opened ? CopyToNewFile(in.Get(), srcSt, nativeDstPath.Str(), progress, temporary)
                  : opened;
}

TResult MoveFileNative(const TNativePath& nativeSrcPath, const TNativePath& nativeDstPath) {
    return MoveFileNativeShown(nativeSrcPath, nativeDstPath, {});
}

TResult MoveFileNativeShown(const TNativePath& nativeSrcPath, const TNativePath& nativeDstPath,
                            const TCopyProgress& progress, TTemporary temporary) {
    const std::string& nativeSrc = nativeSrcPath.Str();
    const std::string& nativeDst = nativeDstPath.Str();
    struct stat lst;
    if (lstat(nativeSrc.c_str(), &lst) != 0)
        return Failed();
    if (!(S_ISREG(lst.st_mode) || S_ISLNK(lst.st_mode)))
        return TResult::Of(S_ISDIR(lst.st_mode) ? EISDIR : EPERM);
    const TResult renamed = RenameNoReplace(nativeSrc, nativeDst);
    if (renamed)
        return renamed;
    if (renamed.Error() == EXDEV)
        return MoveByCopy(nativeSrc, lst, nativeDst, progress, temporary);
    if (renamed.Error() != EINVAL && renamed.Error() != ENOSYS)
        return renamed; // EEXIST above all
    const TResult linked = LinkAndUnlink(nativeSrc, nativeDst);
    if (linked)
        return linked;
    if (linked.Error() == EXDEV || Unsupported(linked.Error()))
        return MoveByCopy(nativeSrc, lst, nativeDst, progress, temporary);
    return linked;
}

TResult DeleteFileNative(const TNativePath& path) {
    const std::string& nativePath = path.Str();
    struct stat st;
    if (lstat(nativePath.c_str(), &st) != 0)
        return Failed();
    if (S_ISDIR(st.st_mode))
        return TResult::Of(EISDIR);
    if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode))
        return TResult::Of(EPERM);
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
        return TResult::Of(EACCES);
    return unlink(nativePath.c_str()) == 0 ? TResult() : Failed();
}

bool MakeFoldersNative(const TNativePath& path, unsigned mode) {
    const std::string& nativePath = path.Str();
    for (size_t end = nativePath.find('/', 1); end != std::string::npos;
         end = nativePath.find('/', end + 1))
        mkdir(nativePath.substr(0, end).c_str(), static_cast<mode_t>(mode));
    mkdir(nativePath.c_str(), static_cast<mode_t>(mode));
    return DirectoryExistsNative(path);
}

bool DirectoryExistsNative(const TNativePath& path) {
    const std::string& nativePath = path.Str();
    struct stat st;
    return stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty DOS path would map to the current directory; it names no file.
TResult CopyFile(const TDosPath& src, const TDosPath& dst) {
    if (src.Empty() || dst.Empty())
        return TResult::Of(ENOENT);
    return CopyFileNative(DosToNative(src), DosToNative(dst));
}

TResult MoveFile(const TDosPath& src, const TDosPath& dst) {
    if (src.Empty() || dst.Empty())
        return TResult::Of(ENOENT);
    return MoveFileNative(DosToNative(src), DosToNative(dst));
}

TResult DeleteFile(const TDosPath& path) {
    return path.Empty() ? TResult::Of(ENOENT) : DeleteFileNative(DosToNative(path));
}

bool DirectoryExists(const TDosPath& path) {
    return !path.Empty() && DirectoryExistsNative(DosToNative(path));
}
