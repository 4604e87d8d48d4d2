#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

// What a fault case must not lose: every file under some native folders with its content, taken
// before the fault. Links count by their text. Every census checked adds to a tally that is
// printed when the test program ends ("fault cases: ..., files lost: ...").
class TFileCensus {
public:
    explicit TFileCensus(std::vector<std::string> roots);

    // Files of the census whose content is neither at their own path nor, for a file that was
    // moved, at its new path. Counts one fault case.
    std::vector<std::string> Lost(const std::map<std::string, std::string>& movedTo = {}) const;
    // Files there now that the census did not hold, except the allowed ones: partial targets,
    // temporary files.
    std::vector<std::string> Added(const std::set<std::string>& allowed = {}) const;

    size_t Size() const { return Files.size(); }

private:
    std::vector<std::string> Roots;
    std::map<std::string, std::string> Files;
};

// The content of every file under the folders, by native path (links as "-> target").
std::map<std::string, std::string> TakeCensus(const std::vector<std::string>& roots);
