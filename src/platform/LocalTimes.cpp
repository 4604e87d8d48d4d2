/*
 * Turns Unix times into packed DOS date and time in local time. PackDosDateTime asks localtime_r
 * for each time, while TLocalTimes::PackDos does the calendar arithmetic itself once DayOffset has
 * shown that one offset fits the whole UTC day. That offset is kept in a table of atomic words,
 * the one state the threads share; a time the table can't serve falls back to PackDosDateTime.
 */
#include "platform/LocalTimes.h"

#include <ctime>

#include "platform/FileSearch.h"

namespace {

constexpr int64_t DaySeconds = 86400;
constexpr uint32_t EarliestDosTime = (1u << 21) | (1u << 16); // 1980-01-01 00:00:00
constexpr uint32_t LatestDosTime = (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) |
                                   (59u << 5) | 29u; // 2107-12-31 23:59:58

// Rounds down where plain division rounds toward zero: second -1 belongs to day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The date of a count of days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    // Counts from 0000-03-01 instead, so that a leap day comes last in its year. Day 0 gives era
    // 4, year of era 369, day of year 306 and mp 10, which is 1970-01-01.
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February end a year that began in March, so they belong to the next calendar
    // year.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// What localtime_r gives, from the offset alone.
struct tm ShiftedTime(int64_t unixSeconds, long offset) {
    const int64_t local = unixSeconds + offset;
    const int64_t days = FloorDiv(local, DaySeconds), second = local - days * DaySeconds;
    struct tm tm {};
    CivilFromDays(days, tm.tm_year, tm.tm_mon, tm.tm_mday);
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_hour = static_cast<int>(second / 3600);
    tm.tm_min = static_cast<int>(second / 60 % 60);
    tm.tm_sec = static_cast<int>(second % 60);
    return tm;
}

bool SameTime(const struct tm& a, const struct tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The offset that holds over the whole UTC day, checked at both ends against the C library.
bool DayOffset(int64_t day, long& offset) {
    const time_t first = static_cast<time_t>(day * DaySeconds);
    const time_t last = first + DaySeconds - 1;
    struct tm a, b;
    if (!localtime_r(&first, &a) || !localtime_r(&last, &b) || a.tm_gmtoff != b.tm_gmtoff)
        return false;
    offset = a.tm_gmtoff;
    // Equal offsets are not enough: in a zone with leap seconds the C library's seconds differ
    // from the plain arithmetic.
    return SameTime(a, ShiftedTime(first, offset)) && SameTime(b, ShiftedTime(last, offset));
}

// The year must be 1980 to 2107, which both callers check first: it has seven bits, and an earlier
// one would wrap. Seconds are stored in twos, so 59 becomes 29.
uint32_t Pack(const struct tm& tm) {
    const int year = tm.tm_year + 1900;
    const int seconds = tm.tm_sec > 59 ? 59 : tm.tm_sec; // a leap second
    return static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(tm.tm_mon + 1) << 21 |
           static_cast<uint32_t>(tm.tm_mday) << 16 | static_cast<uint32_t>(tm.tm_hour) << 11 |
           static_cast<uint32_t>(tm.tm_min) << 5 | static_cast<uint32_t>(seconds / 2);
}

} // namespace

uint32_t PackDosDateTime(int64_t unixSeconds) {
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm tm;
    // Fails when time_t is too narrow for the value or the year does not fit struct tm; the sign
    // then tells which end to clamp to.
    if (static_cast<int64_t>(t) != unixSeconds || !localtime_r(&t, &tm))
        return unixSeconds < 0 ? EarliestDosTime : LatestDosTime;
    const int year = tm.tm_year + 1900;
    if (year < 1980)
        return EarliestDosTime;
    if (year > 2107)
        return LatestDosTime;
    return Pack(tm);
}

TLocalTimes::TLocalTimes() : Days(new std::atomic<uint64_t>[Slots]()) {}

uint32_t TLocalTimes::PackDos(int64_t unixSeconds) {
    // Outside the DOS range the clamp is all that counts, and the days of 1980..2107 fit the key.
    if (unixSeconds < 315532800 - DaySeconds || unixSeconds > 4354819199 + DaySeconds)
        return PackDosDateTime(unixSeconds);
    const int64_t day = FloorDiv(unixSeconds, DaySeconds);
    // The range check leaves only positive days. Days 4096 apart share a slot, as 10000 and 14096
    // do, and the later store replaces the earlier.
    std::atomic<uint64_t>& slot = Days[static_cast<size_t>(day) % Slots];
    const uint64_t key = static_cast<uint64_t>(day + 1) << 32;
    uint64_t kept = slot.load(std::memory_order_relaxed);
    if ((kept & ~0xFFFFFFFFull) != key) {
        long offset = 0;
        if (!DayOffset(day, offset))
            return PackDosDateTime(unixSeconds);
        // The bias keeps a negative offset out of the key's half: -18000 is kept as 2147465648.
        kept = key | static_cast<uint32_t>(offset + 0x80000000L);
        // Relaxed order is enough, since key and offset travel in one word and nothing else is
        // published with it.
        slot.store(kept, std::memory_order_relaxed);
    }
    const long offset = static_cast<long>(kept & 0xFFFFFFFFull) - 0x80000000L;
    const struct tm tm = ShiftedTime(unixSeconds, offset);
    const int year = tm.tm_year + 1900;
    // The range check above lets through a day on either side, so the local year can still be 1979
    // or 2108; PackDosDateTime clamps those.
    if (year < 1980 || year > 2107)
        return PackDosDateTime(unixSeconds);
    return Pack(tm);
}
