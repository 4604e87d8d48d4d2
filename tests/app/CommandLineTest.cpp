#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/FileIo.h"
#include "support/BuiltProgram.h"
#include "support/TempDir.h"

namespace {

std::string ProgramPath() {
    return BuiltProgram("VELLITOR_BIN", "vellitor");
}

struct TRun {
    int Exit = -1;
    std::string Out, Err;
};

// Runs the program with no display at all, its home and its working folder the temporary folder
// (its runtime folder another one, which Qt's offscreen platform asks for).
TRun RunProgram(const TTempDir& temp, std::vector<std::string> args) {
    static const TTempDir runtime;
    std::string program = ProgramPath();
    std::vector<char*> argv = {program.data()};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string home = "HOME=" + temp.Path(), path = "PATH=/usr/bin:/bin";
    std::string runtimeDir = "XDG_RUNTIME_DIR=" + runtime.Path();
    std::vector<char*> envp = {home.data(), path.data(), runtimeDir.data(), nullptr};
    const std::string out = temp.Join("out"), err = temp.Join("err");
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(temp.Path().c_str()) != 0)
            _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    TRun run;
    int status = 0;
    // A program that opened its window instead of answering is ended.
    for (int waited = 0; pid > 0 && waitpid(pid, &status, WNOHANG) == 0; waited += 20) {
        if (waited >= 20000)
            kill(pid, SIGKILL);
        usleep(20000);
    }
    if (pid > 0)
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ReadWholeFile(TNativePath(out), run.Out);
    ReadWholeFile(TNativePath(err), run.Err);
    unlink(out.c_str());
    unlink(err.c_str());
    return run;
}

// --help and --version need no display and come before the single-instance lock; an argument Qt
// does not take is refused before the lock too. None of them leaves a file behind.
TEST(CommandLineTest, HelpAndVersionWithoutADisplayAndOtherArgumentsRefused) {
    ASSERT_TRUE(std::filesystem::exists(ProgramPath())) << ProgramPath() << " is not built";
    TTempDir temp;
    const TRun help = RunProgram(temp, {"--help"});
    EXPECT_EQ(help.Exit, 0) << help.Err;
    EXPECT_EQ(help.Out.rfind("usage: vellitor ", 0), 0u) << help.Out;
    for (const char* told :
         {"--version", "-platform", "vellitor.INI", "$XDG_CONFIG_HOME/vellitor/",
          "~/.config/vellitor/", "first closing", "/usr/share/vellitor/", "XDG_RUNTIME_DIR",
          "XDG_CACHE_HOME", "QT_QPA_PLATFORM", "wayland", "Exit status"})
        EXPECT_NE(help.Out.find(told), std::string::npos) << told;

    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Out, Err;
    } cases[] = {
        {{"-h"}, 0, help.Out, ""},
        {{"--version"}, 0, "vellitor " VELLITOR_VERSION "\n", ""},
        {{"-platform", "offscreen", "--version"}, 0, "vellitor " VELLITOR_VERSION "\n", ""},
        {{"-platform", "offscreen", "memo"},
         2,
         "",
         "vellitor: unknown argument 'memo'\nTry 'vellitor --help'.\n"},
        {{"-platform", "offscreen", "--settings", "x"},
         2,
         "",
         "vellitor: unknown argument '--settings'\nTry 'vellitor --help'.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.back());
        const TRun run = RunProgram(temp, c.Args);
        EXPECT_EQ(run.Exit, c.Exit);
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(run.Err, c.Err);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << "a lock or settings were made";
}

} // namespace
