#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct TLocalDate {
    int Year;  // four digits
    int Month; // 1..12
    int Day;   // 1..31
};

// Today's local date, or the date a test set.
TLocalDate Today();
// Fixes the date Today() gives (tests); nullopt returns to the real clock.
void SetClockForTest(std::optional<TLocalDate> date);

// The local date as six characters "yymmdd".
std::string FormatDateYYMMDD(const TLocalDate& date);
