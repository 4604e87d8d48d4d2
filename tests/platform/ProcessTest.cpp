/*
 * Checks how a command text is split into words and how StartProgram launches a program from it.
 * Splitting and quoting are compared with tables; launching is tried with a real shell script that
 * writes down the arguments and the state it was given. The started program is detached and can't
 * be waited for, so a test polls for args.txt, which the script puts in place last, and then reads
 * the results. Starts that fail are told apart by their code, and none may leave a child behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "support/TempDir.h"

TEST(SplitCommandText, BlanksSeparateAndQuotesGroup) {
    using Words = std::vector<std::string>;
    struct Case {
        std::string Text;
        Words Expected;
    };
    // A quote may open in the middle of a word without ending it, so a"b c"d is the one word "ab
    // cd". An empty pair still makes a word, while blanks alone make none.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"C:\\bin\\edit", {"C:\\bin\\edit"}},
        {"  edit  -a\t-b ", {"edit", "-a", "-b"}},
        {"\"C:\\Program Files\\edit\" -n", {"C:\\Program Files\\edit", "-n"}},
        {"a\"b c\"d", {"ab cd"}},
        {"edit \"\" x", {"edit", "", "x"}},
        {"edit \"unclosed quote", {"edit", "unclosed quote"}},
        {"C:\\a\\ b", {"C:\\a\\", "b"}}, // backslashes are plain
        {"\"a\"\"b\" c", {"a\"b", "c"}}, // two quotes inside quotes are one
        {"\"\"\"\"", {"\""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandText(c.Text), c.Expected) << c.Text;
}

TEST(SplitCommandText, AQuotedWordSplitsBackToItself) {
    const std::string words[] = {
        "C:\\bin\\ed", "C:\\my tools\\ed", "C:\\a\"b\\ed", "C:\\\"my\" tools\\ed", "", "tab\there"};
    for (const std::string& word : words) {
        const std::string quoted = QuoteCommandWord(word);
        // The added -n shows that the quoting is closed: an open quote would swallow it into the
        // first word, and an empty word left without quotes would vanish.
        EXPECT_EQ(SplitCommandText(quoted + " -n"), (std::vector<std::string>{word, "-n"}))
            << quoted;
    }
    EXPECT_EQ(QuoteCommandWord("C:\\bin\\ed"), "C:\\bin\\ed"); // hand-written values stay
}

// Failures name the code as the message shows it.
void PrintTo(TStartCode code, std::ostream* out) {
    *out << "code " << static_cast<int>(code);
}

namespace {

// Resolves links, so that paths built from the result have one spelling in the script and in the
// expectations. A path that can't be resolved comes back unchanged.
std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// Waits a bounded time for a file the detached child writes last.
bool WaitForFile(const std::string& path) {
    // 500 tries 10 ms apart: gives up after about five seconds.
    for (int i = 0; i < 500; ++i) {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::string> Lines(const std::string& path) {
    std::string text;
    // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void.
    EXPECT_TRUE(ReadWholeFile(TNativePath(path), text)) << path;
    std::vector<std::string> lines;
    std::istringstream in(text);
    // An empty line is kept, so an empty argument shows up as an empty string; the newline at the
    // end adds no extra line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The chmod sets the mode exactly, whatever the umask; 0644 makes a file that is found but can't
// be executed.
bool MakeExecutable(const TTempDir& tmp, const std::string& name, const std::string& text,
                    mode_t mode = 0755) {
    return tmp.Write(name, text) && chmod(tmp.Join(name).c_str(), mode) == 0;
}

} // namespace

class StartProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        Out = RealPath(Tmp.Path());
        ASSERT_TRUE(Tmp.MakeDir("my tools"));
        // Records its arguments one per line, and in a second file the descriptors it holds apart
        // from the one it reads the script through, whether stdin is /dev/null and whether it
        // leads its own session. Only builtins look at the descriptors, so that no pipe or
        // redirection of the shell's own shows up among them.
        Script = Out + "/my tools/rec.sh";
        // Both results are written under .tmp names and then renamed, so a reader never sees half
        // a file. args.txt is renamed last: once it exists, state.txt is complete too. The
        // arguments must be written before "set --" replaces them with the fields of
        // /proc/$$/stat, where field 1 is the process id and field 6 the session id; the two are
        // equal in a session leader.
        std::string text = R"sh(#!/bin/sh
out='@OUT@'
self='@SELF@'
held=; n=0
while [ $n -lt 1024 ]; do
  if [ -e /proc/$$/fd/$n ] && ! [ /proc/$$/fd/$n -ef "$self" ]; then held="$held $n"; fi
  n=$((n+1))
done
stdin=other; [ /proc/$$/fd/0 -ef /dev/null ] && stdin=null
for a in "$@"; do printf '%s\n' "$a"; done > "$out/args.tmp"
set -- $(cat /proc/$$/stat)
session=member; [ "$1" = "$6" ] && session=leader
printf 'fds%s\nstdin %s\nsession %s\n' "$held" $stdin $session > "$out/state.tmp"
mv "$out/state.tmp" "$out/state.txt"
mv "$out/args.tmp" "$out/args.txt"
)sh";
        // The lengths 5 and 6 are those of the placeholders. Both stand in single quotes in the
        // script, so blanks in the path do no harm, but a single quote would end the string.
        text.replace(text.find("@OUT@"), 5, Out);
        text.replace(text.find("@SELF@"), 6, Script);
        ASSERT_TRUE(MakeExecutable(Tmp, "my tools/rec.sh", text));
        // Holds the blank of "my tools", so a command text must put it in quotes.
        Recorder = NativeToDos(TNativePath(Script)).Str();
    }

    std::string Out;
    std::string Script;
    std::string Recorder; // DOS path
    TTempDir Tmp;
};

TEST_F(StartProgramTest, PassesOptionsSplitAndTheFileAsOneArgumentWithoutAShell) {
    // A shell would split, expand or run parts of this name; the program must get it unchanged as
    // its last argument.
    const std::string file = Out + "/a \"quoted\" メモ; $(x) `y`.txt";
    // Options pass as they are, except a drive-absolute DOS path, which the program gets native.
    const std::string editorText =
        "\"" + Recorder + "\" -n \"two words\" a\"b c\"d \"\" " + Sjis("オプション") + " " +
        NativeToDos(TNativePath(Out + "/log")).Str() + " --to=C:\\x ;touch " + Out + "/pwned |";
    // A descriptor without close-on-exec that the child must not get.
    int leak = open("/dev/null", O_RDONLY);
    // The child holds 0, 1 and 2 anyway, so a leak on one of those would prove nothing.
    ASSERT_GE(leak, 3);
    TStartCode code = StartProgram(editorText, NativeToDos(TNativePath(file)));
    close(leak);
    ASSERT_EQ(code, TStartCode::Started);

    // The intermediate child is reaped and the program is not ours: no child is left to wait for.
    errno = 0;
    // With WNOHANG a child still running would give 0 and an ended one its id; -1 with ECHILD
    // means there is none at all.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    ASSERT_TRUE(WaitForFile(Out + "/args.txt"));
    // The Shift_JIS option arrives as UTF-8 and the DOS path of the log as a native one. In
    // --to=C:\x the drive is not at the start of the word, so it stays. The semicolon and the bar
    // are ordinary characters.
    const std::vector<std::string> expected = {"-n",           "two words",  "ab cd",      "",
                                               "オプション",   Out + "/log", "--to=C:\\x", ";touch",
                                               Out + "/pwned", "|",          file};
    EXPECT_EQ(Lines(Out + "/args.txt"), expected);
    // Would exist if a shell had taken ";touch" as a command.
    EXPECT_FALSE(access((Out + "/pwned").c_str(), F_OK) == 0);

    EXPECT_EQ(Lines(Out + "/state.txt"),
              (std::vector<std::string>{"fds 0 1 2", "stdin null", "session leader"}));
}

TEST_F(StartProgramTest, BareNameIsSearchedOnPath) {
    const char* old = getenv("PATH");
    const std::string oldPath = old ? old : "/usr/bin:/bin";
    ASSERT_TRUE(Tmp.MakeDir("bin"));
    ASSERT_TRUE(MakeExecutable(Tmp, "bin/noexec-tool", "#!/bin/sh\n", 0644));
    ASSERT_EQ(symlink((Out + "/my tools/rec.sh").c_str(), Tmp.Join("bin/rec-tool").c_str()), 0);
    // The old folders stay on the path because the script itself needs cat and mv.
    setenv("PATH", (Out + "/bin:" + oldPath).c_str(), 1);
    TStartCode started = StartProgram("rec-tool -x", NativeToDos(TNativePath(Out + "/f.txt")));
    TStartCode missing =
        StartProgram("no-such-tool-anywhere", NativeToDos(TNativePath(Out + "/f.txt")));
    TStartCode denied = StartProgram("noexec-tool", NativeToDos(TNativePath(Out + "/f.txt")));
    // Put back before anything is checked, so that a failing ASSERT can't leave the changed path
    // to later tests.
    setenv("PATH", oldPath.c_str(), 1);

    EXPECT_EQ(started, TStartCode::Started);
    EXPECT_EQ(missing, TStartCode::FileNotFound);
    EXPECT_EQ(denied, TStartCode::AccessDenied);
    ASSERT_TRUE(WaitForFile(Out + "/args.txt"));
    EXPECT_EQ(Lines(Out + "/args.txt"), (std::vector<std::string>{"-x", Out + "/f.txt"}));
}

TEST_F(StartProgramTest, FailureCodesTellTheReasonsApart) {
    ASSERT_TRUE(MakeExecutable(Tmp, "plain.txt", "#!/bin/sh\n", 0644));
    // Neither a script with a #! line nor a program the kernel knows, though its mode lets it be
    // executed.
    ASSERT_TRUE(MakeExecutable(Tmp, "garbage.bin", std::string("\x01\x02garbage\n", 10)));
    ASSERT_TRUE(Tmp.MakeDir("folder.exe"));
    const std::string dir = (NativeToDos(TNativePath(Out)) + "\\").Str();
    struct Case {
        std::string EditorText;
        TStartCode Code;
    };
    // A name missing from an existing folder is FileNotFound; a missing folder, or a file standing
    // where a folder should be, is PathNotFound. An empty program word counts as a missing file,
    // also when options follow it.
    const Case cases[] = {
        {dir + "missing.exe", TStartCode::FileNotFound},
        {dir + "nodir\\missing.exe", TStartCode::PathNotFound},
        {dir + "plain.txt\\missing.exe", TStartCode::PathNotFound},
        {dir + "plain.txt", TStartCode::AccessDenied},
        {dir + "folder.exe", TStartCode::BadFormat},
        {dir + "garbage.bin", TStartCode::BadFormat},
        {"", TStartCode::FileNotFound},
        {"\"\" -n", TStartCode::FileNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartProgram(c.EditorText, TDosPath(dir + "f.txt")), c.Code) << c.EditorText;
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child was left behind";
}
