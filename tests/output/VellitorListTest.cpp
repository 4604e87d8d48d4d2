/*
 * Runs the built command-line lister as a child process and checks its exit code, standard output
 * and standard error. The expected bytes mostly come from the library's own OutputList, called in
 * the test process on the same folder, so the two ways to a list are held to one result. Each test
 * starts from a fixture with one folder to list and another for captured and written files. Run
 * starts the program with the fixture's extra environment, and Exported makes the matching list.
 * Tests change the folder, the environment, the user or the limits first, and compare afterwards.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "filelist/FileList.h"
#include "output/OutputList.h"
#include "platform/AddBackslash.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "support/BuiltProgram.h"
#include "support/FaultTools.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

extern char** environ;

namespace {

// Serves as both user and group id when a child gives up root.
constexpr uid_t Nobody = 65534;

std::string ListerPath() {
    return BuiltProgram("VELLITOR_LIST", "vellitor-list");
}

// Exit stays -1 when no child could be started. A child ended by a signal gives 128 plus the
// signal's number, so a crash can't pass for one of the lister's own codes 0, 1 and 2.
struct TRun {
    int Exit = -1;
    std::string Out, Err;
};

class VellitorListTest : public ::testing::Test {
protected:
    // The folder to list. Captures and expected lists go to Work instead, because a file written
    // here would turn up in the next list.
    TTempDir Files;
    TTempDir Work;
    // Stays set for every later Run of the same test. Exported works inside the test process and
    // does not see it.
    std::vector<std::string> Env; // added to the lister's environment

    // An ASSERT that fails here keeps the test body from running, so an unbuilt lister gives one
    // clear message.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(ListerPath())) << ListerPath() << " is not built";
        ResetDriveTable();
        Files.Write("b.txt", "second\r\nfile\r\n");
        Files.Write("a.htm", "<html><p>Tagged</p> page</html>");
        Files.Write("\xE6\x97\xA5\xE6\x9C\xAC.txt", "\x82\xA0\x82\xA2 kana"); // 日本.txt
        // The name has 23 characters and the memo 100, over the defaults of 16 and 64, so both
        // columns meet an entry that is too long for them.
        Files.Write("long_name_of_a_memo.txt", std::string(100, 'm'));
        Files.Write(".hidden", "not listed");
        Files.MakeDir("sub");
    }

    // Runs the lister with its output in files; asOtherUser drops root's rights first, so that
    // permission bits count; stdoutPath replaces the captured standard output.
    TRun Run(std::vector<std::string> args, bool asOtherUser = false,
             const std::string& stdoutPath = "") {
        // execve takes pointers to writable characters, so argv points into this copy and into
        // args, which was taken by value. Both must live until the child has started.
        std::string lister = ListerPath();
        std::vector<char*> argv = {lister.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Env first: the first of two entries of one name is the one read.
        std::vector<char*> envp;
        for (std::string& e : Env)
            envp.push_back(e.data());
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(nullptr);
        // All strings and vectors are ready before the fork. The child then only makes system
        // calls, and a heap lock held by another thread at that moment can't hang it.
        std::string out = Work.Path() + "/stdout", err = Work.Path() + "/stderr";
        TRun run;
        pid_t pid = fork();
        if (pid < 0)
            return run;
        if (pid == 0) {
            const std::string& outPath = stdoutPath.empty() ? out : stdoutPath;
            // Opened before the rights are dropped, so the other user needs no write permission in
            // Work for the captures.
            int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
                _exit(126);
            // The order matters: after setuid the process may no longer change its groups. When
            // the tests don't run as root, nothing is dropped and the child keeps the caller's
            // user.
            if (asOtherUser && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
                _exit(126);
            execve(lister.c_str(), argv.data(), envp.data());
            // Reached only when execve failed. _exit leaves without flushing the parent's copied
            // stdio buffers or running its exit handlers.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A lister killed by signal 9, for example, gives 137.
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // With a stdoutPath, Out stays empty, since a device such as /dev/full has nothing to read
        // back.
        if (stdoutPath.empty())
            ReadWholeFile(TNativePath(out), run.Out);
        ReadWholeFile(TNativePath(err), run.Err);
        return run;
    }

    // The export command's own output for the same folder and view.
    std::string Exported(const std::string& mask, bool timeFirst, bool descend, bool logical,
                         int length, int nameLen, int infoLen) {
        // Normalized as text only, which takes out doubled slashes and dots without following
        // symbolic links.
        std::string native = std::filesystem::path(Files.Path()).lexically_normal().string();
        TFileList list(TestWorkers());
        list.ScanDirectory(TNativePath(native), mask, timeFirst, descend);
        // The source only points at the list, so the list has to outlive the OutputList call.
        TListSource source{&list, AddBackslash(NativeToDos(TNativePath(native))),
                           TNativePath(native), logical, length};
        TOutputSettings settings;
        settings.NameLen = nameLen;
        settings.InfoLen = infoLen;
        TOutputTarget target;
        target.Name = "expected";
        // Every call writes the same file again, so the bytes are read back before the function
        // returns.
        target.Native = TNativePath(Work.Path() + "/expected");
        OutputList(source, settings, target, nullptr, nullptr);
        std::string bytes;
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. A failed read is recorded and the string is handed back as it is.
        EXPECT_TRUE(ReadWholeFile(target.Native, bytes));
        return bytes;
    }
};

TEST_F(VellitorListTest, WritesTheSameBytesAsTheExportCommand) {
    // These are the lister's defaults: every file, by name, ascending, tags removed, memo length
    // 64, name width 16 and info width 26. They recur below wherever Run gets no options.
    std::string defaults = Exported("*.*", false, false, true, 64, 16, 26);
    // Checks the expectation itself first: the tags are gone from the memo and the dot file is
    // left out. Otherwise two equally wrong lists would compare equal.
    ASSERT_NE(defaults.find("Tagged page"), std::string::npos);
    ASSERT_EQ(defaults.find("hidden"), std::string::npos);

    TRun plain = Run({Files.Path()});
    EXPECT_EQ(plain.Exit, 0) << plain.Err;
    EXPECT_EQ(plain.Out, defaults);
    EXPECT_TRUE(plain.Err.empty()) << plain.Err;
    // The list opens with the folder as a DOS path. The check skips the drive letter, which may
    // differ.
    EXPECT_EQ(plain.Out.substr(1, 2), ":\\");

    // A trailing slash must not show up as a second backslash in the folder's line.
    TRun slash = Run({Files.Path() + "/"});
    EXPECT_EQ(slash.Out, defaults);

    TRun options = Run({"--mask", "*.TXT", "--length", "10", "--descend", "--time-first",
                        "--name-len", "8", "--info-len", "30", Files.Path()});
    EXPECT_EQ(options.Exit, 0) << options.Err;
    EXPECT_EQ(options.Out, Exported("*.TXT", true, true, true, 10, 8, 30));

    // With tags kept, the memo starts with the file's raw text.
    TRun tags = Run({"--no-logical", Files.Path()});
    EXPECT_EQ(tags.Out, Exported("*.*", false, false, false, 64, 16, 26));
    EXPECT_NE(tags.Out.find("<html><p>Tagged"), std::string::npos);

    std::string file = Work.Path() + "/list.txt";
    TRun toFile = Run({"-o", file, Files.Path()});
    EXPECT_EQ(toFile.Exit, 0) << toFile.Err;
    // The list goes either to the file or to standard output, not to both.
    EXPECT_TRUE(toFile.Out.empty());
    std::string written;
    EXPECT_TRUE(ReadWholeFile(TNativePath(file), written));
    EXPECT_EQ(written, defaults);
}

// Thousands of files of every kind, so that the reads run on the worker pool: the lister, which
// reads each memo along with its file's status, writes what the export writes reading them after,
// whether the files' heads come through rings or not. Some memos need more than a head holds.
TEST_F(VellitorListTest, ARandomFolderGivesTheExportsBytes) {
    // The fixed seed gives the same folder on each run. The values are reduced with % because the
    // standard fixes the engine's numbers but not those of its distributions.
    std::mt19937 random(21);
    // The last of the first row is half-width katakana, three bytes a character in UTF-8 and one
    // in CP932. The period and the space can also come first in a name.
    const std::vector<std::string> parts = {
        "a", "Z", "memo", "\xE6\x97\xA5\xE6\x9C\xAC", "\xEF\xBD\xB6\xEF\xBE\x85", "1",
        ".", " ", "_"};
    // The number added to each text moves the 4093-byte one across 4096: i = 7 gives 4094 bytes, i
    // = 150 gives 4096 and i = 1500 gives 4097. The long tag takes 4202 bytes, so the text after
    // it starts beyond the first 4096.
    const std::vector<std::string> texts = {"",
                                            "plain text\r\nsecond line",
                                            "<html><p>Tagged</p> page</html>",
                                            "\x82\xA0\x82\xA2 \x83J\x83i",
                                            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E UTF-8",
                                            std::string(5000, 'w'),
                                            std::string(4093, 'h'),
                                            "<" + std::string(4200, 't') + "> after a long tag",
                                            "<unclosed tag and more text"};
    for (int i = 0; i < 2500; ++i) {
        std::string name;
        // The bound is drawn anew at each step. It is at least 1 and at most 4, so a name gets
        // between one and four parts.
        for (int k = 0; k < 1 + static_cast<int>(random() % 4); ++k)
            name += parts[random() % parts.size()];
        name += std::to_string(i) + (random() % 3 == 0 ? ".htm" : ".txt");
        ASSERT_TRUE(Files.Write(name, texts[random() % texts.size()] + std::to_string(i)));
        if (i % 7 == 0) {
            ASSERT_TRUE(Files.Write("empty" + std::to_string(i), ""));
        }
    }
    // Entries that are no regular files but have names the masks take. Opening the fifo to read
    // would block for want of a writer, so a lister that tried it would hang here.
    ASSERT_TRUE(Files.MakeDir("folder.txt"));
    ASSERT_EQ(symlink("b.txt", (Files.Path() + "/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("nothing", (Files.Path() + "/broken.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((Files.Path() + "/fifo.txt").c_str(), 0644), 0);

    // The expected lists are made once, before the loop, since the folder no longer changes and
    // the ring setting reaches only the child.
    const std::string plainList = Exported("*.*", false, false, true, 64, 16, 26);
    const std::string optionsList = Exported("*.htm", true, true, false, 300, 16, 26);
    const std::string noMemos = Exported("*.*", false, false, true, 0, 16, 26);
    for (const char* rings : {"VELLITOR_IO_URING=1", "VELLITOR_IO_URING=0"}) {
        // Replaces the whole list, so the two settings are never passed together.
        Env = {rings};
        TRun plain = Run({Files.Path()});
        EXPECT_EQ(plain.Exit, 0) << plain.Err;
        EXPECT_EQ(plain.Out, plainList) << rings;
        TRun options = Run({"--mask", "*.htm", "--length", "300", "--descend", "--time-first",
                            "--no-logical", Files.Path()});
        EXPECT_EQ(options.Exit, 0) << options.Err;
        EXPECT_EQ(options.Out, optionsList) << rings;
        TRun none = Run({"--length", "0", Files.Path()});
        EXPECT_EQ(none.Out, noMemos) << rings;
    }
}

// --grep lists what the window's find in memos shows: the same lines as the plain list of a folder
// holding only the files that hold the text.
TEST_F(VellitorListTest, GrepListsOnlyTheFilesHoldingTheText) {
    // A folder of its own keeps the fixture's files out of the comparison.
    TTempDir dir;
    const std::string kaimono = Cp932ToUtf8("\x94\x83\x82\xA2\x95\xA8"); // 買い物
    // The word stands here as CP932 bytes and in d.txt as UTF-8. The option's text is UTF-8, so
    // both have to be decoded before they can match.
    ASSERT_TRUE(dir.Write("a.txt", "\x8D\xA1\x93\xFA\x82\xCC\x94\x83\x82\xA2\x95\xA8"));
    ASSERT_TRUE(dir.Write("b.txt", "Shopping LIST"));
    // A tag splits the word after its first character, so it is found only when tags are removed.
    ASSERT_TRUE(dir.Write("c.htm", "<b>\x94\x83</b>\x82\xA2\x95\xA8"));
    ASSERT_TRUE(dir.Write("d.txt", "utf-8 " + kaimono));
    ASSERT_TRUE(dir.Write("list.txt", "nothing"));
    // All three searches run while the five files are there. The files without the text are
    // removed afterwards, and a plain list of the rest is the expected result.
    TRun logical = Run({"--grep", kaimono, dir.Path()});
    TRun tags = Run({"--grep", kaimono, "--no-logical", "--length", "20", dir.Path()});
    TRun letters = Run({"--grep", "list", dir.Path()});
    EXPECT_EQ(logical.Exit, 0) << logical.Err;
    ASSERT_TRUE(std::filesystem::remove(dir.Join("b.txt")));
    ASSERT_TRUE(std::filesystem::remove(dir.Join("list.txt")));
    EXPECT_EQ(logical.Out, Run({dir.Path()}).Out);
    // With tags kept, c.htm doesn't hold the unbroken word, so it goes before the second
    // comparison.
    ASSERT_TRUE(std::filesystem::remove(dir.Join("c.htm")));
    EXPECT_EQ(tags.Out, Run({"--no-logical", "--length", "20", dir.Path()}).Out);
    // The search ignores case: "list" finds "LIST". The memo of list.txt says only "nothing", so
    // that file is listed for its name.
    EXPECT_NE(letters.Out.find("b.txt"), std::string::npos);
    EXPECT_NE(letters.Out.find("list.txt"), std::string::npos);
    EXPECT_EQ(letters.Out.find("a.txt"), std::string::npos);
}

// The lister, the export and so the window list what the directory search's mask rule takes,
// over names with periods anywhere.
TEST_F(VellitorListTest, MasksListWhatTheDirectorySearchsRuleTakes) {
    for (const char* name : {"$", "a", "ab", "abb", "axyb", "x.", "a.b", "a.b.c"})
        ASSERT_TRUE(Files.Write(name, "m"));
    const struct {
        const char* Mask;
        std::vector<std::string> Listed; // in the list's order; 日本.txt by its CP932 name
    } cases[] = {
        {"??*",
         {"$", "a", "a.b", "a.b.c", "a.htm", "ab", "abb", "axyb", "b.txt",
          "long_name_of_a_memo.txt", "x.", "\x93\xFA\x96\x7B.txt"}},
        {"?*.?*",
         {"$", "a", "a.b", "a.b.c", "a.htm", "ab", "abb", "axyb", "b.txt",
          "long_name_of_a_memo.txt", "x.", "\x93\xFA\x96\x7B.txt"}},
        {"*.?", {"$", "a", "a.b", "a.b.c", "ab", "abb", "axyb", "x."}},
        {"*.", {"$", "a", "ab", "abb", "axyb", "x."}},
        {"a.", {"a"}},
        {"a?b", {"abb"}},
        {"a??b", {"axyb"}},
        {"*.*.*",
         {"$", "a", "a.b", "a.b.c", "a.htm", "ab", "abb", "axyb", "b.txt",
          "long_name_of_a_memo.txt", "x.", "\x93\xFA\x96\x7B.txt"}},
    };
    for (const auto& c : cases) {
        // A width of 30 holds the longest name, 23 characters, uncut. No name has a space, so the
        // first space on a row ends the name.
        TRun run = Run({"--mask", c.Mask, "--name-len", "30", Files.Path()});
        EXPECT_EQ(run.Exit, 0) << c.Mask << ": " << run.Err;
        EXPECT_EQ(run.Out, Exported(c.Mask, false, false, true, 64, 30, 26)) << c.Mask;
        std::vector<std::string> listed;
        size_t at = run.Out.find("\r\n\r\n"); // after the folder's line and the blank one
        // When the blank line isn't found, at stays npos, which is not below the size, so the loop
        // is skipped and the comparison fails on an empty list.
        for (at = at == std::string::npos ? at : at + 4; at < run.Out.size();) {
            const size_t end = run.Out.find("\r\n", at);
            listed.push_back(run.Out.substr(at, run.Out.find(' ', at) - at));
            at = end == std::string::npos ? end : end + 2;
        }
        EXPECT_EQ(listed, c.Listed) << c.Mask;
    }
}

// -o puts the list in place only when it is whole: a write that fails part way (a file-size limit
// stands in for a full disk) exits with 1 and leaves the old file as it was and nothing beside it.
// What is no regular file, /dev/stdout here, is written to directly.
TEST_F(VellitorListTest, OutputFileIsReplacedOnlyWhenWhole) {
    const std::string file = Work.Path() + "/list.txt";
    ASSERT_TRUE(Work.Write("list.txt", "the last list"));
    {
        // The child inherits the limit. 200 bytes are too few for this folder's list, and the
        // block keeps the limit to this one run.
        TFileSizeLimit limit(200);
        ASSERT_TRUE(limit.Ok());
        TRun cut = Run({"-o", file, Files.Path()});
        // Exit code 1 also shows that the lister reported the failure itself. Death by the limit's
        // signal would give a code above 128.
        EXPECT_EQ(cut.Exit, 1);
        EXPECT_EQ(cut.Err.rfind("vellitor-list: ", 0), 0u) << cut.Err;
    }
    std::string kept;
    EXPECT_TRUE(ReadWholeFile(TNativePath(file), kept));
    EXPECT_EQ(kept, "the last list");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Work.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the old list and Run's two captures may be there. Exported would add its own file to
    // Work, so it is called only after this check.
    EXPECT_EQ(names, (std::vector<std::string>{"list.txt", "stderr", "stdout"}));

    TRun toStdout = Run({"-o", "/dev/stdout", Files.Path()});
    EXPECT_EQ(toStdout.Exit, 0) << toStdout.Err;
    EXPECT_EQ(toStdout.Out, Exported("*.*", false, false, true, 64, 16, 26));
}

TEST_F(VellitorListTest, BadOptionsExitWithTwoAndTheUsage) {
    // One thing is wrong in each case: no folder or two, an unknown option, a value that is no
    // number, out of range, empty or absent, or a mask with a slash in it.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", Files.Path()},
        {"--length", "many", Files.Path()},
        {"--length", "-1", Files.Path()},
        {"--name-len", "99999999", Files.Path()},
        {"--mask", "sub/*.txt", Files.Path()},
        {Files.Path(), "--info-len"},
        {Files.Path(), Files.Path()},
        {"-o", "", Files.Path()},
        {"--mask", "", Files.Path()},
        {""},
    };
    for (const auto& args : cases) {
        TRun run = Run(args);
        std::string shown = args.empty() ? "(none)" : args[0];
        EXPECT_EQ(run.Exit, 2) << shown;
        // For a bad call the usage goes to standard error, so a redirected list never receives it.
        // Only --help prints it to standard output.
        EXPECT_TRUE(run.Out.empty()) << shown;
        EXPECT_NE(run.Err.find("usage: vellitor-list"), std::string::npos) << shown;
    }
}

// What a user needs to call it well: encoding, ranges, mask rules, exit codes.
TEST_F(VellitorListTest, HelpTellsTheWholeUsage) {
    TRun help = Run({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_EQ(help.Out.rfind("usage: vellitor-list", 0), 0u);
    EXPECT_EQ(Run({"-h"}).Out, help.Out);
    TRun version = Run({"--version"});
    EXPECT_EQ(version.Exit, 0);
    // The macro must be a string literal, as the compiler joins it to its neighbours.
    EXPECT_EQ(version.Out, "vellitor-list " VELLITOR_VERSION "\n");
    // Each phrase has to stand unbroken in the help, so wrapping a line in the middle of one makes
    // this fail.
    for (const char* told : {"-h, --help", "--version", "Shift-JIS", "CR LF", "N from 0 to 4096",
                             "a?.txt", "a?? matches a, ab and abc", "a?b matches abb, not a.b",
                             "*.? matches ab and a.b, not a.txt", "the name's last period",
                             "either case", "*.*", "Exit status", "0 the list was written",
                             "1 the folder", "2 the options", "--grep TEXT", "first MiB"})
        EXPECT_NE(help.Out.find(told), std::string::npos) << told;
}

// Each failure names the path and the cause, and leaves no list behind.
TEST_F(VellitorListTest, FailuresNameThePathAndTheCauseAndExitWithOne) {
    const std::string missing = Files.Path() + "/missing";
    const std::string noDir = Work.Path() + "/missing/list.txt";
    // The cause is the system's own text for the error. /dev/full refuses every write with ENOSPC.
    // In the last case ESC and the tab each become a middle dot, written in UTF-8 here, while the
    // list has it in CP932.
    const struct {
        std::vector<std::string> Args;
        std::string Message;
        std::string Stdout;
    } cases[] = {
        {{missing}, missing + ": " + std::strerror(ENOENT), ""},
        {{Files.Path() + "/b.txt"}, Files.Path() + "/b.txt: " + std::strerror(ENOTDIR), ""},
        {{"-o", noDir, Files.Path()}, noDir + ": " + std::strerror(ENOENT), ""},
        {{"-o", Files.Path() + "/sub", Files.Path()},
         Files.Path() + "/sub: " + std::strerror(EISDIR),
         ""},
        {{Files.Path()}, "standard output: " + std::string(std::strerror(ENOSPC)), "/dev/full"},
        {{"odd\x1B[2J\tdir"}, "odd・[2J・dir: " + std::string(std::strerror(ENOENT)), ""},
    };
    for (const auto& c : cases) {
        TRun run = Run(c.Args, false, c.Stdout);
        const std::string& shown = c.Args.back();
        EXPECT_EQ(run.Exit, 1) << shown;
        EXPECT_TRUE(run.Out.empty()) << shown;
        // The whole of standard error is compared, so a second message or a stray warning fails
        // too.
        EXPECT_EQ(run.Err, "vellitor-list: " + c.Message + "\n") << shown;
    }
}

// Without search rights the names can be read but not the files' sizes and times: that is no
// empty folder.
TEST_F(VellitorListTest, FolderThatCanBeReadButNotEnteredIsAFailure) {
    ASSERT_TRUE(Files.MakeDir("closed"));
    ASSERT_TRUE(Files.Write("closed/memo.txt", "hidden by the folder"));
    const std::string closed = Files.Path() + "/closed";
    // The other user must be able to pass through the parent, or the failure would come from there
    // and not from the closed folder.
    ASSERT_EQ(chmod(Files.Path().c_str(), 0755), 0);
    // The final 4 gives others read without search: they can read the name memo.txt, but asking
    // for its status fails with EACCES.
    ASSERT_EQ(chmod(closed.c_str(), 0744), 0);
    const std::string file = Work.Path() + "/list.txt";

    TRun run = Run({closed}, true);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_TRUE(run.Out.empty());
    EXPECT_EQ(run.Err, "vellitor-list: " + closed + ": " + std::strerror(EACCES) + "\n");
    // A mask that matches nothing needs no file looked at: the folder is empty for it.
    TRun none = Run({"--mask", "*.none", closed}, true);
    EXPECT_EQ(none.Exit, 0) << none.Err;

    // Now the lister itself, already as the other user, would have to create the file. With Work
    // open to all, the failure can only come from the folder being listed.
    ASSERT_EQ(chmod(Work.Path().c_str(), 0777), 0);
    TRun toFile = Run({"-o", file, closed}, true);
    EXPECT_EQ(toFile.Exit, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
}

// Control characters in names would split an exported row or reach the terminal.
TEST_F(VellitorListTest, ControlCharactersInNamesBecomeDots) {
    TTempDir odd;
    const std::string dir = odd.Path() + "/tab\there";
    ASSERT_TRUE(odd.MakeDir("tab\there"));
    ASSERT_TRUE(odd.Write("tab\there/new\nline.txt", "one row"));
    ASSERT_TRUE(odd.Write("tab\there/esc\x1B[2J.txt", "no escape"));
    ASSERT_TRUE(odd.Write("tab\there/del\x7F\r.txt", "deleted"));
    TRun run = Run({dir});
    ASSERT_EQ(run.Exit, 0) << run.Err;

    // Split at CR LF only, so a lone line feed left in a name would stay inside its row and be
    // caught by the last loop.
    std::vector<std::string> lines;
    for (size_t at = 0; at < run.Out.size();) {
        size_t end = run.Out.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "the list does not end with CR LF";
        lines.push_back(run.Out.substr(at, end - at));
        at = end + 2;
    }
    // The folder's line, a blank line and three files.
    ASSERT_EQ(lines.size(), 5u);
    // The middle dot in CP932, two bytes wide.
    const std::string dot = "\x81\x45";
    // The name column of 16 bytes and the space after it. DEL and CR give two dots of two bytes,
    // so the first name fills 11 bytes and gets 6 spaces.
    auto field = [](std::string name) {
        name.resize(17, ' ');
        return name;
    };
    EXPECT_TRUE(lines[0].ends_with("tab" + dot + "here\\")) << lines[0];
    EXPECT_EQ(lines[2].substr(0, 17), field("del" + dot + dot + ".txt"));
    EXPECT_EQ(lines[3].substr(0, 17), field("esc" + dot + "[2J.txt"));
    EXPECT_EQ(lines[4].substr(0, 17), field("new" + dot + "line.txt"));
    EXPECT_NE(lines[4].find("one row"), std::string::npos);
    // Without the cast, a byte such as 0x81 would be negative where char is signed, and would
    // count as a control character.
    for (const std::string& line : lines)
        for (char c : line)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                << testing::PrintToString(line);
}

// The slow mount waits on every open and read under its folder, and on nothing outside it.
TEST_F(VellitorListTest, TheSlowMountWaitsOnlyUnderItsFolder) {
    const std::string slowMount = BuiltProgram("VELLITOR_SLOWMOUNT", "slowmount.so");
    ASSERT_TRUE(Files.Write("in.txt", "memo"));
    ASSERT_TRUE(Work.Write("out.txt", "memo"));
    // The variables stand before cat in the shell command, so the preload applies to cat alone.
    // The steady clock keeps changes of the system time out of the measurement.
    auto seconds = [&](const std::string& file) {
        const std::string command = "LD_PRELOAD='" + slowMount + "' SLOWMOUNT_DIR='" +
                                    Files.Path() + "' SLOWMOUNT_US=1000000 cat '" + file +
                                    "' >/dev/null";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The open and at least one read wait a second each.
    EXPECT_GE(seconds(Files.Path() + "/in.txt"), 2.0);
    // The preload is active here as well; only the path differs.
    EXPECT_LT(seconds(Work.Path() + "/out.txt"), 1.0);
}

// On a slow mount the calls run many at once; the list, its order and the failures stay the same.
TEST_F(VellitorListTest, ASlowMountGivesTheSameListAndFailures) {
    const std::string slowMount = BuiltProgram("VELLITOR_SLOWMOUNT", "slowmount.so");
    ASSERT_TRUE(std::filesystem::exists(slowMount)) << slowMount;
    // Every fifth memo is .htm and every third ends in UTF-8 Japanese, so number 15 is both.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(Files.Write("m" + std::to_string(i) + (i % 5 ? ".txt" : ".htm"),
                                "<b>memo</b> " + std::to_string(i) + (i % 3 ? "" : " 日本")));
    ASSERT_TRUE(Files.MakeDir("sub/closed"));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Files.Write("sub/closed/c" + std::to_string(i), "closed"));
    const std::string closed = Files.Path() + "/sub/closed";
    // Made in this process, without the preload, before Env is set.
    const std::string expected = Exported("*.*", false, true, true, 64, 16, 26);

    // A sanitizer's runtime wants to come first; the preload hands every call on to it all the
    // same.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The first entry of a name wins, so this ASAN_OPTIONS hides the caller's, whose options are
    // therefore carried over: "a=1" becomes "a=1:verify_asan_link_order=0". At 2 ms a wait, one
    // open and one read for each of 150 memos in turn would take 0.6 seconds.
    Env = {"LD_PRELOAD=" + slowMount, "SLOWMOUNT_DIR=" + Files.Path(), "SLOWMOUNT_US=2000",
           std::string("ASAN_OPTIONS=") + (asan ? asan + std::string(":") : "") +
               "verify_asan_link_order=0"};
    TRun slow = Run({"--descend", Files.Path()});
    EXPECT_EQ(slow.Exit, 0) << slow.Err;
    EXPECT_EQ(slow.Out, expected);

    ASSERT_EQ(chmod(Files.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0744), 0);
    // Env still holds, so this failure also comes through the slow mount. The preload survives the
    // change of user because real and effective ids are equal again before execve.
    TRun failed = Run({closed}, true);
    EXPECT_EQ(failed.Exit, 1);
    EXPECT_TRUE(failed.Out.empty());
    EXPECT_EQ(failed.Err, "vellitor-list: " + closed + ": " + std::strerror(EACCES) + "\n");
    ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
}

} // namespace
