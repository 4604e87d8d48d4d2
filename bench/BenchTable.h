#pragma once
#include <string>

// The report: one line per figure, each a ratio against a reference measured in the same run.
class TBenchTable {
public:
    // The machine's core count and load average, then the column heads.
    void Header() const;
    // The load average again, at the end of the run.
    void Footer() const;
    // A figure whose ratio value / reference must stay at or below goal.
    void Ratio(const std::string& name, double value, const std::string& unit, double reference,
               const std::string& referenceName, double goal);
    // A figure against a reference, shown with its ratio but with no goal of its own; one that
    // can't be measured still fails the run.
    void Compared(const std::string& name, double value, const std::string& unit, double reference,
                  const std::string& referenceName);
    // A figure shown for what it is, with no goal of its own.
    void Info(const std::string& name, double value, const std::string& unit,
              const std::string& note);
    // A check that is not a ratio (memos kept, rows right): printed as "failed" when it does not
    // hold.
    void Check(const std::string& name, bool ok, const std::string& detail);

    bool AllOk() const { return Failures == 0; }

private:
    int Failures = 0;
};
