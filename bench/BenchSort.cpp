#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "BenchClock.h"
#include "BenchItems.h"
#include "BenchWorkers.h"
#include "filelist/CompareNames.h"
#include "filelist/FileList.h"
#include "platform/Cp932.h"

namespace {

void Shuffle(std::vector<TFoundFile>& files) {
    std::mt19937 random(20240601);
    std::shuffle(files.begin(), files.end(), random);
}

std::unique_ptr<TFileList> ListOf(const std::vector<TFoundFile>& files) {
    auto list = std::make_unique<TFileList>(BenchWorkers());
    for (const TFoundFile& f : files)
        list->AppendEntry(f, false);
    return list;
}

// SortRows against a stable sort of the bare names with the same comparison; the comparisons are
// counted inside CompareNames, so they are those of the real code path.
void SortFigures(TBenchRun& run, const std::vector<TFoundFile>& files, int runs) {
    std::vector<std::string> names;
    for (const TFoundFile& f : files)
        names.push_back(f.Name);
    const auto less = [](const std::string& a, const std::string& b) {
        return CompareNames(a, b) < 0;
    };
    std::vector<double> sorts, references;
    long long comparisons = 0;
    bool same = true;
    for (int r = 0; r < runs; ++r) {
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
    const std::string size = SizeLabel(static_cast<int>(files.size()));
    run.Table.Check("sort " + size + " rows", same, "the order of a stable sort of the names");
    // A sort over keys of its own calls CompareNames only where names tie within the keys.
    run.Table.Info("sort " + size + " comparisons", static_cast<double>(comparisons), "",
                   "CompareNames calls; n log2 n is " +
                       std::to_string(static_cast<long long>(n * std::log2(n))));
    run.Table.Ratio("sort " + size, Median(sorts), "ms", Median(references),
                    "reference: std::stable_sort", 1.5);
}

} // namespace

// The rows of a real listing, in a fixed random order.
void BenchSort(TBenchRun& run, const std::string& folder) {
    std::vector<TFoundFile> files;
    SearchFiles(BenchWorkers(), TNativePath(run.Root + "/" + folder), "*.*",
                [&](TFoundFile&& f) { files.push_back(std::move(f)); });
    Shuffle(files);
    SortFigures(run, files, 7);
}

// Rows as a listing of the generated names would give them, without the files on disk.
void BenchSortMadeUp(TBenchRun& run, int count) {
    std::vector<TFoundFile> files(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TFoundFile& f = files[static_cast<size_t>(i)];
        f.Native = TFolderMaker::Name(i, "");
        f.Name = Utf8ToCp932(f.Native);
        f.Size = 128 + Mix(static_cast<uint64_t>(i)) % 3969;
        f.Attr = faArchive;
        f.Time = PackDosDateTime(
            946684800 + static_cast<int64_t>(Mix(static_cast<uint64_t>(i) + 1) % 788400000));
    }
    Shuffle(files);
    SortFigures(run, files, 3);
}
