// The directory search: the folder is read here a block at a time, and its entries are looked at
// (name, mask, status, the read-along) in batches, on the workers once that takes a while; the
// batches come back here in the directory's order.
#include <array>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/DirBlocks.h"
#include "platform/DosPath.h"
#include "platform/EntryLook.h"
#include "platform/FileMask.h"
#include "platform/FileRing.h"
#include "platform/FileSearch.h"
#include "platform/LocalTimes.h"
#include "platform/OrderedCalls.h"
#include "platform/PosixFile.h"

namespace {

bool MayBeRegular(unsigned char type) {
    return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
}

// Room for a batch's names is taken at once for names of about this length.
constexpr size_t TypicalNameBytes = 48;

// A batch takes about this long, or this many entries: fewer batches than the pool's default, as
// each hand-over to a waiting worker costs a wake-up, and the status calls of a large folder are
// many and quick.
constexpr double SearchBatchTime = 1e-3;
constexpr size_t SearchMaxBatch = 1024;
// The calling thread reads the folder meanwhile: it looks at entries itself only briefly.
constexpr double SearchSerialTime = 0.5e-3;

// What every batch of one search is looked at with.
struct TSearchSetup {
    int Fd;
    const TFileMask& Mask;
    bool Dirs;
    TLocalTimes& Times;
    const TReadAlong* ReadAlong;
};

// A listed file's native name while its batch is looked at, for the read-along.
struct TRawName {
    const char* Native;
    bool MaybeLink;
};

void AddFile(TFoundBatch& out, std::string_view name, std::string_view native,
             const TEntryLook& look) {
    TFoundBatch::TFile file;
    file.NameAt = static_cast<uint32_t>(out.Bytes.size());
    file.NameLength = static_cast<uint32_t>(name.size());
    out.Bytes.insert(out.Bytes.end(), name.begin(), name.end());
    file.NativeAt = file.NameAt;
    if (native != name) {
        file.NativeAt = static_cast<uint32_t>(out.Bytes.size());
        out.Bytes.insert(out.Bytes.end(), native.begin(), native.end());
    }
    file.NativeLength = static_cast<uint32_t>(native.size());
    file.Size = look.Size;
    file.Attr = look.Attr;
    file.Time = look.Time;
    out.Files.push_back(std::move(file));
}

// The read-along of the files of a batch from first on. The heads of the plain files come through
// this thread's ring, many at once, where there is one; a link is left to the read-along, which
// follows it only after a status.
void ReadAlongAll(int dirFd, const TReadAlong& readAlong, TFoundBatch& out, size_t first,
                  const std::vector<TRawName>& raw) {
    TFileRing* ring = TFileRing::ForThisThread();
    thread_local std::vector<char> heads;
    std::array<const char*, TFileRing::MaxFiles> names;
    std::array<size_t, TFileRing::MaxFiles> files;
    std::array<long, TFileRing::MaxFiles> got;
    size_t waiting = 0;
    auto readWaiting = [&] {
        heads.resize(waiting * ReadAlongHead);
        const bool read = ring && ring->ReadHeads(dirFd, names.data(), waiting, heads.data(),
                                                  ReadAlongHead, got.data());
        for (size_t k = 0; k < waiting; ++k) {
            TFoundBatch::TFile& file = out.Files[files[k]];
            const TFoundFile found = out.Found(file);
            if (!read || got[k] < 0) {
                file.Read = readAlong(found, nullptr);
                continue;
            }
            const std::string_view head(heads.data() + k * ReadAlongHead,
                                        static_cast<size_t>(got[k]));
            file.Read = readAlong(found, &head);
        }
        waiting = 0;
    };
    for (size_t i = first; i < out.Files.size(); ++i) {
        TFoundBatch::TFile& file = out.Files[i];
        const TRawName& name = raw[i - first];
        if (!ring || name.MaybeLink || file.Size == 0) {
            file.Read = readAlong(out.Found(file), nullptr);
            continue;
        }
        names[waiting] = name.Native;
        files[waiting++] = i;
        if (waiting == names.size())
            readWaiting();
    }
    if (waiting > 0)
        readWaiting();
}

// Looks at entries of the directory and adds what they are to out; any thread.
void LookAtAll(const TSearchSetup& setup, const dirent64* const* entries, size_t count,
               TFoundBatch& out) {
    thread_local std::vector<TRawName> raw;
    raw.clear();
    const size_t first = out.Files.size();
    std::string converted;
    for (size_t i = 0; i < count; ++i) {
        const char* native = entries[i]->d_name;
        const bool convert = NeedsConversion(native);
        if (convert)
            converted = NativeNameToCp932(native);
        const std::string_view name = convert ? std::string_view(converted) : native;
        if (entries[i]->d_type == DT_DIR) {
            out.SubDirs.push_back({std::string(name), native});
            continue;
        }
        const bool maybeLink = entries[i]->d_type != DT_REG;
        const TEntryLook look =
            LookAtName(setup.Fd, setup.Mask, setup.Dirs, native, name, maybeLink, &setup.Times);
        if (look.Failure != 0 && out.Failure == 0)
            out.Failure = look.Failure;
        out.Shared = out.Shared || look.Shared;
        if (look.Dir) {
            out.SubDirs.push_back({std::string(name), native});
        } else if (look.Regular) {
            AddFile(out, name, native, look);
            if (setup.ReadAlong)
                raw.push_back({native, maybeLink});
        }
    }
    if (setup.ReadAlong)
        ReadAlongAll(setup.Fd, *setup.ReadAlong, out, first, raw);
}

using TBatchWork = std::function<void(const dirent64* const*, size_t, TFoundBatch&)>;

// Entries of the directory's blocks, looked at together as one task of the pool.
class TSearchBatch final : public OrderedCallsParts::TBatch {
public:
    explicit TSearchBatch(const TBatchWork& work) : Work(work) {}
    std::vector<std::shared_ptr<const TDirBlocks::TBlock>> Blocks; // where Entries point
    std::vector<const dirent64*> Entries;
    TFoundBatch Out;

private:
    void WorkOnAll() override { Work(Entries.data(), Entries.size(), Out); }
    const TBatchWork& Work;
};

// Hands the entries out in batches and the batches found back in order: the first entries are
// looked at here, while that is quick, the rest in batches on the workers, a bounded number of
// batches at a time.
class TSearchFeed {
public:
    using TTake = std::function<void(TFoundBatch&)>;
    TSearchFeed(const TBatchWork& work, TTake take, TWorkerPool& pool)
        : Work(work), Take(std::move(take)), Queue(pool),
          MaxQueued(4 * static_cast<size_t>(pool.Threads())) {}

    void Add(const std::shared_ptr<const TDirBlocks::TBlock>& block, const dirent64* entry) {
        if (!Parallel) {
            Work(&entry, 1, Serial);
            Parallel = Pace.CalledSerially();
            if (Parallel)
                Take(Serial);
            return;
        }
        if (!Filling) {
            // The batch's room is taken here: what a worker takes stays in that thread's heap.
            const size_t size = Pace.BatchSize();
            Filling = std::make_shared<TSearchBatch>(Work);
            Filling->Entries.reserve(size);
            Filling->Out.Files.reserve(size);
            Filling->Out.Bytes.reserve(size * TypicalNameBytes);
        }
        if (Filling->Blocks.empty() || Filling->Blocks.back() != block)
            Filling->Blocks.push_back(block);
        Filling->Entries.push_back(entry);
        if (Filling->Entries.size() >= Pace.BatchSize())
            Post();
    }

    // Takes every batch.
    void Finish() {
        if (!Parallel)
            Take(Serial);
        if (Filling)
            Post();
        while (auto batch = Queue.PopOldest(true))
            Deliver(*batch);
    }

private:
    void Post() {
        Queue.Push(std::move(Filling));
        Filling.reset();
        while (Queue.Size() > MaxQueued)
            Deliver(*Queue.PopOldest(true));
        while (auto batch = Queue.PopOldest(false))
            Deliver(*batch);
    }

    void Deliver(OrderedCallsParts::TBatch& done) {
        auto& batch = static_cast<TSearchBatch&>(done);
        if (batch.Failure)
            std::rethrow_exception(batch.Failure);
        Pace.Took(batch.Entries.size(), batch.Seconds);
        Take(batch.Out);
    }

    const TBatchWork& Work;
    TTake Take;
    OrderedCallsParts::TPace Pace{SearchBatchTime, SearchMaxBatch, SearchSerialTime};
    TFoundBatch Serial; // what was looked at here
    std::shared_ptr<TSearchBatch> Filling;
    OrderedCallsParts::TBatchQueue Queue; // last: its destructor waits for the workers
    size_t MaxQueued;
    bool Parallel = false;
};

// Work that must be done before any entry is looked at: a batch of its own, run on a worker beside
// the read of the folder, or by the reading thread when no worker has begun it by then.
class TBeforeLooking final : public OrderedCallsParts::TBatch {
public:
    explicit TBeforeLooking(const std::function<void()>& work) : Work(work) {}

private:
    void WorkOnAll() override { Work(); }
    const std::function<void()>& Work;
};

} // namespace

TResult FindFileBatches(TWorkerPool& workers, const TNativePath& nativeDir, std::string_view mask,
                        const std::function<void(TFoundBatch&&)>& found, bool subdirs,
                        const TReadAlong* readAlong, const std::function<void()>& first) {
    if (!IsListableMask(mask)) {
        TFoundBatch dirs;
        if (subdirs)
            SearchSubDirs(nativeDir, dirs.SubDirs);
        found(std::move(dirs));
        return TResult::Of(EINVAL);
    }
    const TFd dir(open(nativeDir.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0)
        return TResult::LastError();
    const TFileMask matcher(mask);
    TLocalTimes times;
    const TSearchSetup setup{dir.Get(), matcher, subdirs, times, readAlong};
    const TBatchWork work = [&setup](const dirent64* const* entries, size_t count,
                                     TFoundBatch& out) { LookAtAll(setup, entries, count, out); };
    int failure = 0;
    struct stat folder;
    uint64_t folderSize =
        fstat(dir.Get(), &folder) == 0 ? static_cast<uint64_t>(folder.st_size) : 0;
    TSearchFeed feed(
        work,
        [&](TFoundBatch& batch) {
            if (batch.Failure != 0 && failure == 0)
                failure = batch.Failure;
            batch.FolderSize = std::exchange(folderSize, 0);
            found(std::move(batch));
        },
        workers);
    TDirBlocks blocks(dir.Get());
    auto feedBlock = [&](const std::shared_ptr<const TDirBlocks::TBlock>& block) {
        TDirBlocks::TEntries entries(*block);
        while (const dirent64* entry = entries.Next()) {
            if (entry->d_name[0] == '.')
                continue;
            if (MayBeRegular(entry->d_type) || (subdirs && entry->d_type == DT_DIR))
                feed.Add(block, entry);
        }
    };
    // The blocks read before the first work is done wait for it.
    OrderedCallsParts::TBatchQueue beside(workers);
    std::shared_ptr<TBeforeLooking> before;
    if (first) {
        before = std::make_shared<TBeforeLooking>(first);
        beside.Push(before);
    }
    auto ready = [&] { return !before || before->State == OrderedCallsParts::TBatch::Finished; };
    std::vector<std::shared_ptr<const TDirBlocks::TBlock>> held;
    while (auto block = blocks.Next()) {
        if (!ready()) {
            held.push_back(std::move(block));
            continue;
        }
        for (const auto& waited : held)
            feedBlock(waited);
        held.clear();
        feedBlock(block);
    }
    if (before) {
        beside.PopOldest(true);
        if (before->Failure)
            std::rethrow_exception(before->Failure);
    }
    for (const auto& waited : held)
        feedBlock(waited);
    feed.Finish();
    return TResult::Of(blocks.Failure() != 0 ? blocks.Failure() : failure);
}
