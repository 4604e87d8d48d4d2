#pragma once
#include <string>
#include <vector>

// Wall-clock seconds from a steady clock.
double Now();

// The median of a set of timings (the set is taken by value and sorted).
double Median(std::vector<double> values);

// Runs a command with its output thrown away and returns the wall time from start to exit;
// negative when it could not be run or did not exit with 0.
double TimeCommand(const std::vector<std::string>& argv);
