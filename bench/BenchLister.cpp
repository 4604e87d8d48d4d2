#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "BenchClock.h"
#include "BenchItems.h"

namespace {

constexpr int WarmRuns = 7;
constexpr int ColdRuns = 3;

// Written-back pages first: only clean ones can be dropped.
bool DropPageCache() {
    sync();
    const int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, "3\n", 2) == 2;
    return close(fd) == 0 && ok;
}

// The loop must see every file, and read as much of each as a memo may need.
void CheckMinimal(TBenchRun& run, const std::string& dir, int count) {
    std::string output;
    RunCommand({run.Minimal, dir}, {}, &output);
    long files = -1, bytes = -1;
    std::sscanf(output.c_str(), "files=%ld bytes=%ld", &files, &bytes);
    run.Table.Check("minimal loop " + SizeLabel(count), files == count && bytes > files * 128,
                    "getdents64, fstatat, openat, read 4K, close: " + std::to_string(files) +
                        " files");
}

} // namespace

// Both as whole processes, timed alike and taken in turns; vellitor-list writes its list to
// /dev/null.
void BenchLister(TBenchRun& run, const std::string& folder, int count) {
    const std::string dir = run.Root + "/" + folder;
    CheckMinimal(run, dir, count);
    const std::vector<std::string> lister = {run.Lister, dir}, minimal = {run.Minimal, dir};
    TimeCommand(minimal);
    TimeCommand(lister);
    std::vector<double> listers, minimals;
    for (int r = 0; r < WarmRuns; ++r) {
        minimals.push_back(TimeCommand(minimal));
        listers.push_back(TimeCommand(lister));
    }
    run.Table.Ratio("vellitor-list " + SizeLabel(count) + " warm", Median(listers), "ms",
                    Median(minimals), "minimal loop", 1.2);
}

// Read from the disk, each run after the page cache was dropped; last, as every later figure
// would start cold too.
void BenchListerCold(TBenchRun& run, const std::string& folder, int count) {
    const std::string dir = run.Root + "/" + folder;
    const std::string size = SizeLabel(count);
    if (!DropPageCache()) {
        run.Table.Skip("vellitor-list " + size + " cold", "the page cache can't be dropped here");
        return;
    }
    const std::vector<std::string> lister = {run.Lister, dir}, minimal = {run.Minimal, dir};
    std::vector<double> listers, minimals;
    for (int r = 0; r < ColdRuns; ++r) {
        minimals.push_back(DropPageCache() ? TimeCommand(minimal) : -1);
        listers.push_back(DropPageCache() ? TimeCommand(lister) : -1);
    }
    run.Table.Ratio("vellitor-list " + size + " cold", Median(listers), "ms", Median(minimals),
                    "minimal loop cold", 0.5);
}
