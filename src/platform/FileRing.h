#pragma once
#include <cstddef>
#include <memory>

// The first bytes of many files of one folder, read through the kernel's submission ring: each
// file is opened, read once and closed in one round trip for the whole group, into descriptors of
// the ring's own, so the process's descriptor table, which every thread shares and locks for each
// open and close, is not touched. One ring a thread; where the kernel has no ring or refuses it
// (an old kernel, a sandbox, the system's switch), there is none and the caller reads as before.
class TFileRing {
public:
    // The most files one call reads.
    static constexpr size_t MaxFiles = 64;

    // This thread's ring; null when rings can't be used here.
    static TFileRing* ForThisThread();
    // Whether rings are used at all: decided once, at the first use, unless set before; off too
    // when the environment has VELLITOR_IO_URING=0.
    static bool Usable();
    // Rings off (false) or back to what the kernel allows (true), for a comparison of both ways.
    static void Allow(bool allowed);
    // Files whose heads came through a ring, in the whole process.
    static size_t FilesRead();

    TFileRing(const TFileRing&) = delete;
    TFileRing& operator=(const TFileRing&) = delete;
    ~TFileRing();

    // For each of count (at most MaxFiles) names in the open folder dirFd: opens the entry itself
    // (no link followed, without waiting: as TReadOnlyFile::OpenIn does), reads up to size bytes
    // from its start into buffer + i * size, and closes it. results[i] gets the bytes read, or
    // -errno of the open or the read. False when the ring failed as a whole (nothing to rely on).
    bool ReadHeads(int dirFd, const char* const* names, size_t count, char* buffer, size_t size,
                   long* results);

private:
    struct TState;
    explicit TFileRing(std::unique_ptr<TState> state);
    static std::unique_ptr<TFileRing> Make();
    std::unique_ptr<TState> State;
};
