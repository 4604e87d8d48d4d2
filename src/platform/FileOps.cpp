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

// Content, permission bits and last-write time of the source.
bool FillCopy(int srcFd, const struct stat& srcSt, int out) {
    if (!CopyFileData(srcFd, out))
        return false;
    if (fchmod(out, srcSt.st_mode & 0777) != 0)
        return false;
    const struct timespec times[2] = {{0, UTIME_NOW}, srcSt.st_mtim};
    return futimens(out, times) == 0;
}

// A complete copy in a file that is to become target, not published yet.
bool CopyToTemp(int srcFd, const struct stat& srcSt, const std::string& target, TAtomicFile& out) {
    return out.Create(TNativePath(target), 0600) && FillCopy(srcFd, srcSt, out.Fd());
}

bool Unsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EPERM;
}

// A new file at dst that was never seen incomplete there, or no file at all.
bool CopyToNewFile(int srcFd, const struct stat& srcSt, const std::string& dst) {
    {
        TAtomicFile out;
        if (!CopyToTemp(srcFd, srcSt, dst, out))
            return false;
        const TResult published = out.Publish(TPublish::NoReplace);
        if (published)
            return true;
        if (!Unsupported(published.Error()))
            return false;
    }
    // Neither a no-replace rename nor a hard link here (vfat and the like): create the target
    // exclusively and fill it; it is ours, so a failure may remove it.
    TFd out(open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.Get() < 0)
        return false;
    if (!FillCopy(srcFd, srcSt, out.Get()) || fsync(out.Get()) != 0 || !out.Close()) {
        unlink(dst.c_str());
        return false;
    }
    return true;
}

// The file to write to for a copy onto dst: dst itself, or where a symbolic link dst points, so the
// link survives. Empty when dst can't be replaced.
bool CopyTarget(const std::string& dst, const struct stat& srcSt, std::string& target) {
    struct stat lst;
    if (lstat(dst.c_str(), &lst) != 0) {
        target = dst;
        return errno == ENOENT;
    }
    struct stat st;
    if (stat(dst.c_str(), &st) != 0)
        return false; // a dangling link
    if (SameFile(st, srcSt) || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))
        return false;
    if (!S_ISLNK(lst.st_mode)) {
        target = dst;
        return true;
    }
    char* real = realpath(dst.c_str(), nullptr);
    if (!real)
        return false;
    target = real;
    free(real);
    return true;
}

bool MoveLink(const std::string& src, const std::string& dst) {
    std::string linkText(PATH_MAX, '\0');
    ssize_t n = readlink(src.c_str(), linkText.data(), linkText.size());
    if (n < 0 || static_cast<size_t>(n) >= linkText.size())
        return false;
    linkText.resize(static_cast<size_t>(n));
    if (symlink(linkText.c_str(), dst.c_str()) != 0)
        return false;
    if (unlink(src.c_str()) != 0) {
        unlink(dst.c_str());
        return false;
    }
    return true;
}

// Across file systems: the whole copy is published without replacing, then the source goes.
bool MoveByCopy(const std::string& src, const struct stat& lst, const std::string& dst) {
    if (S_ISLNK(lst.st_mode))
        return MoveLink(src, dst);
    struct stat st;
    TFd in(OpenRegular(src, st, O_NOFOLLOW));
    if (in.Get() < 0 || !SameFile(st, lst))
        return false;
    if (!CopyToNewFile(in.Get(), st, dst))
        return false;
    if (unlink(src.c_str()) != 0) {
        unlink(dst.c_str());
        return false;
    }
    SyncDir(NativeDirPart(dst));
    return true;
}

} // namespace

bool CopyFileNative(const TNativePath& nativeSrcPath, const TNativePath& nativeDstPath) {
    const std::string& nativeSrc = nativeSrcPath.Str();
    const std::string& nativeDst = nativeDstPath.Str();
    struct stat srcSt;
    TFd in(OpenRegular(nativeSrc, srcSt));
    if (in.Get() < 0)
        return false;
    std::string target;
    if (!CopyTarget(nativeDst, srcSt, target))
        return false;
    TAtomicFile out;
    return CopyToTemp(in.Get(), srcSt, target, out) && out.Publish(TPublish::Replace);
}

bool CopyFileNoReplaceNative(const TNativePath& nativeSrcPath, const TNativePath& nativeDstPath) {
    const std::string& nativeSrc = nativeSrcPath.Str();
    const std::string& nativeDst = nativeDstPath.Str();
    struct stat srcSt;
    TFd in(OpenRegular(nativeSrc, srcSt));
    return in.Get() >= 0 && CopyToNewFile(in.Get(), srcSt, nativeDst);
}

bool MoveFileNative(const TNativePath& nativeSrcPath, const TNativePath& nativeDstPath) {
    const std::string& nativeSrc = nativeSrcPath.Str();
    const std::string& nativeDst = nativeDstPath.Str();
    struct stat lst;
    if (lstat(nativeSrc.c_str(), &lst) != 0 || !(S_ISREG(lst.st_mode) || S_ISLNK(lst.st_mode)))
        return false;
    const TResult renamed = RenameNoReplace(nativeSrc, nativeDst);
    if (renamed)
        return true;
    if (renamed.Error() == EXDEV)
        return MoveByCopy(nativeSrc, lst, nativeDst);
    if (renamed.Error() != EINVAL && renamed.Error() != ENOSYS)
        return false; // EEXIST above all
    const TResult linked = LinkAndUnlink(nativeSrc, nativeDst);
    if (linked)
        return true;
    if (linked.Error() == EXDEV || Unsupported(linked.Error()))
        return MoveByCopy(nativeSrc, lst, nativeDst);
    return false;
}

bool DeleteFileNative(const TNativePath& path) {
    const std::string& nativePath = path.Str();
    struct stat st;
    if (lstat(nativePath.c_str(), &st) != 0)
        return false;
    const bool deletable = S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR));
    return deletable && unlink(nativePath.c_str()) == 0;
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
bool CopyFile(const TDosPath& src, const TDosPath& dst) {
    return !src.Empty() && !dst.Empty() && CopyFileNative(DosToNative(src), DosToNative(dst));
}

bool MoveFile(const TDosPath& src, const TDosPath& dst) {
    return !src.Empty() && !dst.Empty() && MoveFileNative(DosToNative(src), DosToNative(dst));
}

bool DeleteFile(const TDosPath& path) {
    return !path.Empty() && DeleteFileNative(DosToNative(path));
}

bool DirectoryExists(const TDosPath& path) {
    return !path.Empty() && DirectoryExistsNative(DosToNative(path));
}
