/*
 * Formats the report lines and keeps the tally behind the verdict. Ratio and Check add to Failures
 * and Skip adds to Skips, while Header and Info count nothing. Each line is flushed at once, so
 * that progress shows during long measurements.
 */
#include "BenchTable.h"

#include <cstdio>

namespace {

// Times come in as seconds and sizes as bytes, and are scaled only for print: 0.0123 with "ms"
// gives "12.30 ms", 4e7 with "MB" gives "40.0 MB".
std::string Amount(double value, const std::string& unit) {
    char buffer[64];
    if (unit == "ms")
        std::snprintf(buffer, sizeof buffer, "%.2f ms", value * 1000);
    else if (unit == "MB")
        std::snprintf(buffer, sizeof buffer, "%.1f MB", value / 1e6);
    else
        std::snprintf(buffer, sizeof buffer, "%.0f%s%s", value, unit.empty() ? "" : " ",
                      unit.c_str());
    return buffer;
}

} // namespace

void TBenchTable::Header() const {
    std::printf("%-40s %14s  %-32s %7s %7s  %s\n", "figure", "value", "reference", "ratio", "goal",
                "verdict");
    std::fflush(stdout);
}

void TBenchTable::Ratio(const std::string& name, double value, const std::string& unit,
                        double reference, const std::string& referenceName, double goal) {
    // Without a positive reference the ratio becomes huge, so a failed reference run can't meet a
    // goal. A negative value, as a failed command gives, would slip under the goal and is
    // therefore tested on its own.
    const double ratio = reference > 0 ? value / reference : 1e9;
    const bool ok = value >= 0 && ratio <= goal;
    if (!ok)
        ++Failures;
    const std::string ref = referenceName + " " + Amount(reference, unit);
    char limit[32];
    std::snprintf(limit, sizeof limit, "<=%g", goal);
    std::printf("%-40s %14s  %-32s %7.3f %7s  %s\n", name.c_str(), Amount(value, unit).c_str(),
                ref.c_str(), ratio, limit, ok ? "ok" : "over");
    std::fflush(stdout);
}

void TBenchTable::Check(const std::string& name, bool ok, const std::string& detail) {
    if (!ok)
        ++Failures;
    std::printf("%-40s %-65s %s\n", name.c_str(), detail.c_str(), ok ? "ok" : "failed");
    std::fflush(stdout);
}

void TBenchTable::Info(const std::string& name, double value, const std::string& unit,
                       const std::string& note) {
    std::printf("%-40s %14s  %-49s %s\n", name.c_str(), Amount(value, unit).c_str(), note.c_str(),
                "info");
    std::fflush(stdout);
}

void TBenchTable::Skip(const std::string& name, const std::string& reason) {
    ++Skips;
    std::printf("%-40s skipped: %s\n", name.c_str(), reason.c_str());
    std::fflush(stdout);
}
