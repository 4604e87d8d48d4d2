/*
 * Checks the fixed-width text made from a file's size, date and time, and the swap between its two
 * column orders. The first two tests check single fields. The later ones join the fields with
 * FormatEntryInfo and require SwapInfoOrder to turn one layout into exactly the text that
 * formatting in the other would give.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "filelist/EntryInfo.h"

namespace {

// Seconds are halved, so 7 is stored as 3 and read back as 06. The year counts from 1980 in seven
// bits, which makes 2107 the last one. Nothing is masked, so month 13 or minute 63 passes through
// unchanged.
uint32_t Pack(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
    return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s / 2);
}

TFoundFile File(int64_t size, uint32_t time) {
    TFoundFile f;
    f.Name = "a.txt";
    f.Size = size;
    f.Time = time;
    return f;
}

TEST(EntryInfoTest, SizeField) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "     0"},     {999, "   999"},   {1000, " 1,000"},   {9999, " 9,999"},
        {12345, "12,345"}, {99999, "99,999"}, {100000, "******"}, {int64_t(1) << 40, "******"},
    };
    for (const auto& [size, field] : cases)
        EXPECT_EQ(FormatFileSize(size), field) << size;
}

TEST(EntryInfoTest, DateAndTimeFields) {
    struct {
        uint32_t Packed;
        const char* Date;
        const char* Time;
    } const cases[] = {
        {Pack(2007, 3, 4, 5, 6, 7), "2007-03-04", "05:06:06"},
        {Pack(2107, 12, 31, 23, 59, 59), "2107-12-31", "23:59:58"},
        {Pack(1980, 1, 1, 0, 0, 0), "1980-01-01", "00:00:00"},
        // Nothing is range-tested.
        {Pack(1980, 0, 0, 0, 0, 0), "1980-00-00", "00:00:00"},
        {Pack(1999, 13, 31, 31, 63, 62), "1999-13-31", "31:63:62"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFileDate(c.Packed), c.Date);
        EXPECT_EQ(FormatFileTime(c.Packed), c.Time);
    }
}

TEST(EntryInfoTest, BothLayoutsAndSwapRoundTrip) {
    TFoundFile f = File(1234, Pack(1997, 1, 2, 3, 4, 6));
    const std::string sizeFirst = FormatEntryInfo(f, false);
    const std::string timeFirst = FormatEntryInfo(f, true);
    EXPECT_EQ(sizeFirst, " 1,234 1997-01-02 03:04:06");
    EXPECT_EQ(timeFirst, "1997-01-02 03:04:06  1,234");
    EXPECT_EQ(SwapInfoOrder(sizeFirst, true), timeFirst);
    EXPECT_EQ(SwapInfoOrder(timeFirst, false), sizeFirst);

    // 99999 and 100000 lie on either side of the change to asterisks. The swap has to move the
    // asterisks as text, because the number can't be recovered from them.
    for (int64_t size : {0, 7, 99999, 100000}) {
        TFoundFile g = File(size, Pack(2107, 12, 31, 23, 59, 59));
        std::string off = FormatEntryInfo(g, false), on = FormatEntryInfo(g, true);
        EXPECT_EQ(off.size(), 26u);
        EXPECT_EQ(SwapInfoOrder(off, true), on);
        EXPECT_EQ(SwapInfoOrder(SwapInfoOrder(on, false), true), on);
    }
}

TEST(EntryInfoTest, SwapLeavesATextOfAnotherLengthAlone) {
    EXPECT_EQ(SwapInfoOrder("", true), "");
    EXPECT_EQ(SwapInfoOrder("short", false), "short");
}

} // namespace
