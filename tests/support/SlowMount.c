// A slow mount without a mount: preloaded (LD_PRELOAD), it makes every open and status call of a
// path under SLOWMOUNT_DIR, every read on a descriptor opened there and every 64th directory entry
// read there wait SLOWMOUNT_US microseconds first (default 1000), as a network share without an
// attribute cache does. A path relative to a descriptor opened there, or to a working directory
// inside the folder, counts as under it. Calls made as bare system calls are not slowed; nothing
// else changes.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

// Descriptors numbered 65536 or higher are not tracked, so reads on them are not delayed.
enum { MaxFds = 1 << 16, EntriesPerWait = 64 };

// Held without trailing slashes. A PrefixLength of 0 means no folder is set, and then nothing is
// slowed.
static char Prefix[4096];
static size_t PrefixLength;
// In nanoseconds: 1000000 is the default of 1000 microseconds.
static long DelayNs = 1000000;
// One flag per descriptor number. Atomic because threads may open, read and close at the same
// time; relaxed order is enough, as no other data depends on a flag.
static atomic_uchar SlowFd[MaxFds];
// Shared by all marked directories and all threads, so the entries of several small directories
// add up to one wait.
static atomic_uint EntriesRead;

__attribute__((constructor)) static void Init(void) {
    const char* dir = getenv("SLOWMOUNT_DIR");
    const char* us = getenv("SLOWMOUNT_US");
    // A value of 250 gives 250000 ns; text that does not start with a number gives 0.
    if (us)
        DelayNs = atol(us) * 1000L;
    // A relative or overlong folder leaves PrefixLength at 0. The strict size limit keeps room for
    // the terminator that strcpy writes.
    if (!dir || dir[0] != '/' || strlen(dir) >= sizeof Prefix)
        return;
    strcpy(Prefix, dir);
    PrefixLength = strlen(Prefix);
    // "/mnt/share//" becomes "/mnt/share", because UnderPrefix expects the slash or the end of the
    // path right after the prefix.
    while (PrefixLength > 1 && Prefix[PrefixLength - 1] == '/')
        Prefix[--PrefixLength] = '\0';
}

static void Wait(void) {
    // The nanosecond field must stay below one billion, so 1500000000 ns is split into 1 s and
    // 500000000 ns.
    struct timespec t = {DelayNs / 1000000000L, DelayNs % 1000000000L};
    // A signal can end the sleep early; nanosleep then stores the time left in t, and the loop
    // sleeps the rest.
    while (nanosleep(&t, &t) != 0) {
    }
}

static int Marked(int fd) {
    return fd >= 0 && fd < MaxFds && atomic_load_explicit(&SlowFd[fd], memory_order_relaxed);
}

// Storing 0 matters as much as storing 1: the system reuses descriptor numbers, and a stale mark
// would slow an unrelated file.
static void Mark(int fd, int slow) {
    if (fd >= 0 && fd < MaxFds)
        atomic_store_explicit(&SlowFd[fd], (unsigned char)slow, memory_order_relaxed);
}

// With the prefix "/mnt/share", "/mnt/share" and "/mnt/share/a" match but "/mnt/shared" does not.
// The comparison is on text: links and ".." are not resolved. The byte after the prefix is read
// once the prefix has matched, so it lies within the string.
static int UnderPrefix(const char* path) {
    return strncmp(path, Prefix, PrefixLength) == 0 &&
           (path[PrefixLength] == '/' || path[PrefixLength] == '\0');
}

// The working directory is looked up again each time: the program may change it.
static int Slow(int dirFd, const char* path) {
    // A null path is not examined here; the real function gets it and decides.
    if (PrefixLength == 0 || !path)
        return 0;
    // An absolute path ignores dirFd, as the openat family does.
    if (path[0] == '/')
        return UnderPrefix(path);
    // A relative path takes the mark of its directory descriptor, so a walk that opens subfolders
    // by descriptor stays slow all the way down.
    if (dirFd != AT_FDCWD)
        return Marked(dirFd);
    char cwd[4096];
    // If getcwd fails, the path counts as not slow.
    return getcwd(cwd, sizeof cwd) && UnderPrefix(cwd);
}

// RTLD_NEXT searches the libraries after this one, so a wrapper reaches the real function instead
// of calling itself. The cast gives the result that function's own type.
#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

// Sets or clears the mark of a newly opened descriptor; a failed open is passed on with no mark
// changed.
static int Opened(int dirFd, const char* path, int fd) {
    if (fd >= 0)
        Mark(fd, Slow(dirFd, path));
    return fd;
}

// The mode may be read only if the caller passed one, which the flags tell. O_TMPFILE includes the
// bits of O_DIRECTORY, so all its bits are compared; a plain O_DIRECTORY open must not count.
static mode_t ModeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

// Defines one open wrapper: wait if the path is slow, call the real function, then mark the
// result. The parameter list must name its path "path", and CALL_name supplies the arguments,
// since the functions differ in whether they take dirFd. The looked-up address is kept for later
// calls.
#define OPEN_AT(name, dirFdExpr, ...)                                                              \
    int name(__VA_ARGS__, int flags, ...) {                                                        \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = ModeOf(flags, args);                                                   \
        va_end(args);                                                                              \
        if (Slow(dirFdExpr, path))                                                                 \
            Wait();                                                                                \
        static __typeof__(&name) next;                                                             \
        if (!next)                                                                                 \
            next = NEXT(name);                                                                     \
        return Opened(dirFdExpr, path, CALL_##name);                                               \
    }

// The mode is always handed on; it is 0 when the caller gave none, and the real function ignores
// it unless the flags create a file.
#define CALL_open next(path, flags, mode)
#define CALL_open64 next(path, flags, mode)
#define CALL_openat next(dirFd, path, flags, mode)
#define CALL_openat64 next(dirFd, path, flags, mode)
OPEN_AT(open, AT_FDCWD, const char* path)
OPEN_AT(open64, AT_FDCWD, const char* path)
OPEN_AT(openat, dirFd, int dirFd, const char* path)
OPEN_AT(openat64, dirFd, int dirFd, const char* path)

// The fortified forms, which take no mode.
#define OPEN_CHECKED(name, dirFdExpr, call, ...)                                                   \
    int name(__VA_ARGS__, int flags) {                                                             \
        if (Slow(dirFdExpr, path))                                                                 \
            Wait();                                                                                \
        static __typeof__(&name) next;                                                             \
        if (!next)                                                                                 \
            next = NEXT(name);                                                                     \
        return Opened(dirFdExpr, path, call);                                                      \
    }
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dirFd, const char* path, int flags);
int __openat64_2(int dirFd, const char* path, int flags);
OPEN_CHECKED(__open_2, AT_FDCWD, next(path, flags), const char* path)
OPEN_CHECKED(__open64_2, AT_FDCWD, next(path, flags), const char* path)
OPEN_CHECKED(__openat_2, dirFd, next(dirFd, path, flags), int dirFd, const char* path)
OPEN_CHECKED(__openat64_2, dirFd, next(dirFd, path, flags), int dirFd, const char* path)

#define STAT_AT(name, type, dirFdExpr, call, ...)                                                  \
    int name(__VA_ARGS__) {                                                                        \
        if (Slow(dirFdExpr, path))                                                                 \
            Wait();                                                                                \
        static __typeof__(&name) next;                                                             \
        if (!next)                                                                                 \
            next = NEXT(name);                                                                     \
        return call;                                                                               \
    }
STAT_AT(stat, struct stat, AT_FDCWD, next(path, st), const char* path, struct stat* st)
STAT_AT(stat64, struct stat64, AT_FDCWD, next(path, st), const char* path, struct stat64* st)
STAT_AT(lstat, struct stat, AT_FDCWD, next(path, st), const char* path, struct stat* st)
STAT_AT(lstat64, struct stat64, AT_FDCWD, next(path, st), const char* path, struct stat64* st)
STAT_AT(fstatat, struct stat, dirFd, next(dirFd, path, st, flags), int dirFd, const char* path,
        struct stat* st, int flags)
STAT_AT(fstatat64, struct stat64, dirFd, next(dirFd, path, st, flags), int dirFd, const char* path,
        struct stat64* st, int flags)
STAT_AT(statx, struct statx, dirFd, next(dirFd, path, flags, mask, st), int dirFd, const char* path,
        int flags, unsigned int mask, struct statx* st)
STAT_AT(access, int, AT_FDCWD, next(path, mode), const char* path, int mode)
STAT_AT(faccessat, int, dirFd, next(dirFd, path, mode, flags), int dirFd, const char* path,
        int mode, int flags)

#define READ_FD(name, result, call, ...)                                                           \
    result name(int fd, __VA_ARGS__) {                                                             \
        if (Marked(fd))                                                                            \
            Wait();                                                                                \
        static __typeof__(&name) next;                                                             \
        if (!next)                                                                                 \
            next = NEXT(name);                                                                     \
        return call;                                                                               \
    }
READ_FD(read, ssize_t, next(fd, buffer, size), void* buffer, size_t size)
READ_FD(pread, ssize_t, next(fd, buffer, size, offset), void* buffer, size_t size, off_t offset)
READ_FD(pread64, ssize_t, next(fd, buffer, size, offset), void* buffer, size_t size, off64_t offset)
READ_FD(readv, ssize_t, next(fd, parts, count), const struct iovec* parts, int count)
READ_FD(preadv, ssize_t, next(fd, parts, count, offset), const struct iovec* parts, int count,
        off_t offset)

int close(int fd) {
    static __typeof__(&close) next;
    if (!next)
        next = NEXT(close);
    // Cleared before the real close: afterwards another thread may be given the same number, and a
    // late clear would wipe its new mark.
    Mark(fd, 0);
    return next(fd);
}

DIR* opendir(const char* path) {
    static __typeof__(&opendir) next;
    if (!next)
        next = NEXT(opendir);
    // Worked out once, for both the wait and the mark.
    const int slow = Slow(AT_FDCWD, path);
    if (slow)
        Wait();
    DIR* d = next(path);
    // The real opendir need not go through the open wrappers above, so the stream's descriptor is
    // marked here; readdir looks it up through dirfd.
    if (d)
        Mark(dirfd(d), slow);
    return d;
}

int closedir(DIR* d) {
    static __typeof__(&closedir) next;
    if (!next)
        next = NEXT(closedir);
    // Must precede the real call, which frees d and releases its descriptor number.
    Mark(dirfd(d), 0);
    return next(d);
}

// fdopendir keeps the mark of the descriptor it is given.

static void EntryRead(DIR* d) {
    // The counter's old value is tested, so counts 0, 64 and 128 wait: the very first read pays,
    // then each 64th. Unmarked directories are not counted, because the mark is tested first.
    if (Marked(dirfd(d)) && atomic_fetch_add(&EntriesRead, 1) % EntriesPerWait == 0)
        Wait();
}

struct dirent* readdir(DIR* d) {
    static __typeof__(&readdir) next;
    if (!next)
        next = NEXT(readdir);
    EntryRead(d);
    return next(d);
}

// A symbol of its own, used by programs built for 64-bit file offsets; it shares the counter with
// readdir.
struct dirent64* readdir64(DIR* d) {
    static __typeof__(&readdir64) next;
    if (!next)
        next = NEXT(readdir64);
    EntryRead(d);
    return next(d);
}

// One wait per 64 entries the call returned, at least one per call.
ssize_t getdents64(int fd, void* buffer, size_t size) {
    static __typeof__(&getdents64) next;
    if (!next)
        next = NEXT(getdents64);
    // The real call comes first here, since the number of waits depends on what it returned.
    const ssize_t n = next(fd, buffer, size);
    if (Marked(fd)) {
        long entries = 0;
        // Records vary in length, so each one's d_reclen leads to the next. At the end (0) or on
        // an error (-1) the loop does not run and entries stays 0.
        for (ssize_t at = 0; at < n; ++entries)
            at += ((const struct dirent64*)((const char*)buffer + at))->d_reclen;
        // Rounds up: 64 entries give one wait, 65 give (65 + 63) / 64 = 2. With 0 entries the test
        // for w == 0 still lets one wait through.
        for (long w = 0; w < (entries + EntriesPerWait - 1) / EntriesPerWait || w == 0; ++w)
            Wait();
    }
    return n;
}
