#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DosPath.h"
#include "platform/SystemInfo.h"
#include "support/TempDir.h"

namespace {

// A child that asks for the lock, reports '0' (it was free) or '1' (held), and keeps whatever it
// got until release is closed.
pid_t AskInChild(const std::string& name, int& report, int& release) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(up[0]);
        close(down[1]);
        char answer = AlreadyRunning(name) ? '1' : '0';
        if (write(up[1], &answer, 1) != 1)
            _exit(2);
        char ignored;
        while (read(down[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    close(up[1]);
    close(down[0]);
    report = up[0];
    release = down[1];
    return pid;
}

char Answer(int report) {
    char answer = '?';
    if (read(report, &answer, 1) != 1)
        return '?';
    return answer;
}

void Finish(pid_t pid, int report, int release) {
    close(release);
    close(report);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class SystemInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        HadRuntimeDir = old != nullptr;
        if (old)
            OldRuntimeDir = old;
        setenv("XDG_RUNTIME_DIR", Temp.Path().c_str(), 1);
    }
    void TearDown() override {
        if (HadRuntimeDir)
            setenv("XDG_RUNTIME_DIR", OldRuntimeDir.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    TTempDir Temp;
    bool HadRuntimeDir = false;
    std::string OldRuntimeDir;
};

TEST_F(SystemInfoTest, OneHolderAtATime) {
    const std::string name = "Vellitor test/../lock";
    int report = -1, release = -1;
    pid_t child = AskInChild(name, report, release);
    ASSERT_GT(child, 0);
    ASSERT_EQ(Answer(report), '0'); // the child got it
    EXPECT_TRUE(AlreadyRunning(name));
    Finish(child, report, release);

    // The kernel dropped the child's lock with the child.
    EXPECT_FALSE(AlreadyRunning(name));
    child = AskInChild(name, report, release);
    ASSERT_GT(child, 0);
    EXPECT_EQ(Answer(report), '1'); // and ours lasts past the call
    Finish(child, report, release);

    // The name can't climb out of the folder, and the file is private.
    struct stat st;
    const std::string file =
        Temp.Join("Vellitor_test_.._lock-" + std::to_string(getuid()) + ".lock");
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SystemInfoTest, UncreatableLockCountsAsRunning) {
    setenv("XDG_RUNTIME_DIR", Temp.Join("missing").c_str(), 1);
    EXPECT_TRUE(AlreadyRunning("Vellitor unreachable"));
}

TEST(ExecutableTest, NamesTheRunningProgram) {
    const std::string native = ExecutableNativePath();
    ASSERT_FALSE(native.empty());
    EXPECT_EQ(native[0], '/');
    EXPECT_TRUE(native.ends_with("/vellitor_core_tests")) << native;
    ResetDriveTable();
    const std::string dos = ExecutablePath();
    EXPECT_EQ(dos.substr(0, 3), "C:\\");
    EXPECT_EQ(ExtractFileName(dos), "vellitor_core_tests");
}

} // namespace
