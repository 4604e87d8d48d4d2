#include <gtest/gtest.h>

#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "settings/IniFile.h"
#include "support/FaultTools.h"
#include "support/FileCensus.h"
#include "support/TempDir.h"

namespace {

class FaultSettingsCrashTest : public ::testing::Test {
protected:
    void SetUp() override { SetDriveTable({{'C', Temp.Path(), dtFixed}}); }
    void TearDown() override { ResetDriveTable(); }
    std::string Text() const {
        std::string text;
        ReadWholeFile(TNativePath(Temp.Join("vellitor.INI")), text);
        return text;
    }
    // Hidden files: what a write may have left.
    bool HasTemporary() const {
        for (const auto& entry : std::filesystem::directory_iterator(Temp.Path()))
            if (entry.path().filename().string().starts_with("."))
                return true;
        return false;
    }
    TTempDir Temp;
};

// A crash at any moment of a settings write, also between the temporary file and the rename,
// leaves the old file whole or the new one whole, never a mix; the next start reads either. A
// temporary file it leaves is gone after the next write in the folder. With an unnamed temporary
// only a crash in the moment it has a name on its way over the target leaves one at all; with a
// named one (file systems without O_TMPFILE) many do.
TEST_F(FaultSettingsCrashTest, ACrashAtEveryStepOfAWriteLeavesTheOldOrTheNewFileWhole) {
    const std::string old = "[Config]\r\nLength=80\r\n; kept\r\n[Other]\r\nA=1\r\n";
    const std::string fresh = "[Config]\r\nLength=99\r\n; kept\r\n[Other]\r\nA=1\r\n";
    for (const bool named : {false, true})
        for (const bool hadFile : {true, false}) {
            SCOPED_TRACE(std::string(named ? "named" : "unnamed") +
                         (hadFile ? " temporary over an old file" : " temporary, a new file"));
            int leftBehind = 0; // crashes that left a temporary file until the next write
            TKillOutcome outcome = TKillOutcome::Killed;
            for (int n = 1; outcome == TKillOutcome::Killed && n < 500; ++n) {
                if (hadFile)
                    ASSERT_TRUE(Temp.Write("vellitor.INI", old));
                else
                    std::filesystem::remove(Temp.Join("vellitor.INI"));
                TFileCensus census({Temp.Path()});
                long killedCall = -1;
                outcome = RunKilledAtCall(
                    n,
                    [named] {
                        TIniFile(TDosPath("C:\\vellitor.INI"), false,
                                 named ? TTemporary::Named : TTemporary::UnnamedWherePossible)
                            .WriteIniText("Config", "Length", "99");
                    },
                    &killedCall);
                if (outcome == TKillOutcome::NoTracing)
                    GTEST_SKIP() << "system calls can't be traced here";
                const std::string now = Text();
                const std::string want = hadFile ? old : std::string();
                EXPECT_TRUE(now == want || now == (hadFile ? fresh : "[Config]\r\nLength=99\r\n"))
                    << "killed at call " << n << ": \"" << now << "\"";
                if (now == want) {
                    EXPECT_TRUE(census.Lost().empty()) << "killed at call " << n;
                }
                const int length =
                    TIniFile(TDosPath("C:\\vellitor.INI")).ReadIniInt("Config", "Length", 80);
                EXPECT_TRUE(length == 80 || length == 99) << "killed at call " << n;
                if (HasTemporary()) {
                    ++leftBehind;
                    // An unnamed temporary has its name only on its way over the target.
                    EXPECT_TRUE(named || killedCall < 0 || IsRenameCall(killedCall))
                        << "killed at call " << n << " (system call " << killedCall
                        << ") with the temporary file named";
                }
                ASSERT_TRUE(WriteFileAtomic(TNativePath(Temp.Join("next.txt")), "the next write"));
                EXPECT_FALSE(HasTemporary()) << "killed at call " << n << ", then another write";
                std::filesystem::remove(Temp.Join("next.txt"));
            }
            EXPECT_EQ(outcome, TKillOutcome::Finished) << "the write never finished";
            EXPECT_EQ(Text(), hadFile ? fresh : "[Config]\r\nLength=99\r\n");
            if (named) {
                EXPECT_GT(leftBehind, 0) << "no crash fell while the temporary file had a name";
            }
        }
}

} // namespace
