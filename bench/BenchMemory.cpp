#include <malloc.h>
#include <memory>

#include "BenchClock.h"
#include "BenchItems.h"
#include "BenchWorkers.h"
#include "filelist/FileList.h"

namespace {

// The bytes the heap has handed out and not taken back: small blocks and mapped ones. The driver
// keeps every thread on the one arena (main), which is all this sees.
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

// What the list holds on the heap after a full scan, its bookkeeping and free room included, per
// row: an extra line beside the window's resident size.
void BenchMemory(TBenchRun& run, const std::string& folder, int count) {
    const std::string dir = run.Root + "/" + folder;
    std::vector<double> perRow;
    for (int r = 0; r < 3; ++r) {
        malloc_trim(0);
        const size_t before = HeapInUse();
        auto list = std::make_unique<TFileList>(BenchWorkers());
        list->ScanDirectory(TNativePath(dir), "*.*", false, false);
        const size_t after = HeapInUse();
        const int rows = list->FileCount();
        const double held = static_cast<double>(after) - static_cast<double>(before);
        perRow.push_back(rows == count ? held / rows : -1);
    }
    run.Table.Info("heap per row " + SizeLabel(count), Median(perRow), "B",
                   "mallinfo2 after a scan; what the window pays is its resident size");
}
