/*
 * Prints the benchmark's report to stdout as fixed-width lines and keeps the count of failures
 * behind AllOk. Ratio and Compared judge a figure and hand the verdict to Line, which has Amount
 * scale the raw values; Check and Info print their own layout, lined up with the same verdict
 * column. A failure only raises the count, so the run goes on to its later figures.
 */
#include "BenchTable.h"

#include <cstdio>
#include <fstream>
#include <thread>

namespace {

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

// The first three fields of /proc/loadavg: over 1, 5 and 15 minutes.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return in ? one + " " + five + " " + fifteen : "unknown";
}

void Line(const std::string& name, double value, const std::string& unit, double reference,
          const std::string& referenceName, const std::string& goal, const std::string& verdict) {
    // A reference of zero or less gives a huge ratio instead of a division by zero; the verdict is
    // the caller's.
    const double ratio = reference > 0 ? value / reference : 1e9;
    const std::string ref = referenceName + " " + Amount(reference, unit);
    std::printf("%-40s %14s  %-38s %7.3f %7s  %s\n", name.c_str(), Amount(value, unit).c_str(),
                ref.c_str(), ratio, goal.c_str(), verdict.c_str());
    std::fflush(stdout);
}

} // namespace

void TBenchTable::Header() const {
    std::printf("%u cores, load average at the start: %s\n\n", std::thread::hardware_concurrency(),
                LoadAverage().c_str());
    std::printf("%-40s %14s  %-38s %7s %7s  %s\n", "figure", "value", "reference", "ratio", "goal",
                "verdict");
    std::fflush(stdout);
}

void TBenchTable::Ratio(const std::string& name, double value, const std::string& unit,
                        double reference, const std::string& referenceName, double goal) {
    // A negative value, such as the -1 callers pass for a missing result, counts as not measured;
    // zero is a valid value. The goal is inclusive: 3 against 2 meets 1.5.
    const bool measured = value >= 0 && reference > 0;
    const bool ok = measured && value / reference <= goal;
    if (!ok)
        ++Failures;
    char limit[32];
    std::snprintf(limit, sizeof limit, "<=%g", goal);
    Line(name, value, unit, reference, referenceName, limit,
         ok         ? "ok"
         : measured ? "over"
                    : "not measured");
}

void TBenchTable::Compared(const std::string& name, double value, const std::string& unit,
                           double reference, const std::string& referenceName) {
    const bool measured = value >= 0 && reference > 0;
    if (!measured)
        ++Failures;
    Line(name, value, unit, reference, referenceName, "-", measured ? "info" : "not measured");
}

void TBenchTable::Footer() const {
    std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
}

void TBenchTable::Check(const std::string& name, bool ok, const std::string& detail) {
    if (!ok)
        ++Failures;
    // The detail spans the value, reference, ratio and goal columns: 14+2+38+1+7+1+7 is 70, and
    // one more space brings the verdict under its heading.
    std::printf("%-40s %-71s %s\n", name.c_str(), detail.c_str(), ok ? "ok" : "failed");
    std::fflush(stdout);
}

void TBenchTable::Info(const std::string& name, double value, const std::string& unit,
                       const std::string& note) {
    std::printf("%-40s %14s  %-55s %s\n", name.c_str(), Amount(value, unit).c_str(), note.c_str(),
                "info");
    std::fflush(stdout);
}
