#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "BenchClock.h"
#include "BenchItems.h"
#include "filelist/CompareNames.h"
#include "filelist/FileList.h"

namespace {

// The rows of a real listing, in a fixed random order.
std::vector<TFoundFile> ShuffledFiles(const std::string& dir) {
    std::vector<TFoundFile> files;
    SearchFiles(TNativePath(dir), "*.*", [&](TFoundFile&& f) { files.push_back(std::move(f)); });
    std::mt19937 random(20240601);
    std::shuffle(files.begin(), files.end(), random);
    return files;
}

std::unique_ptr<TFileList> ListOf(const std::vector<TFoundFile>& files) {
    auto list = std::make_unique<TFileList>();
    for (const TFoundFile& f : files)
        list->AppendEntry(f, false);
    return list;
}

} // namespace

// Item 4: SortRows against a stable sort of the bare names with the same comparison; the
// comparisons are counted inside CompareNames, so they are those of the real code path.
void BenchSort(TBenchRun& run, const std::string& folder) {
    const std::vector<TFoundFile> files = ShuffledFiles(run.Root + "/" + folder);
    std::vector<std::string> names;
    for (const TFoundFile& f : files)
        names.push_back(f.Name);
    const auto less = [](const std::string& a, const std::string& b) {
        return CompareNames(a, b) < 0;
    };
    std::vector<double> sorts, references;
    long long comparisons = 0;
    bool same = true;
    for (int r = 0; r < 7; ++r) {
        std::vector<std::string> bare = names;
        double start = Now();
        std::stable_sort(bare.begin(), bare.end(), less);
        references.push_back(Now() - start);

        auto list = ListOf(files);
        long long counted = 0;
        CompareNamesCounter = &counted;
        start = Now();
        list->SortRows(false);
        sorts.push_back(Now() - start);
        CompareNamesCounter = nullptr;
        comparisons = std::max(comparisons, counted);
        for (size_t i = 0; same && i < bare.size(); ++i)
            same = list->Row(static_cast<int>(i)).Name == bare[i];
    }
    const double n = static_cast<double>(files.size());
    const std::string size = std::to_string(files.size() / 1000) + "k";
    run.Table.Check("sort " + size + " rows", same, "the order of a stable sort of the names");
    run.Table.Ratio("sort " + size + " comparisons", static_cast<double>(comparisons), "",
                    n * std::log2(n), "n log2 n", 2);
    run.Table.Ratio("sort " + size, Median(sorts), "ms", Median(references), "stable_sort", 1.5);
}
