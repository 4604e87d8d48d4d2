// The benchmark: generates its folders under a temporary root, measures each figure against a
// reference taken in the same run and prints one line per figure. Exit status 0 when every figure
// meets its goal and every check holds.
#include <cstdio>
#include <sys/stat.h>

#include "BenchClock.h"
#include "BenchItems.h"

namespace {

bool MakeFolders(TBenchRun& run) {
    for (const char* sub : {"app", "empty", "stash", "memo"})
        if (mkdir((run.Root + "/" + sub).c_str(), 0755) != 0)
            return false;
    const double start = Now();
    const bool ok = run.Maker.Fill(run.Root + "/f10k", SmallCount, "") &&
                    run.Maker.Fill(run.Root + "/f100k", LargeCount, "");
    std::printf("generated %d + %d files in %.1f s\n\n", SmallCount, LargeCount, Now() - start);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EMPTY-TEMP-DIR WINDOW-BENCH\n", argv[0]);
        return 2;
    }
    TBenchRun run;
    run.Root = argv[1];
    run.WindowBench = argv[2];
    if (!MakeFolders(run)) {
        std::fprintf(stderr, "cannot make the folders under %s\n", run.Root.c_str());
        return 2;
    }
    run.Table.Header();
    BenchListing(run, "f10k", SmallCount, run.Scan10k);
    BenchListing(run, "f100k", LargeCount, run.Scan100k);
    BenchSort(run, "f100k");
    BenchMemos(run, "f10k");
    BenchWindow(run, "empty", "f100k");
    std::printf("\n%s\n", run.Table.AllOk() ? "all goals met" : "some goals not met");
    return run.Table.AllOk() ? 0 : 1;
}
