#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

// Local time for the many file times of one listing, without the C library's lock around every
// conversion: the zone's offset from UTC is looked up once per UTC day and kept while it holds
// the whole day (a day with a change of offset, or of a zone with leap seconds, is converted one
// time at a time). Any thread may use it at once. The zone is the one in force when it is made.
class TLocalTimes {
public:
    TLocalTimes();

    // Packs a time as DOS date and time in local time, as PackDosDateTime does.
    uint32_t PackDos(int64_t unixSeconds);

private:
    static constexpr int Slots = 4096;
    std::unique_ptr<std::atomic<uint64_t>[]> Days; // day + 1 above, offset + 2^31 below; 0 empty
};
