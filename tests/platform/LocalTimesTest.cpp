#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

#include "platform/FileSearch.h"
#include "platform/LocalTimes.h"
#include "support/TimeZone.h"

namespace {

// Zones with summer time on either hemisphere, half-hour changes (Lord Howe), a skipped day
// (Apia, end of 2011), offsets of odd minutes in their early years, and leap seconds.
const char* const Zones[] = {"UTC",
                             "Asia/Tokyo",
                             "Europe/Berlin",
                             "America/New_York",
                             "Australia/Lord_Howe",
                             "Pacific/Apia",
                             "America/St_Johns",
                             "Asia/Kolkata",
                             "Europe/Dublin",
                             "right/Asia/Tokyo",
                             "JST-9",
                             "<-0330>3:30<+0430>,M3.5.0/2,M10.5.0/3"};

// The kept offsets give what the C library gives for each time, however many times a day
// shares and whichever thread asks first.
TEST(LocalTimesTest, GivesWhatTheCLibraryGivesInEveryZone) {
    std::mt19937_64 random(7);
    std::vector<int64_t> times;
    // Every 101 minutes over 1979..2108 and random seconds, the range's ends and the clamp.
    for (int64_t t = 284000000; t < 4360000000; t += 101 * 60 + 1)
        times.push_back(t);
    for (int i = 0; i < 50000; ++i)
        times.push_back(static_cast<int64_t>(random() % 4400000000ull) - 20000000);
    for (int64_t t : {INT64_MIN, int64_t{-1}, int64_t{0}, int64_t{315532799}, int64_t{315532800},
                      int64_t{4354819199}, int64_t{4354819200}, INT64_MAX})
        times.push_back(t);
    for (const char* zone : Zones) {
        TTimeZone in(zone);
        TLocalTimes local;
        std::vector<uint32_t> cached(times.size());
        std::vector<std::thread> threads;
        for (size_t part = 0; part < 4; ++part)
            threads.emplace_back([&, part] {
                for (size_t i = part; i < times.size(); i += 4)
                    cached[i] = local.PackDos(times[i]);
            });
        for (std::thread& t : threads)
            t.join();
        int wrong = 0;
        for (size_t i = 0; i < times.size() && wrong < 5; ++i)
            if (cached[i] != PackDosDateTime(times[i])) {
                ++wrong;
                ADD_FAILURE() << zone << ": " << times[i];
            }
    }
}

// Every second of a day with a change of offset, both ways.
TEST(LocalTimesTest, TheDaysOfAChangeAreRightToTheSecond) {
    TTimeZone berlin("Europe/Berlin");
    TLocalTimes local;
    for (int64_t start : {int64_t{1711843200} /* 2024-03-31 */, int64_t{1729987200} /* 10-27 */})
        for (int64_t t = start - 3600; t < start + 86400 + 3600; ++t)
            ASSERT_EQ(local.PackDos(t), PackDosDateTime(t)) << t;
}

} // namespace
