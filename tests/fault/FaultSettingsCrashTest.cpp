#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "settings/IniFile.h"
#include "support/FileCensus.h"
#include "support/TempDir.h"

namespace {

enum class TOutcome { Killed, Finished, NoTracing };

// Runs body in a child that is killed as it enters its n-th system call (n from 1), which is a
// crash just before that call. Finished: the body ended before its n-th call.
TOutcome RunKilledAtCall(int n, const std::function<void()>& body) {
    pid_t pid = fork();
    if (pid < 0)
        return TOutcome::NoTracing;
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        raise(SIGSTOP);
        body();
        _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return TOutcome::NoTracing;
    }
    int calls = 0;
    bool inCall = false;
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0 || waitpid(pid, &status, 0) != pid)
            return TOutcome::NoTracing;
        signal = 0;
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == 0 ? TOutcome::Finished : TOutcome::NoTracing;
        if (WIFSIGNALED(status))
            return TOutcome::NoTracing;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status); // the child's own signal, passed on
            continue;
        }
        if (!inCall && ++calls == n) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return TOutcome::Killed;
        }
        inCall = !inCall;
    }
}

class FaultSettingsCrashTest : public ::testing::Test {
protected:
    void SetUp() override { SetDriveTable({{'C', Temp.Path(), dtFixed}}); }
    void TearDown() override { ResetDriveTable(); }
    std::string Text() const {
        std::string text;
        ReadWholeFile(Temp.Join("vellitor.INI"), text);
        return text;
    }
    bool HasTemporary() const {
        for (const auto& entry : std::filesystem::directory_iterator(Temp.Path()))
            if (entry.path().filename().string().starts_with(".vellitor.INI."))
                return true;
        return false;
    }
    void RemoveTemporaries() const {
        for (const auto& entry : std::filesystem::directory_iterator(Temp.Path()))
            if (entry.path().filename().string().starts_with(".vellitor.INI."))
                std::filesystem::remove(entry.path());
    }
    TTempDir Temp;
};

// A crash at any moment of a settings write, also between the temporary file and the rename,
// leaves the old file whole or the new one whole, never a mix; the next start reads either.
TEST_F(FaultSettingsCrashTest, ACrashAtEveryStepOfAWriteLeavesTheOldOrTheNewFileWhole) {
    const std::string old = "[Config]\r\nLength=80\r\n; kept\r\n[Other]\r\nA=1\r\n";
    const std::string fresh = "[Config]\r\nLength=99\r\n; kept\r\n[Other]\r\nA=1\r\n";
    for (const bool hadFile : {true, false}) {
        SCOPED_TRACE(hadFile ? "over an old file" : "a new file");
        int killedBetween = 0; // crashes with the temporary file written and not yet renamed
        TOutcome outcome = TOutcome::Killed;
        for (int n = 1; outcome == TOutcome::Killed && n < 500; ++n) {
            if (hadFile)
                ASSERT_TRUE(Temp.Write("vellitor.INI", old));
            else
                std::filesystem::remove(Temp.Join("vellitor.INI"));
            TFileCensus census({Temp.Path()});
            outcome = RunKilledAtCall(
                n, [] { TIniFile("C:\\vellitor.INI").WriteIniText("Config", "Length", "99"); });
            if (outcome == TOutcome::NoTracing)
                GTEST_SKIP() << "system calls can't be traced here";
            const std::string now = Text();
            const std::string want = hadFile ? old : std::string();
            EXPECT_TRUE(now == want || now == (hadFile ? fresh : "[Config]\r\nLength=99\r\n"))
                << "killed at call " << n << ": \"" << now << "\"";
            if (now == want) {
                EXPECT_TRUE(census.Lost().empty()) << "killed at call " << n;
            }
            const int length = TIniFile("C:\\vellitor.INI").ReadIniInt("Config", "Length", 80);
            EXPECT_TRUE(length == 80 || length == 99) << "killed at call " << n;
            if (outcome == TOutcome::Killed && now == want && HasTemporary())
                ++killedBetween;
            RemoveTemporaries();
        }
        EXPECT_EQ(outcome, TOutcome::Finished) << "the write never finished";
        EXPECT_EQ(Text(), hadFile ? fresh : "[Config]\r\nLength=99\r\n");
        EXPECT_GT(killedBetween, 0) << "no crash fell between the temporary file and the rename";
    }
}

} // namespace
