/*
 * Starts a program with its standard input and output on two pipes and talks to it in lines: Ask
 * writes a command, and Answer takes the next line through ReadLine and turns it into named
 * numbers. Commands and answers must stay in step, since lines are handed out in the order they
 * arrive. Finish waits for a normal end; the destructor kills a child that was not finished.
 */
#include "WindowProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchClock.h"

extern char** environ;

namespace {

// The longest any one action may take, the million-file folder's included.
constexpr int AnswerTimeoutMs = 900 * 1000;

} // namespace

TWindowProcess::TWindowProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& env) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies on 0 and 1 don't carry the close-on-exec flag that pipe2 set, so they stay open
    // in the started program.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (std::string& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    // The first of two equal names counts, so the extra ones go first.
    std::vector<std::string> extra = env;
    for (std::string& e : extra)
        envp.push_back(e.data());
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);
    const double spawned = Now();
    const int rc = posix_spawn(&Pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the child's ends closed here, read can report the end of the output once the child is
    // gone.
    close(in[0]);
    close(out[1]);
    ToChild = in[1];
    FromChild = out[0];
    if (rc != 0) {
        // A failed posix_spawn may leave Pid undefined; -1 keeps kill and waitpid off it.
        Pid = -1;
        return;
    }
    SpawnedAt = spawned;
}

TWindowProcess::~TWindowProcess() {
    if (Pid > 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }
    if (ToChild >= 0)
        close(ToChild);
    if (FromChild >= 0)
        close(FromChild);
}

bool TWindowProcess::ReadLine(std::string& line) {
    for (;;) {
        const size_t end = Buffer.find('\n');
        if (end != std::string::npos) {
            line = Buffer.substr(0, end);
            // What follows the newline stays for the next call: "a\nb" gives "a" now and keeps
            // "b".
            Buffer.erase(0, end + 1);
            return true;
        }
        pollfd p{FromChild, POLLIN, 0};
        if (FromChild < 0 || poll(&p, 1, AnswerTimeoutMs) <= 0)
            return false;
        char chunk[512];
        const ssize_t n = read(FromChild, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        Buffer.append(chunk, static_cast<size_t>(n));
    }
}

TFigures TWindowProcess::Answer(const std::string& expected) {
    std::string line;
    if (Pid < 0 || !ReadLine(line))
        return {};
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != expected)
        return {};
    TFigures figures;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos)
            figures[word.substr(0, eq)] = std::stod(word.substr(eq + 1));
    }
    // Set even when the line holds just the expected word, so an empty map means failure: "masked
    // rows=20" gives rows 20 and answered 1.
    figures["answered"] = 1;
    return figures;
}

TFigures TWindowProcess::Ask(const std::string& command, const std::string& expected) {
    const std::string line = command + "\n";
    if (ToChild < 0 ||
        write(ToChild, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return {};
    return Answer(expected);
}

bool TWindowProcess::Finish() {
    if (Pid < 0)
        return false;
    // Closed before the wait: a child still reading commands sees the end of its input and can
    // finish.
    close(ToChild);
    ToChild = -1;
    int status = 0;
    const bool ended = waitpid(Pid, &status, 0) == Pid;
    // Keeps the destructor from killing another process that has since been given this number.
    Pid = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
