/*
 * Checks that a date formats as two-digit year, month and day, each padded with a zero, and that
 * today's date agrees with the fields localtime_r gives.
 */
#include <ctime>
#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace {

TEST(ClockTest, FormatsSixDigits) {
    EXPECT_EQ(FormatDateYYMMDD({1998, 3, 15}), "980315");
    EXPECT_EQ(FormatDateYYMMDD({2005, 1, 7}), "050107");
    EXPECT_EQ(FormatDateYYMMDD({2000, 12, 31}), "001231");
}

TEST(ClockTest, TodayIsTheLocalDate) {
    const time_t now = time(nullptr);
    struct tm tm;
    ASSERT_TRUE(localtime_r(&now, &tm));
    const TLocalDate today = Today();
    EXPECT_EQ(today.Year, tm.tm_year + 1900);
    EXPECT_EQ(today.Month, tm.tm_mon + 1);
    EXPECT_EQ(today.Day, tm.tm_mday);
}

} // namespace
