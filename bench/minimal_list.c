// The least a lister of memos can do: read the folder with getdents64 and, for each entry not
// starting with a dot, fstatat relative to the folder and, for a regular file, openat, pread the
// first 4 KiB once and close. With -s only the fstatat. With -t N the entries are shared out over N
// threads of one process (one descriptor table), with -p N over N processes (a table each); the
// folder is read once first either way. Prints the files and bytes read; nothing else.
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

enum { Chunk = 16 };

static int Dir;
static int StatOnly;
static char* Names;     // every name, each ended by a zero
static size_t* Offsets; // where each name starts
static size_t Count;
static atomic_size_t NextEntry;

struct Totals {
    long Files, Bytes;
};

static int ReadFolder(void) {
    static char entries[1 << 16];
    size_t namesSize = 0, namesRoom = 1 << 20, room = 1 << 14;
    Names = malloc(namesRoom);
    Offsets = malloc(room * sizeof *Offsets);
    for (;;) {
        const ssize_t n = getdents64(Dir, entries, sizeof entries);
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        for (ssize_t at = 0; at < n;) {
            const struct dirent64* e = (const struct dirent64*)(entries + at);
            at += e->d_reclen;
            if (e->d_name[0] == '.')
                continue;
            const size_t length = strlen(e->d_name) + 1;
            if (namesSize + length > namesRoom)
                Names = realloc(Names, namesRoom *= 2);
            if (Count == room)
                Offsets = realloc(Offsets, (room *= 2) * sizeof *Offsets);
            memcpy(Names + namesSize, e->d_name, length);
            Offsets[Count++] = namesSize;
            namesSize += length;
        }
    }
}

static void Visit(const char* name, struct Totals* t) {
    static _Thread_local char data[4096];
    struct stat st;
    if (fstatat(Dir, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
        return;
    ++t->Files;
    if (StatOnly)
        return;
    const int fd = openat(Dir, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const ssize_t got = pread(fd, data, sizeof data, 0);
    t->Bytes += got > 0 ? got : 0;
    close(fd);
}

static void* Worker(void* totals) {
    struct Totals* t = totals;
    for (;;) {
        const size_t first = atomic_fetch_add(&NextEntry, Chunk);
        if (first >= Count)
            return NULL;
        for (size_t i = first; i < first + Chunk && i < Count; ++i)
            Visit(Names + Offsets[i], t);
    }
}

static struct Totals OverThreads(int n) {
    pthread_t threads[n];
    struct Totals each[n], sum = {0, 0};
    memset(each, 0, sizeof each);
    for (int i = 1; i < n; ++i)
        pthread_create(&threads[i], NULL, Worker, &each[i]);
    Worker(&each[0]);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            pthread_join(threads[i], NULL);
        sum.Files += each[i].Files;
        sum.Bytes += each[i].Bytes;
    }
    return sum;
}

// Process k takes the chunks k, k + n, k + 2n...: no counter shared between them.
static struct Totals OverProcesses(int n) {
    struct Totals sum = {0, 0};
    int pipes[n][2];
    for (int k = 0; k < n; ++k) {
        if (pipe(pipes[k]) != 0)
            exit(1);
        if (fork() == 0) {
            struct Totals t = {0, 0};
            for (size_t first = (size_t)k * Chunk; first < Count; first += (size_t)n * Chunk)
                for (size_t i = first; i < first + Chunk && i < Count; ++i)
                    Visit(Names + Offsets[i], &t);
            _exit(write(pipes[k][1], &t, sizeof t) == sizeof t ? 0 : 1);
        }
        close(pipes[k][1]);
    }
    for (int k = 0; k < n; ++k) {
        struct Totals t = {0, 0};
        if (read(pipes[k][0], &t, sizeof t) != sizeof t)
            exit(1);
        sum.Files += t.Files;
        sum.Bytes += t.Bytes;
        close(pipes[k][0]);
    }
    while (wait(NULL) > 0) {
    }
    return sum;
}

int main(int argc, char** argv) {
    int threads = 1, processes = 0, arg = 1;
    for (; arg < argc - 1; ++arg) {
        if (strcmp(argv[arg], "-s") == 0)
            StatOnly = 1;
        else if (strcmp(argv[arg], "-t") == 0 && arg + 1 < argc - 1)
            threads = atoi(argv[++arg]);
        else if (strcmp(argv[arg], "-p") == 0 && arg + 1 < argc - 1)
            processes = atoi(argv[++arg]);
        else
            break;
    }
    if (arg != argc - 1 || threads < 1 || threads > 1024 || processes < 0 || processes > 1024) {
        fprintf(stderr, "usage: %s [-s] [-t THREADS | -p PROCESSES] DIR\n", argv[0]);
        return 2;
    }
    Dir = open(argv[arg], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir < 0 || ReadFolder() != 0)
        return 1;
    const struct Totals t = processes > 0 ? OverProcesses(processes) : OverThreads(threads);
    close(Dir);
    printf("files=%ld bytes=%ld\n", t.Files, t.Bytes);
    return 0;
}
