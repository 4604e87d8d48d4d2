#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "support/FaultTools.h"
#include "support/FileCensus.h"
#include "support/GuiMainFormFixture.h"

namespace {

using namespace std::string_literals;

const char* const WriteError = "C:\\app\\vellitor.INI に書き込めません";

class FaultSettingsTest : public TMainFormFixture {
protected:
    std::string IniPath() const { return Temp.Join("app/vellitor.INI"); }
    std::vector<std::string> Errors() const {
        std::vector<std::string> texts;
        for (const auto& call : Dialogs.Of("error"))
            texts.push_back(Cp932ToUtf8(call.Text));
        return texts;
    }
    // Starts, changes a setting so that closing has something to write, and closes.
    void RunOnce() {
        StartForm();
        ASSERT_EQ(Probe().FormState(), TFormState::Running);
        Probe().Listing().MMVOrderClick();
        CloseForm();
        EXPECT_FALSE(Form->isVisible());
        EXPECT_EQ(Probe().Ini(), nullptr);
    }
};

// The settings can't be written: one message, the program still ends, the old file whole. A
// read-only folder sends the settings to the user's configuration folder, here one that can't be
// made either.
TEST_F(FaultSettingsTest, AnUnwritableFileOrFolderIsReportedOnceAndKeepsTheOldFile) {
    const std::string old = "[Config]\r\nLength=80\r\n; hand-written\r\n";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    ASSERT_TRUE(Temp.MakeDir("locked"));
    ASSERT_EQ(chmod(Temp.Join("locked").c_str(), 0555), 0);
    setenv("XDG_CONFIG_HOME", Temp.Join("locked/config").c_str(), 1);
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "read-only folder" : "read-only file");
        Dialogs.Calls.clear();
        ASSERT_TRUE(Temp.Write("app/vellitor.INI", old));
        // The temporary root must be passable for the other user.
        ASSERT_EQ(chmod(Temp.Path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(Temp.Join("app").c_str(), folder ? 0555 : 0777), 0);
        ASSERT_EQ(chmod(IniPath().c_str(), folder ? 0644 : 0444), 0);
        TFileCensus census({Temp.Join("app"), Temp.Join("locked")});
        {
            TOtherUser user;
            RunOnce();
        }
        EXPECT_EQ(Errors(), std::vector<std::string>{folder ? "C:\\locked\\config\\vellitor\\"
                                                              "vellitor.INI に書き込めません"
                                                            : WriteError});
        EXPECT_TRUE(census.Lost().empty());
        EXPECT_TRUE(census.Added().empty()) << "a temporary file was left";
        ASSERT_EQ(chmod(Temp.Join("app").c_str(), 0755), 0);
        ASSERT_EQ(chmod(IniPath().c_str(), 0644), 0);
        Form.reset();
    }
    if (config)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// A settings file that is no file: nothing waits on it, the defaults serve, the closing reports
// the write it can't make, and the entry stays what it was.
TEST_F(FaultSettingsTest, ASettingsFileThatIsAFifoOrALinkLoopIsReportedAndLeftAlone) {
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a loop of links");
        Dialogs.Calls.clear();
        if (fifo) {
            ASSERT_EQ(mkfifo(IniPath().c_str(), 0644), 0);
        } else {
            ASSERT_EQ(symlink("loop.INI", IniPath().c_str()), 0);
            ASSERT_EQ(symlink("vellitor.INI", Temp.Join("app/loop.INI").c_str()), 0);
        }
        TFileCensus census({Temp.Join("app")});
        StartForm();
        EXPECT_EQ(Probe().Memos().MemoLength(), 64);
        EXPECT_EQ(Probe().FormState(), TFormState::Running);
        CloseForm();
        EXPECT_EQ(Probe().Ini(), nullptr);
        EXPECT_EQ(Errors(), std::vector<std::string>{WriteError});
        EXPECT_TRUE(census.Lost().empty());
        EXPECT_TRUE(census.Added().empty());
        struct stat st;
        ASSERT_EQ(lstat(IniPath().c_str(), &st), 0);
        EXPECT_EQ(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode), true);
        Form.reset();
        ASSERT_EQ(unlink(IniPath().c_str()), 0);
        if (!fifo) {
            ASSERT_EQ(unlink(Temp.Join("app/loop.INI").c_str()), 0);
        }
    }
}

// A kill at any moment of the closing leaves the old settings or the new ones whole, never a mix
// of both, and keeps the lines the program does not own.
TEST_F(FaultSettingsTest, AKillDuringClosingLeavesTheOldOrTheNewSettingsWhole) {
    const std::string old = "; hand-written\r\n[ViewType]\r\nFindMask=*.old\r\nDescend=0\r\n"
                            "[Config]\r\nLength=40\r\nNewName=old$.txt\r\nEditor=C:\\bin\\old\r\n"
                            "[Print]\r\nNameLen=20\r\n"
                            "[Window]\r\nLeft=10\r\nTop=20\r\nRight=510\r\nBottom=420\r\n";
    ASSERT_TRUE(Temp.Write("app/vellitor.INI", old));
    StartForm();
    Probe().Listing().SetFindMask("*.new");
    Probe().Listing().MMVOrderClick();
    Probe().Memos().SetMemoLength(50);
    Probe().Commands().SetNewName("new$.txt");
    Probe().Commands().SetEditor("C:\\bin\\new");
    std::set<std::string> seen;
    int kills = 0;
    TKillOutcome outcome = TKillOutcome::Killed;
    for (int n = 1; outcome == TKillOutcome::Killed && n < 5000; ++n) {
        ASSERT_TRUE(Temp.Write("app/vellitor.INI", old));
        outcome = RunKilledAtCall(n, [this] { Form->close(); });
        if (outcome == TKillOutcome::NoTracing)
            GTEST_SKIP() << "system calls can't be traced here";
        kills += outcome == TKillOutcome::Killed;
        seen.insert(IniText());
        // A temporary file a kill left behind is not what this test is about.
        for (const auto& entry : std::filesystem::directory_iterator(Temp.Join("app")))
            if (entry.path().filename() != "vellitor.INI")
                std::filesystem::remove(entry.path());
    }
    ASSERT_EQ(outcome, TKillOutcome::Finished) << "the closing never finished";
    const std::string fresh = IniText();
    EXPECT_NE(fresh.find("FindMask=*.new\r\nDescend=1\r\n"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("Length=50\r\nNewName=new$.txt\r\nEditor=C:\\bin\\new\r\n"),
              std::string::npos)
        << fresh;
    EXPECT_TRUE(fresh.starts_with("; hand-written\r\n")) << fresh;
    EXPECT_NE(fresh.find("[Print]\r\nNameLen=20\r\n"), std::string::npos) << fresh;
    EXPECT_GT(kills, 0);
    seen.erase(old);
    seen.erase(fresh);
    EXPECT_TRUE(seen.empty()) << seen.size() << " kills left a mix, such as:\n" << *seen.begin();
}

struct TOddFile {
    const char* Name;
    std::string Text;
    int Length;           // the memo length the window reads
    std::string FindMask; // the mask it reads
    std::string Kept;     // a part of the file that must survive the closing byte for byte
};

std::vector<TOddFile> OddFiles() {
    const std::string big(10 * 1024 * 1024, 'x');
    return {
        // (Not FF FE: that starts a UTF-16 file.)
        {"garbage",
         "\xFF\xFF[\x01\x02\r\nno key here\r\n=no name\r\n[unclosed\r\n\r\r\n[Config]\r\n"
         "Length=40\r\n\x81\x40=\x82\xA0\r\n",
         40, "*.*", "\xFF\xFF[\x01\x02\r\nno key here\r\n=no name\r\n[unclosed\r\n\r\r\n"},
        // A value ends at a NUL byte, as in a C string.
        {"NUL bytes",
         "[View\0Type]\r\nFindMask=x\r\n[ViewType]\r\nFindMask=*.t\0xt\r\n[Config]\r\n"
         "Length=4\0"
         "0\r\nNewName=a\0b.txt\r\n"s,
         4, "*.t", "[View\0Type]\r\nFindMask=x\r\n"s},
        {"a line break inside a value", "[ViewType]\r\nFindMask=*.txt\rjunk\r\n", 64, "*.txt",
         "[ViewType]\r\n"},
        {"a 10 MB line", "[Junk]\r\n" + big + "\r\n[Config]\r\nEditor=" + big + "\r\nLength=48\r\n",
         48, "*.*", "[Junk]\r\n" + big + "\r\n"},
        {"duplicate sections and keys",
         "[Config]\r\nLength=40\r\nLength=50\r\n[config]\r\nLength=60\r\nNewName=dup$\r\n"
         "[ViewType]\r\nFindMask=*.a\r\nfindmask=*.b\r\n",
         40, "*.a", "\r\n[config]\r\nLength=60\r\nNewName=dup$\r\n"},
    };
}

// Whatever a hand-edited file holds, the program starts with what it can read, closes without an
// error, keeps every line it does not own, and reads its own values back on the next start.
TEST_F(FaultSettingsTest, OddFilesStartCloseAndKeepTheLinesTheProgramDoesNotOwn) {
    for (const TOddFile& odd : OddFiles()) {
        SCOPED_TRACE(odd.Name);
        Dialogs.Calls.clear();
        ASSERT_TRUE(Temp.Write("app/vellitor.INI", odd.Text));
        RunOnce();
        EXPECT_EQ(Errors(), std::vector<std::string>{});
        std::string after;
        ASSERT_TRUE(ReadWholeFile(TNativePath(IniPath()), after));
        EXPECT_NE(after.find(odd.Kept), std::string::npos)
            << "a line the program does not own changed";
        Form.reset();

        StartForm();
        EXPECT_EQ(Probe().Memos().MemoLength(), odd.Length);
        EXPECT_EQ(Probe().Listing().FindMask(), odd.FindMask);
        EXPECT_TRUE(Probe().MMVOrder()->isChecked())
            << "the setting made in the first run was lost";
        EXPECT_TRUE(Probe().Commands().Editor().size() <= 1023);
        CloseForm();
        EXPECT_EQ(Errors(), std::vector<std::string>{});
        Form.reset();
    }
}

} // namespace
