#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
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

// Every folder the lock may go to lies in the temporary folder.
class SystemInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"})
            if (const char* old = std::getenv(name))
                Saved[name] = old;
        setenv("XDG_RUNTIME_DIR", Temp.Path().c_str(), 1);
        setenv("XDG_CACHE_HOME", Temp.Join("cache").c_str(), 1);
        setenv("HOME", Temp.Join("home").c_str(), 1);
    }
    void TearDown() override {
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
            auto old = Saved.find(name);
            if (old != Saved.end())
                setenv(name, old->second.c_str(), 1);
            else
                unsetenv(name);
        }
    }
    static std::string LockName(const std::string& name) {
        return name + "-" + std::to_string(getuid()) + ".lock";
    }
    // What the child sees while this process holds whatever it got.
    static char ChildSees(const std::string& name) {
        int report = -1, release = -1;
        pid_t child = AskInChild(name, report, release);
        if (child <= 0)
            return '?';
        char answer = Answer(report);
        Finish(child, report, release);
        return answer;
    }

    TTempDir Temp;
    std::map<std::string, std::string> Saved;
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

// A normal end removes the lock file; the next copy makes a new one and holds it.
TEST_F(SystemInfoTest, ANormalEndRemovesTheLockFile) {
    const std::string name = "Vellitor ending";
    const std::string file = Temp.Join(LockName("Vellitor_ending"));
    ASSERT_FALSE(AlreadyRunning(name));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(ChildSees(name), '1');
    EndRunning();
    EXPECT_FALSE(std::filesystem::exists(file)) << "the lock file stayed";
    EndRunning(); // nothing more to end
    EXPECT_EQ(ChildSees(name), '0');
    ASSERT_FALSE(AlreadyRunning(name));
    EXPECT_EQ(ChildSees(name), '1');
    EndRunning();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// In a folder only this user can write, a lock that can't be made there counts as held.
TEST_F(SystemInfoTest, UncreatableLockCountsAsRunning) {
    ASSERT_TRUE(Temp.MakeDir(LockName("Vellitor_unreachable")));
    EXPECT_TRUE(AlreadyRunning("Vellitor unreachable"));
}

// Without a private runtime folder the lock goes to a folder of the user's own in the cache folder,
// made with mode 0700, and holds there; nothing is put in a runtime folder that is not private.
TEST_F(SystemInfoTest, TheLockLivesInAFolderOnlyThisUserCanWrite) {
    ASSERT_TRUE(Temp.MakeDir("open"));
    ASSERT_EQ(chmod(Temp.Join("open").c_str(), 0777), 0);
    ASSERT_TRUE(Temp.MakeDir("others"));
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(Temp.Join("others").c_str(), 65534, 65534), 0);
    }
    const struct {
        const char* Name;
        const char* Runtime; // nullptr: unset
        bool CacheHome;      // XDG_CACHE_HOME set, else ~/.cache
        std::string Folder;  // where the lock must be
    } cases[] = {
        {"no runtime folder", nullptr, true, Temp.Join("cache/vellitor")},
        {"no runtime folder, no cache home", nullptr, false, Temp.Join("home/.cache/vellitor")},
        {"a runtime folder anyone may write", "open", true, Temp.Join("cache/vellitor")},
        {"a runtime folder of another user", root ? "others" : nullptr, true,
         Temp.Join("cache/vellitor")},
    };
    ASSERT_TRUE(Temp.MakeDir("home"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = "Vellitor case " + std::to_string(++n);
        if (c.Runtime)
            setenv("XDG_RUNTIME_DIR", Temp.Join(c.Runtime).c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        if (!c.CacheHome)
            unsetenv("XDG_CACHE_HOME");
        ASSERT_FALSE(AlreadyRunning(name));
        EXPECT_EQ(ChildSees(name), '1') << "the lock does not hold";
        struct stat st;
        ASSERT_EQ(lstat(c.Folder.c_str(), &st), 0) << c.Folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        const std::string file = c.Folder + "/" + LockName("Vellitor_case_" + std::to_string(n));
        ASSERT_EQ(lstat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        setenv("XDG_CACHE_HOME", Temp.Join("cache").c_str(), 1);
    }
    for (const char* dir : {"open", "others"})
        EXPECT_TRUE(std::filesystem::is_empty(Temp.Join(dir))) << dir;
}

// A cache folder "vellitor" that is a link, open to others or another user's is not used: the
// program runs without a lock rather than not at all, and nothing is made where it points.
TEST_F(SystemInfoTest, APlantedLockFolderIsNotUsedAndStopsNothing) {
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(Temp.MakeDir("elsewhere"));
    ASSERT_TRUE(Temp.MakeDir("cache"));
    const std::string planted = Temp.Join("cache/vellitor");
    const struct {
        const char* Name;
        std::function<bool()> Plant;
    } cases[] = {
        {"a link to a private folder",
         [&] { return symlink(Temp.Join("elsewhere").c_str(), planted.c_str()) == 0; }},
        {"a folder anyone may write",
         [&] { return mkdir(planted.c_str(), 0700) == 0 && chmod(planted.c_str(), 0777) == 0; }},
        {"another user's folder",
         [&] {
             return geteuid() == 0 && mkdir(planted.c_str(), 0700) == 0 &&
                    chown(planted.c_str(), 65534, 65534) == 0;
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(planted);
        if (!c.Plant())
            continue; // another user's folder needs root
        const std::string name = "Vellitor planted " + std::to_string(++n);
        EXPECT_FALSE(AlreadyRunning(name));
        EXPECT_EQ(ChildSees(name), '0');
        EXPECT_TRUE(std::filesystem::is_empty(Temp.Join("elsewhere")));
        if (!std::filesystem::is_symlink(planted)) {
            EXPECT_TRUE(std::filesystem::is_empty(planted));
        }
    }
}

TEST(ExecutableTest, NamesTheRunningProgram) {
    const std::string native = ExecutableNativePath().Str();
    ASSERT_FALSE(native.empty());
    EXPECT_EQ(native[0], '/');
    EXPECT_TRUE(native.ends_with("/vellitor_core_tests")) << native;
    ResetDriveTable();
    const std::string dos = ExecutablePath().Str();
    EXPECT_EQ(dos.substr(0, 3), "C:\\");
    EXPECT_EQ(ExtractFileName(dos), "vellitor_core_tests");
}

} // namespace
