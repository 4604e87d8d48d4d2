#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "filelist/FileList.h"
#include "nav/AddBackslash.h"
#include "output/OutputList.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "support/FaultTools.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// Built beside the test directory: <build>/vellitor-list and <build>/tests/vellitor_core_tests.
std::string ListerPath() {
    if (const char* path = std::getenv("VELLITOR_LIST"))
        return path;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
            "vellitor-list")
        .string();
}

struct TRun {
    int Exit = -1;
    std::string Out, Err;
};

class VellitorListTest : public ::testing::Test {
protected:
    TTempDir Files;
    TTempDir Work;

    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(ListerPath())) << ListerPath() << " is not built";
        ResetDriveTable();
        Files.Write("b.txt", "second\r\nfile\r\n");
        Files.Write("a.htm", "<html><p>Tagged</p> page</html>");
        Files.Write("\xE6\x97\xA5\xE6\x9C\xAC.txt", "\x82\xA0\x82\xA2 kana"); // 日本.txt
        Files.Write("long_name_of_a_memo.txt", std::string(100, 'm'));
        Files.Write(".hidden", "not listed");
        Files.MakeDir("sub");
    }

    TRun Run(std::vector<std::string> args) {
        std::string lister = ListerPath();
        std::vector<char*> argv = {lister.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string out = Work.Path() + "/stdout", err = Work.Path() + "/stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        TRun run;
        pid_t pid = 0;
        int rc = posix_spawn(&pid, lister.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return run;
        int status = 0;
        waitpid(pid, &status, 0);
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        ReadWholeFile(out, run.Out);
        ReadWholeFile(err, run.Err);
        return run;
    }

    // The export command's own output for the same folder and view.
    std::string Exported(const std::string& mask, bool timeFirst, bool descend, bool logical,
                         int length, int nameLen, int infoLen) {
        std::string native = std::filesystem::path(Files.Path()).lexically_normal().string();
        TFileList list;
        list.ScanDirectory(native, mask, timeFirst, descend);
        TListSource source{&list, AddBackslash(NativeToDos(native)), native, logical, length};
        TOutputSettings settings;
        settings.NameLen = nameLen;
        settings.InfoLen = infoLen;
        TOutputTarget target;
        target.Name = "expected";
        target.Native = Work.Path() + "/expected";
        OutputList(source, settings, target, nullptr, nullptr);
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(target.Native, bytes));
        return bytes;
    }
};

TEST_F(VellitorListTest, WritesTheSameBytesAsTheExportCommand) {
    std::string defaults = Exported("*.*", false, false, true, 64, 16, 26);
    ASSERT_NE(defaults.find("Tagged page"), std::string::npos);
    ASSERT_EQ(defaults.find("hidden"), std::string::npos);

    TRun plain = Run({Files.Path()});
    EXPECT_EQ(plain.Exit, 0) << plain.Err;
    EXPECT_EQ(plain.Out, defaults);
    EXPECT_TRUE(plain.Err.empty()) << plain.Err;
    EXPECT_EQ(plain.Out.substr(1, 2), ":\\");

    TRun slash = Run({Files.Path() + "/"});
    EXPECT_EQ(slash.Out, defaults);

    TRun options = Run({"--mask", "*.TXT", "--length", "10", "--descend", "--time-first",
                        "--name-len", "8", "--info-len", "30", Files.Path()});
    EXPECT_EQ(options.Exit, 0) << options.Err;
    EXPECT_EQ(options.Out, Exported("*.TXT", true, true, true, 10, 8, 30));

    TRun tags = Run({"--no-logical", Files.Path()});
    EXPECT_EQ(tags.Out, Exported("*.*", false, false, false, 64, 16, 26));
    EXPECT_NE(tags.Out.find("<html><p>Tagged"), std::string::npos);

    std::string file = Work.Path() + "/list.txt";
    TRun toFile = Run({"-o", file, Files.Path()});
    EXPECT_EQ(toFile.Exit, 0) << toFile.Err;
    EXPECT_TRUE(toFile.Out.empty());
    std::string written;
    EXPECT_TRUE(ReadWholeFile(file, written));
    EXPECT_EQ(written, defaults);
}

// -o puts the list in place only when it is whole: a write that fails part way (a file-size limit
// stands in for a full disk) exits with 1 and leaves the old file as it was and nothing beside it.
// What is no regular file, /dev/stdout here, is written to directly.
TEST_F(VellitorListTest, OutputFileIsReplacedOnlyWhenWhole) {
    const std::string file = Work.Path() + "/list.txt";
    ASSERT_TRUE(Work.Write("list.txt", "the last list"));
    {
        TFileSizeLimit limit(200);
        ASSERT_TRUE(limit.Ok());
        TRun cut = Run({"-o", file, Files.Path()});
        EXPECT_EQ(cut.Exit, 1);
        EXPECT_EQ(cut.Err.rfind("vellitor-list: ", 0), 0u) << cut.Err;
    }
    std::string kept;
    EXPECT_TRUE(ReadWholeFile(file, kept));
    EXPECT_EQ(kept, "the last list");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Work.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"list.txt", "stderr", "stdout"}));

    TRun toStdout = Run({"-o", "/dev/stdout", Files.Path()});
    EXPECT_EQ(toStdout.Exit, 0) << toStdout.Err;
    EXPECT_EQ(toStdout.Out, Exported("*.*", false, false, true, 64, 16, 26));
}

TEST_F(VellitorListTest, BadOptionsExitWithTwoAndTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", Files.Path()},
        {"--length", "many", Files.Path()},
        {"--length", "-1", Files.Path()},
        {"--name-len", "99999999", Files.Path()},
        {"--mask", "sub/*.txt", Files.Path()},
        {Files.Path(), "--info-len"},
        {Files.Path(), Files.Path()},
    };
    for (const auto& args : cases) {
        TRun run = Run(args);
        std::string shown = args.empty() ? "(none)" : args[0];
        EXPECT_EQ(run.Exit, 2) << shown;
        EXPECT_TRUE(run.Out.empty()) << shown;
        EXPECT_NE(run.Err.find("usage: vellitor-list"), std::string::npos) << shown;
    }
    TRun help = Run({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_EQ(help.Out.rfind("usage: vellitor-list", 0), 0u);
}

TEST_F(VellitorListTest, UnreadableFolderOrOutputExitsWithOne) {
    const std::vector<std::vector<std::string>> cases = {
        {Files.Path() + "/missing"},
        {Files.Path() + "/b.txt"},
        {"-o", Work.Path() + "/missing/list.txt", Files.Path()},
        {"-o", Files.Path() + "/sub", Files.Path()},
    };
    for (const auto& args : cases) {
        TRun run = Run(args);
        EXPECT_EQ(run.Exit, 1) << args[0];
        EXPECT_TRUE(run.Out.empty()) << args[0];
        EXPECT_EQ(run.Err.rfind("vellitor-list: ", 0), 0u) << run.Err;
    }
}

} // namespace
