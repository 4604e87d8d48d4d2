#include "platform/Process.h"
#include "platform/PosixFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileOps.h"

extern char** environ;

std::vector<std::string> SplitCommandText(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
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
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    size_t start = 0;
    for (;;) {
        size_t end = pathEnv.find(':', start);
        std::string dir = pathEnv.substr(start, end == std::string::npos ? end : end - start);
        if (dir.empty())
            dir = ".";
        std::string candidate = dir.back() == '/' ? dir + name : dir + '/' + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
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
    std::string path(confstr(_CS_PATH, nullptr, 0), '\0');
    if (!path.empty()) {
        confstr(_CS_PATH, path.data(), path.size());
        path.pop_back();
    }
    return path;
}

int CodeOfExecErrno(int err, const std::string& program) {
    switch (err) {
    case ENOENT:
        return DirectoryExistsNative(NativeDirPart(program)) ? spFileNotFound : spPathNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return spPathNotFound;
    case EACCES:
        return DirectoryExistsNative(program) ? spBadFormat : spAccessDenied;
    case EPERM:
    case ETXTBSY:
        return spAccessDenied;
    case ENOEXEC:
    case EINVAL:
    case EISDIR:
    case ELIBBAD:
        return spBadFormat;
    default: // ENOMEM, E2BIG, EAGAIN, EMFILE, ENFILE
        return spOutOfResources;
    }
}

// Everything the grandchild needs, made before forking: after fork only async-signal-safe calls.
struct TExecPlan {
    std::string Program;
    std::vector<std::string> Args;
    std::vector<char*> Argv;
    long MaxFd = 0;
};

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

void ResetSignals() {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr); // SIGKILL and SIGSTOP refuse; no matter
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void ReportAndExit(int reportFd, int err) {
    while (write(reportFd, &err, sizeof err) < 0 && errno == EINTR) {
    }
    _exit(127);
}

[[noreturn]] void RunGrandchild(const TExecPlan& plan, int reportFd) {
    setsid();
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0 && null != 0) {
        dup2(null, 0);
        close(null);
    }
    CloseInheritedFds(reportFd, plan.MaxFd);
    ResetSignals();
    execve(plan.Program.c_str(), plan.Argv.data(), environ);
    ReportAndExit(reportFd, errno);
}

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

int Launch(TExecPlan& plan) {
    for (std::string& arg : plan.Args)
        plan.Argv.push_back(arg.data());
    plan.Argv.push_back(nullptr);
    plan.MaxFd = sysconf(_SC_OPEN_MAX);
    if (plan.MaxFd < 0 || plan.MaxFd > 65536)
        plan.MaxFd = 65536;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return spOutOfResources;
    int readFd = AboveStdio(fds[0]);
    int writeFd = AboveStdio(fds[1]);
    if (readFd < 0 || writeFd < 0) {
        close(readFd);
        close(writeFd);
        return spOutOfResources;
    }
    pid_t child = ForkFork(plan, writeFd);
    close(writeFd);
    if (child < 0) {
        close(readFd);
        return spOutOfResources;
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // EOF comes when the exec closed the write end, or the writer died: both mean no exec error.
    int err = ReadExecErrno(readFd);
    close(readFd);
    if (err == 0)
        return spStarted;
    return err < 0 ? spOutOfResources : CodeOfExecErrno(err, plan.Program);
}

bool IsDosPathText(const std::string& program) {
    return program.find_first_of("\\:/") != std::string::npos;
}

// An option such as "C:\args" names a file in the program's namespace; the editor needs its native
// path, as it needs the file's.
bool IsDriveAbsolute(const std::string& word) {
    return word.size() >= 3 && ((word[0] | 0x20) >= 'a' && (word[0] | 0x20) <= 'z') &&
           word[1] == ':' && word[2] == '\\';
}

} // namespace

int StartProgram(const std::string& editorText, const std::string& filePathDos) {
    return StartProgramNative(editorText, filePathDos.empty() ? "" : DosToNative(filePathDos));
}

int StartProgramNative(const std::string& editorText, const std::string& nativeFile) {
    std::vector<std::string> words = SplitCommandText(editorText);
    if (words.empty() || words[0].empty())
        return spFileNotFound;
    TExecPlan plan;
    if (IsDosPathText(words[0])) {
        plan.Program = DosToNative(words[0]);
    } else {
        bool denied = false;
        plan.Program = SearchPathNative(Cp932ToUtf8(words[0]), CurrentPathEnv(), &denied);
        if (plan.Program.empty())
            return denied ? spAccessDenied : spFileNotFound;
    }
    plan.Args.push_back(plan.Program);
    for (size_t i = 1; i < words.size(); ++i)
        plan.Args.push_back(IsDriveAbsolute(words[i]) ? DosToNative(words[i])
                                                      : Cp932ToUtf8(words[i]));
    if (!nativeFile.empty())
        plan.Args.push_back(nativeFile);
    return Launch(plan);
}
