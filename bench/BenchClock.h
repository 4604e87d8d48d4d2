#pragma once
#include <string>
#include <vector>

// Wall-clock seconds from a steady clock.
double Now();

// The median of a set of timings (the set is taken by value and sorted).
double Median(std::vector<double> values);

// Runs a command, with extra environment variables (NAME=VALUE) before the inherited ones, and
// returns the wall time from start to exit; negative when it could not be run or did not exit
// with 0. Its output goes to output when given, else it is thrown away.
double RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  std::string* output);

// The same, output thrown away.
inline double TimeCommand(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {}) {
    return RunCommand(argv, env, nullptr);
}
