/*
 * Produces file failures on demand, mostly through Linux calls: denied permissions, a size limit,
 * another file system, a full disk, or a process killed at a chosen system call. The classes
 * change state in their constructor and put it back in their destructor, so their scope bounds the
 * fault. A mount namespace can't be undone that way, so MountSmallTmpfs belongs in the body given
 * to RunInChild and vanishes with that child.
 */
#include "support/FaultTools.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

// Opens without O_CREAT, so the file must exist. The text goes out in a single write because the
// kernel takes an id map in one piece.
bool WriteText(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close comes first in the test so that the descriptor is released even after a failed write.
    return close(fd) == 0 && ok;
}

} // namespace

TOtherUser::TOtherUser() {
    if (geteuid() == 0) {
        setfsgid(Nobody);
        setfsuid(Nobody);
        Switched = true;
    }
}

void TOtherUser::OnThisThread(bool other) {
    // The effective uid stays 0 while only the file-system ids change, so this test still holds
    // when switching back.
    if (geteuid() == 0) {
        setfsgid(other ? Nobody : 0);
        setfsuid(other ? Nobody : 0);
    }
}

TOtherUser::~TOtherUser() {
    if (Switched) {
        setfsuid(0);
        setfsgid(0);
    }
}

TFileSizeLimit::TFileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &Old) != 0)
        return;
    // SIGXFSZ is ignored before the limit drops, since its default action would end the process at
    // the first oversized write.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGXFSZ, &ignore, &OldAction) != 0)
        return;
    struct rlimit limit = Old;
    // Only the soft limit moves; the hard one stays, so the destructor can raise it again without
    // privileges.
    limit.rlim_cur = bytes;
    Set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!Set)
        sigaction(SIGXFSZ, &OldAction, nullptr);
}

TFileSizeLimit::~TFileSizeLimit() {
    if (Set) {
        setrlimit(RLIMIT_FSIZE, &Old);
        sigaction(SIGXFSZ, &OldAction, nullptr);
    }
}

TOtherFsDir::TOtherFsDir(const std::string& besides) {
    struct stat a, b;
    std::string pattern = "/dev/shm/vellitor-test-XXXXXX";
    if (stat(besides.c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
        return;
    // mkdtemp replaces the X's in pattern itself, so pattern then holds the real path.
    if (mkdtemp(pattern.data()))
        Root = pattern;
}

TOtherFsDir::~TOtherFsDir() {
    std::error_code ec;
    if (!Root.empty())
        std::filesystem::remove_all(Root, ec);
}

int RunInChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    // _exit skips the exit handlers and stdio buffers copied from the parent. Only the low 8 bits
    // of the result survive: 256 arrives as 0.
    if (pid == 0)
        _exit(body());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MountSmallTmpfs(const std::string& path, size_t bytes) {
    // Read before unshare, because in a new user namespace the ids are unmapped until the maps are
    // written.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWNS) != 0) {
        // An ordinary user may still mount inside a user namespace of its own.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // Without privileges the kernel refuses gid_map until setgroups is denied.
        WriteText("/proc/self/setgroups", "deny");
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Private propagation keeps the new mount from reaching the parent namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    return mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

bool IsRenameCall(long call) {
    return call == SYS_rename || call == SYS_renameat || call == SYS_renameat2;
}

TKillOutcome RunKilledAtCall(int n, const std::function<void()>& body, long* killedCall) {
    pid_t pid = fork();
    if (pid < 0)
        return TKillOutcome::NoTracing;
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        // Waits here until the parent has set its options, so that counting starts before body
        // runs.
        raise(SIGSTOP);
        body();
        _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return TKillOutcome::NoTracing;
    }
    int calls = 0;
    bool inCall = false;
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0 || waitpid(pid, &status, 0) != pid)
            return TKillOutcome::NoTracing;
        signal = 0;
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == 0 ? TKillOutcome::Finished : TKillOutcome::NoTracing;
        if (WIFSIGNALED(status))
            return TKillOutcome::NoTracing;
        // TRACESYSGOOD adds 0x80 to SIGTRAP at system call stops, which tells them from real
        // signals.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status); // the child's own signal, passed on
            continue;
        }
        // Each call stops twice, at entry and at exit, and only entries count. With n = 2: entry
        // (1), exit, entry (2), killed.
        if (!inCall && ++calls == n) {
            if (killedCall) {
                __ptrace_syscall_info info{};
                const bool told = ptrace(PTRACE_GET_SYSCALL_INFO, pid,
                                         reinterpret_cast<void*>(sizeof info), &info) > 0 &&
                                  info.op == PTRACE_SYSCALL_INFO_ENTRY;
                *killedCall = told ? static_cast<long>(info.entry.nr) : -1;
            }
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return TKillOutcome::Killed;
        }
        inCall = !inCall;
    }
}
