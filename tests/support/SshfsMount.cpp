/*
 * Runs sshd and sshfs as child processes and waits, with time limits, until a folder is really
 * mounted through them. The constructor goes from keys to server to mount, and each step starts
 * only when the one before succeeded. Child output goes to log files in the temporary folder,
 * which failure messages quote. Destruction goes the other way: unmount, end the client, then the
 * server.
 */
#include "support/SshfsMount.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr unsigned long FuseMagic = 0x65735546;

// Starts a program in a process group of its own, stdin from /dev/null and stdout and stderr to
// log; it is killed when this process dies. The child only calls what is safe after a fork in a
// process with threads.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log) {
    // Built before the fork, because allocating memory in the child could hang on a lock held by
    // another thread. The pointers borrow from argv, which outlives the call.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = getpid();
    // Without both files nothing is forked, and the caller gets -1 just as when fork itself fails.
    const pid_t pid = in >= 0 && out >= 0 ? fork() : -1;
    if (pid == 0) {
        // Parent and child both set the group, so it exists whichever runs first and a later
        // kill(-pid) finds it.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that.
        if (getppid() != parent)
            _exit(127);
        // The copies made by dup2 don't carry close-on-exec, so they survive execv while the
        // original descriptors close.
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    if (pid > 0)
        setpgid(pid, pid);
    if (in >= 0)
        close(in);
    if (out >= 0)
        close(out);
    return pid;
}

// Waits at most limit for pid to end; its exit status, or -1 when it is still running.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = TClock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // A child already reaped by an earlier call lands here: 255 still reads as "not running",
        // since only a negative result means alive.
        if (got < 0 && errno != EINTR)
            return 255;
        if (TClock::now() >= end)
            return -1;
        std::this_thread::sleep_for(20ms);
    }
}

// Runs a program to its end (at most 20 s); true when it succeeded.
bool Run(const std::vector<std::string>& argv, const std::string& log) {
    const pid_t pid = Spawn(argv, log);
    if (pid < 0)
        return false;
    int status = WaitFor(pid, 20s);
    if (status < 0) {
        // The negative pid reaches the whole group, helpers included. The second wait reaps the
        // child, and its nonzero status makes Run return false.
        kill(-pid, SIGKILL);
        status = WaitFor(pid, 5s);
    }
    return status == 0;
}

// Ends a process group started by Spawn: politely, then surely.
void End(pid_t pid) {
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    if (WaitFor(pid, 5s) < 0) {
        kill(-pid, SIGKILL);
        WaitFor(pid, 5s);
    }
}

// Binds to port 0 so that the kernel picks a free port, then reads it back. Closing the socket
// frees the port again, so it is not reserved; 0 means failure.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// True when something listens on the loopback port; it doesn't tell which process that is.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

// Tells a mounted folder from a plain one by the type of the file system it lies on.
bool IsFuse(const std::string& path) {
    struct statfs fs;
    return statfs(path.c_str(), &fs) == 0 && static_cast<unsigned long>(fs.f_type) == FuseMagic;
}

} // namespace

std::string TSshfsMount::Unavailable() {
    return access("/dev/fuse", R_OK | W_OK) == 0 ? std::string()
                                                 : "no /dev/fuse: FUSE mounts can't be had here";
}

TSshfsMount::TSshfsMount(const std::string& serverDir, const std::string& mountDir)
    : MountDir(mountDir) {
    if (!Keys.Path().empty() && StartServer())
        IsMounted = Mount(serverDir);
}

// The client goes first, while the server can still answer it. A second, lazy umount runs only if
// the folder is still FUSE afterwards.
TSshfsMount::~TSshfsMount() {
    if (Client > 0) {
        // Lazily: the test's process may still stand in the mounted folder.
        Run({"/bin/fusermount3", "-u", "-z", MountDir}, Keys.Join("umount.log"));
        if (WaitFor(Client, 5s) < 0)
            End(Client);
        if (IsFuse(MountDir))
            Run({"/bin/umount", "-l", MountDir}, Keys.Join("umount.log"));
    }
    End(Server);
}

// Gives an empty string when the log doesn't exist, so failure messages can use it at any stage.
std::string TSshfsMount::Log(const char* name) const {
    std::ifstream in(Keys.Join(name));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TSshfsMount::StartServer() {
    const std::string dir = Keys.Path();
    for (const char* key : {"host_key", "user_key"})
        if (!Run({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir + "/" + key},
                 dir + "/keygen.log")) {
            ADD_FAILURE() << "ssh-keygen: " << Log("keygen.log");
            return false;
        }
    // The user's public key becomes the whole list of keys the server accepts.
    if (rename((dir + "/user_key.pub").c_str(), (dir + "/authorized_keys").c_str()) != 0)
        return false;
    // The server's privilege separation needs its empty folder, which a fresh machine without a
    // running sshd may lack.
    if (geteuid() == 0)
        mkdir("/run/sshd", 0755);
    // Each attempt takes a new port and rewrites the config, and waits at most 10 s for the
    // server.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Port = FreeLoopbackPort();
        std::ofstream config(dir + "/sshd_config");
        config << "Port " << Port << "\nListenAddress 127.0.0.1\nHostKey " << dir
               << "/host_key\nAuthorizedKeysFile " << dir
               << "/authorized_keys\nPidFile none\nUsePAM no\nStrictModes no\n"
                  "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                  "PermitRootLogin prohibit-password\nSubsystem sftp internal-sftp\n";
        // Closing flushes the text to disk before sshd reads it.
        config.close();
        // With -D sshd stays in the foreground, so the pid from Spawn remains the server's own.
        Server =
            Spawn({"/usr/sbin/sshd", "-D", "-e", "-f", dir + "/sshd_config"}, dir + "/sshd.log");
        const auto end = TClock::now() + 10s;
        while (TClock::now() < end && WaitFor(Server, 0ms) < 0 && !Accepts(Port))
            std::this_thread::sleep_for(50ms);
        // Both checks are needed: an accepted connection alone could come from another program
        // that took the port, while our sshd has exited.
        if (WaitFor(Server, 0ms) < 0 && Accepts(Port))
            return true;
        End(Server); // the port may have been taken meanwhile: another one
        Server = -1;
    }
    ADD_FAILURE() << "sshd did not start: " << Log("sshd.log");
    return false;
}

bool TSshfsMount::Mount(const std::string& serverDir) {
    const std::string dir = Keys.Path();
    // No ssh configuration of this machine's counts: -F /dev/null and the one key.
    Client = Spawn({"/usr/bin/sshfs", "-f", "-F", "/dev/null", "-p", std::to_string(Port), "-o",
                    "IdentityFile=" + dir +
                        "/user_key,IdentitiesOnly=yes,StrictHostKeyChecking=no,"
                        "UserKnownHostsFile=/dev/null,BatchMode=yes,ConnectTimeout=10,"
                        "dir_cache=no,auto_unmount",
                    "127.0.0.1:" + serverDir, MountDir},
                   dir + "/sshfs.log");
    // Since -f keeps sshfs in the foreground, its exit means failure and ends the wait early;
    // success shows only as a change of the folder's file system.
    const auto end = TClock::now() + 20s;
    while (TClock::now() < end && WaitFor(Client, 0ms) < 0 && !IsFuse(MountDir))
        std::this_thread::sleep_for(50ms);
    if (IsFuse(MountDir))
        return true;
    ADD_FAILURE() << "sshfs did not mount: " << Log("sshfs.log") << "\nsshd: " << Log("sshd.log");
    return false;
}
