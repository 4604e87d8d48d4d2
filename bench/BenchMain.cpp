// The benchmark: generates its folders under a temporary root, measures each figure against a
// reference taken in the same run and prints one line per figure. Exit status 0 when every figure
// meets its goal and every check holds.
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "BenchClock.h"
#include "BenchItems.h"

namespace {

// A file of at most 4 KiB takes one block; the folder itself some more.
constexpr double HugeBytes = HugeCount * 4096.0 * 1.05;

bool Fill(TBenchRun& run, const std::string& folder, int count) {
    return run.Maker.Fill(run.Root + "/" + folder, count, "");
}

// Prints need and supply before deciding, so a refusal is explained. The need is 1,000,000 * 4096
// * 1.05 bytes, about 4.3 GB; with the margin of 1.2 more than about 5.2 GB must be free, and more
// than 1.1 million inodes. Both free figures are those open to an unprivileged user.
bool RoomForHuge(const std::string& root) {
    struct statvfs fs {};
    if (statvfs(root.c_str(), &fs) != 0)
        return false;
    // Each factor is converted first, so the product is taken in floating point and can't overflow
    // an integer.
    const double bytes = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
    std::printf("--huge: 1,000,000 files need about %.1f GB and %d inodes; %.1f GB and %lu inodes "
                "free\n",
                HugeBytes / 1e9, HugeCount, bytes / 1e9, static_cast<unsigned long>(fs.f_favail));
    return bytes > HugeBytes * 1.2 && static_cast<double>(fs.f_favail) > HugeCount * 1.1;
}

// Stops at the first failure and leaves what it has made. mkdir fails on a name that exists, so a
// root already used by an earlier run is refused.
bool MakeFolders(TBenchRun& run) {
    for (const char* sub : {"app", "empty", "stash", "memo"})
        if (mkdir((run.Root + "/" + sub).c_str(), 0755) != 0)
            return false;
    double start = Now();
    if (!Fill(run, "f10k", SmallCount) || !Fill(run, "f100k", LargeCount) ||
        !Fill(run, "slow", SlowCount))
        return false;
    const double seconds = Now() - start;
    std::printf("generated %d + %d + %d files in %.1f s\n", SmallCount, LargeCount, SlowCount,
                seconds);
    if (run.Huge) {
        if (!RoomForHuge(run.Root))
            return false;
        // Scales the time of the 113,000 files just made: had they taken 10 s, this would announce
        // about 88 s.
        std::printf("generating 1,000,000 files, about %.0f s...\n",
                    seconds * HugeCount / (SmallCount + LargeCount + SlowCount));
        // Output to a pipe or file is buffered, and the notice would otherwise come only after the
        // long wait it announces.
        std::fflush(stdout);
        start = Now();
        if (!Fill(run, "f1m", HugeCount))
            return false;
        std::printf("generated %d files in %.1f s\n", HugeCount, Now() - start);
    }
    std::printf("\n");
    return true;
}

// The root must come first, as argv[1] is taken without a look at it; the options follow in any
// order, and an unknown one is refused.
bool ParseArguments(int argc, char** argv, TBenchRun& run) {
    if (argc < 2)
        return false;
    run.Root = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps i past the value, so the loop doesn't read it as an option. An option at the very
        // end yields an empty string, which the test below refuses.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--huge")
            run.Huge = true;
        else if (arg == "--window")
            run.WindowBench = value();
        else if (arg == "--lister")
            run.Lister = value();
        else if (arg == "--minimal")
            run.Minimal = value();
        else if (arg == "--slowmount")
            run.SlowMount = value();
        else
            return false;
    }
    // All four paths are required; only --huge may be left out.
    return !run.WindowBench.empty() && !run.Lister.empty() && !run.Minimal.empty() &&
           !run.SlowMount.empty();
}

} // namespace

std::string SizeLabel(int count) {
    // Only whole millions get an M: 1,000,000 gives 1M but 1,500,000 gives 1500k. Thousands are
    // cut, not rounded, so 2,999 gives 2k.
    if (count >= 1000000 && count % 1000000 == 0)
        return std::to_string(count / 1000000) + "M";
    return std::to_string(count / 1000) + "k";
}

int main(int argc, char** argv) {
    // One arena for every thread, so that the heap's figures count what other threads hold too.
    mallopt(M_ARENA_MAX, 1);
    TBenchRun run;
    if (!ParseArguments(argc, argv, run)) {
        std::fprintf(stderr,
                     "usage: %s EMPTY-TEMP-DIR --window PROGRAM --lister PROGRAM --minimal PROGRAM "
                     "--slowmount LIBRARY [--huge]\n",
                     argv[0]);
        // Status 2 means that nothing was measured, apart from 1 for a goal missed.
        return 2;
    }
    if (!MakeFolders(run)) {
        std::fprintf(stderr, "cannot make the folders under %s\n", run.Root.c_str());
        return 2;
    }
    run.Table.Header();
    BenchListing(run, "f10k", SmallCount);
    BenchListing(run, "f100k", LargeCount);
    if (run.Huge)
        BenchListing(run, "f1m", HugeCount);
    BenchSort(run, "f100k");
    BenchSortMadeUp(run, HugeCount);
    BenchMask(run, HugeCount);
    BenchMemory(run, "f100k", LargeCount);
    if (run.Huge)
        BenchMemory(run, "f1m", HugeCount);
    BenchMemos(run, "f10k");
    BenchLister(run, "f10k", SmallCount);
    BenchLister(run, "f100k", LargeCount);
    if (run.Huge)
        BenchLister(run, "f1m", HugeCount);
    // The number found is kept because BenchFindWindow expects the window to list exactly as many
    // files; it is -1 when the search and ripgrep disagree.
    const int found = BenchFind(run, "f100k", LargeCount, false);
    BenchWindow(run, "empty", "f100k", run.Huge ? "f1m" : "");
    BenchFindWindow(run, "f100k", LargeCount, found);
    // The inner search is an argument, so it has finished before the window's run begins.
    if (run.Huge)
        BenchFindWindow(run, "f1m", HugeCount, BenchFind(run, "f1m", HugeCount, false));
    if (run.Huge) {
        // Its cold figures, then the folder goes: nothing later needs it.
        BenchListerCold(run, "f1m", HugeCount);
        const double start = Now();
        // A failed removal is only printed; the run goes on and the exit status doesn't change.
        const bool removed = RemoveFolder(run.Root + "/f1m");
        std::printf("%s %d files in %.1f s\n", removed ? "removed" : "could not remove", HugeCount,
                    Now() - start);
    }
    BenchSlowMount(run, "empty", "slow");
    // These runs drop the page cache where they may, so they stand after all the warm figures of
    // f100k, which need its files cached.
    BenchListerCold(run, "f100k", LargeCount);
    BenchFind(run, "f100k", LargeCount, true);
    run.Table.Footer();
    std::printf("%s\n", run.Table.AllOk() ? "all goals met" : "some goals not met");
    return run.Table.AllOk() ? 0 : 1;
}
