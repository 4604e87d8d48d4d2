#include <gtest/gtest.h>

#include <filesystem>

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
