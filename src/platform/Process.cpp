/*
 * Turns a command text and an optional file into a running program. The text is split into words;
 * the first is converted as a DOS path or looked up on PATH, the others become arguments, and the
 * file goes last. Launch then forks twice and execs in the grandchild, while a close-on-exec pipe
 * brings back the errno of a failed exec, which CodeOfExecErrno maps to a start code. Strings,
 * argument pointers and the descriptor limit have to be ready before the first fork, because
 * nothing after it may allocate.
 */
#include "platform/Process.h"
#include "platform/PosixFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AsciiText.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/DosPathText.h"
#include "platform/FileOps.h"

extern char** environ;

// Works byte by byte on CP932 text: a trail byte there is 0x40 or above, so it can't pass for a
// blank or a quote. The text "a b"c "" gives two words, a bc and an empty one. A quote left open
// groups everything up to the end of the text.
std::vector<std::string> SplitCommandText(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Tested before the plain quote, which would otherwise close and reopen the group and lose
        // the character: "a""b" gives a"b.
        if (c == '"' && quoted && i + 1 < text.size() && text[i + 1] == '"') {
            word += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true; // so that "" is a word of its own
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string QuoteCommandWord(const std::string& word) {
    // These are the characters SplitCommandText acts on outside quotes, so a word without them
    // reads back unchanged. The word a"b becomes "a""b".
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string quoted = "\"";
    for (char c : word)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

std::string SearchPathNative(const std::string& name, const std::string& pathEnv,
                             bool* deniedSeen) {
    if (deniedSeen)
        *deniedSeen = false;
    // A name with a slash is a path already and is not searched for.
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    size_t start = 0;
    for (;;) {
        size_t end = pathEnv.find(':', start);
        // The entries of "/a::/b" are "/a", "." and "/b"; an empty pathEnv is one empty entry, so
        // the current directory is searched.
        std::string dir = pathEnv.substr(start, end == std::string::npos ? end : end - start);
        if (dir.empty())
            dir = ".";
        std::string candidate = dir;
        if (dir.back() != '/')
            candidate += '/';
        candidate += name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
            // The search goes on, as a later directory may hold an executable one. The flag can
            // therefore be true even when a path is returned.
            if (deniedSeen)
                *deniedSeen = true;
        }
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

namespace {

std::string CurrentPathEnv() {
    if (const char* path = getenv("PATH"))
        return path;
    // Without PATH the system's default search path is used. confstr counts the terminating NUL in
    // its size, so that last character is dropped again.
    std::string path(confstr(_CS_PATH, nullptr, 0), '\0');
    if (!path.empty()) {
        confstr(_CS_PATH, path.data(), path.size());
        path.pop_back();
    }
    return path;
}

TStartCode CodeOfExecErrno(int err, const std::string& program) {
    switch (err) {
    case ENOENT:
        // ENOENT doesn't tell which part is missing, so the folder is looked up: "/usr/bin/nope"
        // is a missing file, "/nope/vi" a missing path.
        return DirectoryExistsNative(TNativePath(NativeDirPart(program)))
                   ? TStartCode::FileNotFound
                   : TStartCode::PathNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return TStartCode::PathNotFound;
    case EACCES:
        // execve answers EACCES for a directory as well, and that is no matter of permission.
        return DirectoryExistsNative(TNativePath(program)) ? TStartCode::BadFormat
                                                           : TStartCode::AccessDenied;
    case EPERM:
    case ETXTBSY:
        return TStartCode::AccessDenied;
    case ENOEXEC:
    case EINVAL:
    case EISDIR:
    case ELIBBAD:
        return TStartCode::BadFormat;
    default: // ENOMEM, E2BIG, EAGAIN, EMFILE, ENFILE
        return TStartCode::OutOfResources;
    }
}

// Everything the grandchild needs, made before forking: after fork only async-signal-safe calls.
struct TExecPlan {
    std::string Program;
    std::vector<std::string> Args;
    // Points into the strings of Args, so Args must not change once these are filled; ends with a
    // null pointer, as execve requires.
    std::vector<char*> Argv;
    long MaxFd = 0;
};

// Closes the ranges on both sides of keep: with keep 7, 3 to 6 and then 8 upwards. With keep 3 the
// first range would be empty, which close_range refuses, so it is skipped. keep must be at least
// 3, which AboveStdio sees to.
void CloseInheritedFds(int keep, long maxFd) {
    bool closed = true;
    if (keep > 3)
        closed = close_range(3, static_cast<unsigned>(keep - 1), 0) == 0;
    if (closed)
        closed = close_range(static_cast<unsigned>(keep + 1), ~0U, 0) == 0;
    if (closed)
        return;
    for (long fd = 3; fd < maxFd; ++fd) // kernels before close_range
        if (fd != keep)
            close(static_cast<int>(fd));
}

// execve hands ignored signals and the blocked mask on to the new program, which would otherwise
// start with ours.
void ResetSignals() {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr); // SIGKILL and SIGSTOP refuse; no matter
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Uses _exit so that the exit handlers and unflushed stdio buffers copied from the parent don't
// run a second time. The 127 is not looked at; the parent goes by the pipe.
[[noreturn]] void ReportAndExit(int reportFd, int err) {
    static_cast<void>(WriteAll(reportFd, reinterpret_cast<const char*>(&err), sizeof err));
    _exit(127);
}

[[noreturn]] void RunGrandchild(const TExecPlan& plan, int reportFd) {
    setsid();
    int null = open("/dev/null", O_RDONLY);
    // When our own stdin was closed, open gives descriptor 0 itself, and closing it would undo the
    // work.
    if (null >= 0 && null != 0) {
        dup2(null, 0);
        close(null);
    }
    CloseInheritedFds(reportFd, plan.MaxFd);
    ResetSignals();
    // Returns only on failure. On success the close-on-exec reportFd closes, and that is the
    // parent's sign that the program started.
    execve(plan.Program.c_str(), plan.Argv.data(), environ);
    ReportAndExit(reportFd, errno);
}

// Returns in the calling process only, with the child's pid or -1 when the first fork failed; both
// descendants end in RunGrandchild or _exit.
int ForkFork(const TExecPlan& plan, int reportFd) {
    pid_t child = fork();
    if (child != 0)
        return child;
        // The intermediate child only forks again and exits, so the program is never our child and
        // leaves no zombie.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    pid_t grandchild = _Fork();
#else
    pid_t grandchild = fork();
#endif
    // A failed second fork goes through the same pipe as a failed exec; EAGAIN, for one, ends up
    // as OutOfResources.
    if (grandchild < 0)
        ReportAndExit(reportFd, errno);
    if (grandchild > 0)
        _exit(0);
    RunGrandchild(plan, reportFd);
}

// A descriptor above 2, so that setting up stdin in the grandchild can't hit it.
int AboveStdio(int fd) {
    if (fd < 0 || fd > 2)
        return fd;
    // The copy must be close-on-exec too, or a started program would hold the pipe open and the
    // parent would never see its end.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

// The exec's errno from the pipe, 0 when the pipe closed without one (the exec succeeded), -1 when
// it could not be read.
int ReadExecErrno(int fd) {
    int err = 0;
    size_t got = 0;
    while (got < sizeof err) {
        ssize_t n = read(fd, reinterpret_cast<char*>(&err) + got, sizeof err - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got == 0)
        return 0;
    return got == sizeof err ? err : -1;
}

TStartCode Launch(TExecPlan& plan) {
    // Pointers are taken only now that Args is complete, as a growing vector would move its
    // strings.
    for (std::string& arg : plan.Args)
        plan.Argv.push_back(arg.data());
    plan.Argv.push_back(nullptr);
    plan.MaxFd = sysconf(_SC_OPEN_MAX);
    // Bounds the loop that closes descriptors one by one; sysconf gives -1 when there is no fixed
    // limit.
    if (plan.MaxFd < 0 || plan.MaxFd > 65536)
        plan.MaxFd = 65536;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return TStartCode::OutOfResources;
    int readFd = AboveStdio(fds[0]);
    int writeFd = AboveStdio(fds[1]);
    if (readFd < 0 || writeFd < 0) {
        close(readFd);
        close(writeFd);
        return TStartCode::OutOfResources;
    }
    pid_t child = ForkFork(plan, writeFd);
    // Our own write end has to go before the read below, which would otherwise wait forever for
    // the end of the pipe.
    close(writeFd);
    if (child < 0) {
        close(readFd);
        return TStartCode::OutOfResources;
    }
    // Reaps the intermediate child, which exits right after its fork, so this doesn't wait for the
    // program itself.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // EOF comes when the exec closed the write end, or the writer died: both mean no exec error.
    int err = ReadExecErrno(readFd);
    close(readFd);
    if (err == 0)
        return TStartCode::Started;
    return err < 0 ? TStartCode::OutOfResources : CodeOfExecErrno(err, plan.Program);
}

bool IsDosPathText(const std::string& program) {
    return program.find_first_of("\\:/") != std::string::npos;
}

// An option such as "C:\args" names a file in the program's namespace; the editor needs its native
// path, as it needs the file's.
bool IsDriveAbsolute(const std::string& word) {
    return word.size() >= 3 && IsAsciiLetter(word[0]) && word[1] == ':' && word[2] == '\\';
}

} // namespace

TStartCode StartProgram(const std::string& editorText, const TDosPath& filePathDos) {
    return StartProgramNative(editorText,
                              filePathDos.Empty() ? TNativePath() : DosToNative(filePathDos));
}

TStartCode StartProgramNative(const std::string& editorText, const TNativePath& nativeFile) {
    std::vector<std::string> words = SplitCommandText(editorText);
    // An empty text gives no words and "" gives an empty first one; neither names a program.
    if (words.empty() || words[0].empty())
        return TStartCode::FileNotFound;
    TExecPlan plan;
    if (IsDosPathText(words[0])) {
        plan.Program = DosToNativeText(words[0]);
    } else {
        bool denied = false;
        plan.Program = SearchPathNative(Cp932ToUtf8(words[0]), CurrentPathEnv(), &denied);
        if (plan.Program.empty())
            return denied ? TStartCode::AccessDenied : TStartCode::FileNotFound;
    }
    // By convention the first argument is the program itself, here its resolved native path.
    plan.Args.push_back(plan.Program);
    for (size_t i = 1; i < words.size(); ++i)
        plan.Args.push_back(IsDriveAbsolute(words[i]) ? DosToNativeText(words[i])
                                                      : Cp932ToUtf8(words[i]));
    if (!nativeFile.Empty())
        plan.Args.push_back(nativeFile.Str());
    return Launch(plan);
}
