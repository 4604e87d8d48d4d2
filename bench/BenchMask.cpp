#include <iterator>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchItems.h"
#include "platform/AsciiText.h"
#include "platform/Cp932.h"
#include "platform/FileMask.h"

namespace {

// Masks whose every part is matched over the whole name: stars, stars before a period, periods
// or nothing, ones or none.
const char* const Masks[] = {"*.htm", "??*.?*", "*.?", "*.*.*", "*o*0*.t?t"};

} // namespace

// Matching the names of a million-file folder against each mask, against one pass per mask over
// each name that compares its letters folded as the matching does.
void BenchMask(TBenchRun& run, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Utf8ToCp932(TFolderMaker::Name(i, "")));
    const std::vector<std::string> copies = names;
    std::vector<double> matching, references;
    size_t same = 0, taken = 0;
    for (int r = 0; r < 5; ++r) {
        double start = Now();
        for (size_t i = 0; i < names.size(); ++i)
            same += SameAsciiText(names[i], copies[i]) ? 1 : 0;
        references.push_back((Now() - start) * static_cast<double>(std::size(Masks)));
        start = Now();
        for (const char* text : Masks) {
            const TFileMask mask(text);
            for (const std::string& name : names)
                taken += mask.Matches(name) ? 1 : 0;
        }
        matching.push_back(Now() - start);
    }
    size_t htm = 0, endsInHtm = 0;
    const TFileMask mask("*.htm");
    for (const std::string& name : names) {
        htm += mask.Matches(name) ? 1 : 0;
        endsInHtm += name.size() > 4 && SameAsciiText(name.substr(name.size() - 4), ".htm");
    }
    const std::string size = SizeLabel(count);
    run.Table.Check("mask " + size + " names",
                    htm == endsInHtm && htm > 0 && same == 5 * names.size() && taken > 0,
                    "*.htm takes the names ending in .htm");
    run.Table.Ratio("mask " + size + " names", Median(matching), "ms", Median(references),
                    "folded pass", 4);
}
