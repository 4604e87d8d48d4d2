/*
 * Fills a folder with 100,000 numbered memos, starts the main form on it and checks the list
 * through the probe. It then swaps a thousand files behind the form's back and activates it. The
 * read counter taken after the first idle run is the baseline that must not move after the second.
 */
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "filelist/CompareNames.h"
#include "support/GuiMainFormFixture.h"

namespace {

class FaultListingWindowTest : public TMainFormFixture {
protected:
    std::string NameOf(int i) const {
        char name[32];
        // Six padded digits make name order equal number order, even past 99999: m099999.txt sorts
        // before m100000.txt.
        std::snprintf(name, sizeof name, "m%06d.txt", i);
        return name;
    }
    bool Make(int i) const {
        const std::string path = Memo(NameOf(i));
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const std::string text = "memo " + std::to_string(i);
        const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // A short write counts as failure, and close comes first so the descriptor is released
        // even then.
        return close(fd) == 0 && ok;
    }
    void ExpectSortedOnce() const {
        // Strictly less, so a file listed twice fails just as a misplaced one does.
        for (int i = 1; i < Probe().List().FileCount(); ++i)
            ASSERT_LT(CompareNames(Probe().List().Cell(0, i - 1), Probe().List().Cell(0, i)), 0)
                << i;
    }
};

// A folder of 100,000 files is listed once each, in order; only the visible memos are read, and a
// refresh keeps them.
TEST_F(FaultListingWindowTest, AHundredThousandFiles) {
    constexpr int Files = 100000;
    for (int i = 0; i < Files; ++i)
        ASSERT_TRUE(Make(i)) << i;
    StartForm();
    ASSERT_EQ(Probe().List().FileCount(), Files);
    EXPECT_TRUE(Form->Caption().ends_with("  (100000 Files)")) << Form->Caption();
    ExpectSortedOnce();
    RunIdle();
    const long reads = Probe().Memos().MemoReads();
    EXPECT_GT(reads, 0);
    EXPECT_LE(reads, Probe().Memos().MemoLastRow() - Probe().List().TopRow() + 1);
    EXPECT_EQ(Probe().List().Cell(2, 0), "memo 0");

    // A thousand go and a thousand others come; the visible memos are not read again.
    for (int i = 0; i < 1000; ++i) {
        // Removes 99999 down to 99000 and adds 100000 to 100999, so the count stays equal.
        ASSERT_EQ(unlink(Memo(NameOf(Files - 1 - i)).c_str()), 0);
        ASSERT_TRUE(Make(Files + i));
    }
    Form->AppActivate();
    RunIdle();
    ASSERT_EQ(Probe().List().FileCount(), Files);
    EXPECT_EQ(Probe().List().Cell(0, Files - 1), NameOf(Files + 999));
    // Row 98999 holds the last survivor, m098999.txt; the new names fill the rows after it.
    EXPECT_EQ(Probe().List().Cell(0, Files - 1001), NameOf(Files - 1001));
    ExpectSortedOnce();
    EXPECT_EQ(Probe().Memos().MemoReads(), reads);
}

} // namespace
