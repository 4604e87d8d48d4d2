#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/FileIo.h"
#include "support/BuiltProgram.h"
#include "support/FileCensus.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string ProgramPath() {
    return BuiltProgram("VELLITOR_BIN", "vellitor");
}

// One run of the program, ended by SIGKILL when the test is done with it. An empty runtimeDir
// leaves XDG_RUNTIME_DIR unset.
class TProgram {
public:
    TProgram(const std::string& exe, const std::string& dir, const std::string& runtimeDir,
             const std::string& logName)
        : Log(dir + "/" + logName) {
        std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "HOME=" + dir};
        if (!runtimeDir.empty())
            env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
        for (char** e = environ; *e; ++e) {
            std::string var = *e;
            if (var.starts_with("PATH=") || var.starts_with("LANG=") || var.starts_with("TZ=") ||
                var.starts_with("ASAN_OPTIONS=") || var.starts_with("UBSAN_OPTIONS="))
                env.push_back(var);
        }
        std::vector<char*> envp;
        for (std::string& var : env)
            envp.push_back(var.data());
        envp.push_back(nullptr);
        std::string program = exe;
        char* argv[] = {program.data(), nullptr};
        Pid = fork();
        if (Pid == 0) {
            int out = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || chdir(dir.c_str()) != 0)
                _exit(126);
            dup2(out, 1);
            dup2(out, 2);
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
    }
    ~TProgram() { Kill(); }

    pid_t Pid = -1;
    std::string Log;

    // The exit status once it ended by itself within the time, -1 when it still runs.
    int WaitExit(std::chrono::milliseconds time) {
        for (auto end = std::chrono::steady_clock::now() + time;;) {
            int status = 0;
            if (Pid > 0 && waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(20ms);
        }
    }
    void Kill() {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
            Pid = -1;
        }
    }
    std::string Output() const {
        std::string text;
        ReadWholeFile(TNativePath(Log), text);
        return text;
    }
};

// The process holding a whole-file lock on the file, from /proc/locks; 0 for none.
pid_t LockHolder(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return 0;
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:2a:5678 0 EOF"
        if (line.find("FLOCK") == std::string::npos || line.find(inode) == std::string::npos)
            continue;
        std::istringstream fields(line);
        std::string n, kind, mode, access;
        pid_t pid = 0;
        if (fields >> n >> kind >> mode >> access >> pid)
            return pid;
    }
    return 0;
}

pid_t WaitForHolder(const std::string& lock, std::chrono::milliseconds time) {
    for (auto end = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms))
        if (pid_t holder = LockHolder(lock))
            return holder;
    return 0;
}

// Only one copy runs: a second one ends at once without a word and touches nothing; a copy that
// is killed leaves no lock behind, so the next start runs; a killed copy saves no settings.
TEST(FaultInstanceTest, ASecondCopyEndsSilentlyAndAKilledCopyLeavesNoLock) {
    const std::string built = ProgramPath();
    ASSERT_TRUE(std::filesystem::exists(built)) << built << " is not built";
    TTempDir temp;
    ASSERT_TRUE(temp.MakeDir("app"));
    ASSERT_TRUE(temp.MakeDir("run"));
    ASSERT_TRUE(temp.Write("memo.txt", "a memo"));
    ASSERT_EQ(chmod(temp.Join("run").c_str(), 0700), 0);
    // The settings file lies beside the executable: a copy of it keeps them in the temporary
    // folder.
    const std::string exe = temp.Join("app/vellitor");
    std::filesystem::copy_file(built, exe);
    const std::string lock =
        temp.Join("run/Vellitor_Skardel_by_Quent-" + std::to_string(getuid()) + ".lock");

    TProgram first(exe, temp.Path(), temp.Join("run"), "first.log");
    ASSERT_EQ(WaitForHolder(lock, 20s), first.Pid) << first.Output();
    ASSERT_EQ(first.WaitExit(1s), -1) << "the first copy ended: " << first.Output();

    TFileCensus census({temp.Join("app")});
    TProgram second(exe, temp.Path(), temp.Join("run"), "second.log");
    EXPECT_EQ(second.WaitExit(20s), 0);
    EXPECT_EQ(second.Output(), "") << "the second copy said something";
    EXPECT_TRUE(census.Lost().empty());
    EXPECT_TRUE(census.Added().empty()) << "the second copy wrote a file";
    EXPECT_EQ(first.WaitExit(200ms), -1) << "the first copy did not stay up";
    EXPECT_EQ(LockHolder(lock), first.Pid);

    first.Kill();
    EXPECT_EQ(LockHolder(lock), 0) << "the killed copy's lock stayed";
    EXPECT_FALSE(std::filesystem::exists(temp.Join("app/vellitor.INI"))) << "a killed copy saved";

    TProgram third(exe, temp.Path(), temp.Join("run"), "third.log");
    EXPECT_EQ(WaitForHolder(lock, 20s), third.Pid) << third.Output();
    EXPECT_EQ(third.WaitExit(1s), -1) << "the third copy ended: " << third.Output();
}

// Removes what a test put at a shared path, also when the test stops early.
struct TPlanted {
    std::string Path;
    ~TPlanted() {
        std::error_code ec;
        std::filesystem::remove(Path, ec);
    }
};

// Without a runtime folder, what another user puts at the lock's name in /tmp (a folder, a link)
// neither stops the program nor gets touched: the lock lives in the user's own cache folder and
// still keeps a second copy out.
TEST(FaultInstanceTest, WhatAnotherUserPutsInTmpStopsNothing) {
    const std::string built = ProgramPath();
    ASSERT_TRUE(std::filesystem::exists(built)) << built << " is not built";
    TTempDir temp;
    ASSERT_TRUE(temp.MakeDir("app"));
    const std::string exe = temp.Join("app/vellitor");
    std::filesystem::copy_file(built, exe);
    const std::string name = "Vellitor_Skardel_by_Quent-" + std::to_string(getuid()) + ".lock";
    const std::string shared = "/tmp/" + name;
    const std::string lock = temp.Join(".cache/vellitor/" + name);
    struct stat st;
    if (lstat(shared.c_str(), &st) == 0)
        GTEST_SKIP() << shared << " is there already";
    const struct {
        const char* Name;
        std::function<bool()> Plant;
        mode_t Kind;
    } cases[] = {
        {"a folder", [&] { return mkdir(shared.c_str(), 0755) == 0; }, S_IFDIR},
        {"a link", [&] { return symlink(temp.Join("victim").c_str(), shared.c_str()) == 0; },
         S_IFLNK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Plant());
        TPlanted planted{shared};
        if (geteuid() == 0) {
            ASSERT_EQ(lchown(shared.c_str(), 65534, 65534), 0);
        }
        TProgram first(exe, temp.Path(), "", "first.log");
        EXPECT_EQ(WaitForHolder(lock, 20s), first.Pid) << "it did not start: " << first.Output();
        TProgram second(exe, temp.Path(), "", "second.log");
        EXPECT_EQ(second.WaitExit(20s), 0);
        EXPECT_EQ(first.WaitExit(200ms), -1) << "the first copy did not stay up";
        first.Kill();
        EXPECT_FALSE(std::filesystem::exists(temp.Join("victim")));
        ASSERT_EQ(lstat(shared.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.Kind);
    }
}

} // namespace
