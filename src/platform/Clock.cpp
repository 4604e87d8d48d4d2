/*
 * Reads the system clock as a local date and formats dates with two-digit years.
 */
#include "platform/Clock.h"

#include <cstdio>
#include <ctime>

TLocalDate Today() {
    const time_t now = time(nullptr);
    struct tm tm;
    if (!localtime_r(&now, &tm))
        return {1980, 1, 1};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string FormatDateYYMMDD(const TLocalDate& date) {
    // Adding 100 keeps a negative year's remainder within 0..99: -1 becomes 99.
    const int year = ((date.Year % 100) + 100) % 100;
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", year, date.Month % 100, date.Day % 100);
    return text;
}
