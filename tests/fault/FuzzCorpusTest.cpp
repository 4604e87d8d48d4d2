#include <gtest/gtest.h>

#include <filesystem>

#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "support/FuzzChecks.h"
#include "support/TempDir.h"

namespace {

// The source tree, made absolute before any test runs: a build may name this file relative to its
// folder, and some checks change the current folder.
const std::filesystem::path SourceRoot = std::filesystem::absolute(
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path());

// fuzz/corpus/<target>: what the fuzzers found worth keeping, and every input that once broke a
// property.
std::filesystem::path CorpusOf(const std::string& target) {
    return SourceRoot / "fuzz" / "corpus" / target;
}

class FuzzCorpusTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { SetDriveTable({{'C', Temp.Path(), dtFixed}}); }
    void TearDown() override { ResetDriveTable(); }
    TTempDir Temp;
};

TEST_P(FuzzCorpusTest, EveryKeptInputHoldsTheProperties) {
    const TFuzzCheck* check = FindFuzzCheck(GetParam());
    ASSERT_NE(check, nullptr);
    const std::filesystem::path dir = CorpusOf(GetParam());
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string data;
        ASSERT_TRUE(ReadWholeFile(TNativePath(entry.path().string()), data)) << entry.path();
        // A check returns an empty string when the properties hold; other text is shown as the
        // failure.
        EXPECT_EQ(check->Check(data), "") << entry.path();
        ++inputs;
    }
    // Without this an empty folder would pass unnoticed.
    EXPECT_GT(inputs, 0) << "nothing to replay in " << dir;
}

std::vector<std::string> Targets() {
    std::vector<std::string> names;
    for (int i = 0; i < FuzzCheckCount; ++i)
        names.push_back(FuzzChecks[i].Name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzCorpusTest, ::testing::ValuesIn(Targets()),
                         [](const ::testing::TestParamInfo<std::string>& target) {
                             return target.param;
                         });

} // namespace
