/*
 * Sets TZ on construction and puts the former state back on destruction, calling tzset each time
 * so the C library notices.
 */
#pragma once
#include <cstdlib>
#include <ctime>
#include <string>

// A time zone for the test's life, whatever the caller's TZ.
class TTimeZone {
public:
    explicit TTimeZone(const char* zone) {
        const char* tz = std::getenv("TZ");
        Had = tz != nullptr;
        if (Had)
            Old = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TTimeZone() {
        // An unset TZ differs from an empty one, hence the flag.
        if (Had)
            setenv("TZ", Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TTimeZone(const TTimeZone&) = delete;
    TTimeZone& operator=(const TTimeZone&) = delete;

private:
    bool Had;
    std::string Old;
};
