#include <fcntl.h>
#include <unistd.h>

#include "BenchClock.h"
#include "BenchItems.h"
#include "BenchWorkers.h"
#include "memo/MemoReader.h"
#include "platform/FileSearch.h"

namespace {

constexpr int MemoLimit = 64;

struct TMemoFile {
    std::string Path;
    bool Html;
    int64_t Size; // as listed, as the window passes it
};

std::vector<TMemoFile> FilesOf(const std::string& dir) {
    std::vector<TMemoFile> files;
    SearchFiles(BenchWorkers(), TNativePath(dir), "*.*", [&](TFoundFile&& f) {
        files.push_back({dir + "/" + f.Native, IsHtmlFile(f.Name), f.Size});
    });
    return files;
}

// What any memo reader must at least do: open, one read of the first 4 KiB, close.
size_t BareReads(const std::vector<TMemoFile>& files) {
    char buffer[4096];
    size_t total = 0;
    for (const TMemoFile& f : files) {
        const int fd = open(f.Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A failed read returns -1 and must not reach the unsigned sum.
        const ssize_t n = read(fd, buffer, sizeof buffer);
        total += n > 0 ? static_cast<size_t>(n) : 0;
        close(fd);
    }
    return total;
}

// Counts the memos that are not full, which a generated file never gives.
int ShortMemos(const std::vector<TMemoFile>& files) {
    int bad = 0;
    for (const TMemoFile& f : files)
        bad += ReadMemo(TNativePath(f.Path), MemoLimit, f.Html, f.Size).size() != MemoLimit;
    return bad;
}

// Item 5a: memos of a folder against bare reads of the same files.
void BenchFolderMemos(TBenchRun& run, const std::string& dir) {
    const std::vector<TMemoFile> files = FilesOf(dir);
    BareReads(files);
    std::vector<double> memos, bares;
    int shortMemos = 0;
    for (int r = 0; r < 9; ++r) {
        double start = Now();
        BareReads(files);
        bares.push_back(Now() - start);
        start = Now();
        shortMemos += ShortMemos(files);
        memos.push_back(Now() - start);
    }
    const std::string size = std::to_string(files.size() / 1000) + "k";
    run.Table.Check("memos " + size + " full", shortMemos == 0 && !files.empty(),
                    std::to_string(shortMemos) + " memos shorter than " +
                        std::to_string(MemoLimit) + " bytes");
    run.Table.Ratio("memos " + size, Median(memos), "ms", Median(bares),
                    "limit, one thread: open, read 4K, close", 1.3);
}

// Repeats the read to get a span long enough to time, and leaves the last memo in memo for the
// caller to compare.
double TimeRepeatedMemo(const std::string& path, int times, std::string& memo) {
    const double start = Now();
    for (int i = 0; i < times; ++i)
        memo = ReadMemo(TNativePath(path), MemoLimit, false);
    return Now() - start;
}

// Item 5b: a memo that fills in the first line costs the same however long the file is.
void BenchLargeFileMemo(TBenchRun& run) {
    const std::string big = run.Root + "/memo/big.txt";
    const std::string small = run.Root + "/memo/small.txt";
    const std::string text = run.Maker.Text(7, 10 << 20);
    const bool made = TFolderMaker::Write(big, text, 1500000000) &&
                      TFolderMaker::Write(small, text.substr(0, 300), 1500000000);
    std::vector<double> bigs, smalls;
    std::string bigMemo, smallMemo;
    for (int r = 0; r < 9; ++r) {
        smalls.push_back(TimeRepeatedMemo(small, 10000, smallMemo));
        bigs.push_back(TimeRepeatedMemo(big, 10000, bigMemo));
    }
    run.Table.Check("memo 10 MiB file", made && bigMemo == smallMemo && bigMemo.size() == MemoLimit,
                    "the same memo as its first 300 bytes give");
    run.Table.Ratio("memo 10 MiB file x10000", Median(bigs), "ms", Median(smalls),
                    "own read of a 300-byte file", 1.3);
}

} // namespace

void BenchMemos(TBenchRun& run, const std::string& folder) {
    BenchFolderMemos(run, run.Root + "/" + folder);
    BenchLargeFileMemo(run);
}
