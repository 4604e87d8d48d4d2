#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct TLocalDate {
    int Year;  // four digits
    int Month; // 1..12
    int Day;   // 1..31
};

// Today's local date.
TLocalDate Today();
// Where the date is read: Today, or a fixed date in tests.
using TDateClock = std::function<TLocalDate()>;

// The local date as six characters "yymmdd".
std::string FormatDateYYMMDD(const TLocalDate& date);
