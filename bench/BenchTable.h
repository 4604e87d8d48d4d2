#pragma once
#include <string>

// The report: one line per figure, each a ratio against a reference measured in the same run.
class TBenchTable {
public:
    void Header() const;
    // A figure whose ratio value / reference must stay at or below goal.
    void Ratio(const std::string& name, double value, const std::string& unit, double reference,
               const std::string& referenceName, double goal);
    // A figure shown for what it is, with no goal of its own.
    void Info(const std::string& name, double value, const std::string& unit,
              const std::string& note);
    // A check that is not a ratio (memos kept, rows right): printed as "failed" when it does not
    // hold.
    void Check(const std::string& name, bool ok, const std::string& detail);

    // A figure that can't be measured on this machine.
    void Skip(const std::string& name, const std::string& reason);

    bool AllOk() const { return Failures == 0; }
    int Skipped() const { return Skips; }

private:
    int Failures = 0;
    int Skips = 0;
};
