// The least a lister of memos can do: read the folder with getdents64 and, for each regular entry,
// fstatat and openat relative to the folder, read the first 4 KiB once and close. With -s only the
// fstatat: the status calls one after another. Prints the files and bytes read; nothing else.
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct linux_dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

int main(int argc, char** argv) {
    const int statOnly = argc == 3 && strcmp(argv[1], "-s") == 0;
    if (argc != 2 && !statOnly) {
        fprintf(stderr, "usage: %s [-s] DIR\n", argv[0]);
        return 2;
    }
    const int dir = open(argv[argc - 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 1;
    static char entries[1 << 16];
    static char data[4096];
    long files = 0, bytes = 0;
    for (;;) {
        const long n = syscall(SYS_getdents64, dir, entries, sizeof entries);
        if (n < 0)
            return 1;
        if (n == 0)
            break;
        for (long at = 0; at < n;) {
            const struct linux_dirent64* e = (const struct linux_dirent64*)(entries + at);
            at += e->d_reclen;
            if (e->d_name[0] == '.')
                continue;
            struct stat st;
            if (fstatat(dir, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
            ++files;
            if (statOnly)
                continue;
            const int fd = openat(dir, e->d_name, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            const ssize_t got = read(fd, data, sizeof data);
            bytes += got > 0 ? got : 0;
            close(fd);
        }
    }
    close(dir);
    printf("files=%ld bytes=%ld\n", files, bytes);
    return 0;
}
