/*
 * Reads the beginnings of many files in one batch through io_uring, with a ring for each thread
 * that asks. ForThisThread makes the ring on a thread's first call and returns null whenever rings
 * are denied, unavailable or broken, so its result has to be tested each time. ReadHeads then
 * queues an open, a read and a close per file and collects the results. The process-wide Decided
 * flag is settled by the first attempt and spares later threads a hopeless one. Built without
 * liburing, the same calls simply report that there is no ring.
 */
#include "platform/FileRing.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>

#ifdef VELLITOR_HAVE_URING
#include <liburing.h>
#endif

namespace {

enum : int { Undecided, Works, Fails };
std::atomic<int> Decided{Undecided}; // whether the kernel gives this process rings
std::atomic<bool> Denied{false};     // Allow(false)
std::atomic<size_t> FilesThroughRings{0};

// A forked child shares its parent's rings' memory: it reads as before.
void NoRingsInChild() {
    // This is final for the child: the exchange in ForThisThread only replaces Undecided.
    Decided.store(Fails);
}

// Read before main, while no other thread can change the environment.
const bool OffByEnvironment = [] {
    // Only the exact value "0" turns rings off; an unset variable or any other text leaves them
    // on.
    const char* value = std::getenv("VELLITOR_IO_URING");
    return value && std::strcmp(value, "0") == 0;
}();

} // namespace

#ifdef VELLITOR_HAVE_URING

struct TFileRing::TState {
    io_uring Ring{};
    bool Live = false;   // the ring was made
    bool Broken = false; // a call failed half way: what it left in the ring is not to be trusted
    // Live guards this because a state whose ring was never set up has nothing to tear down.
    ~TState() {
        if (Live)
            io_uring_queue_exit(&Ring);
    }
};

namespace {

// Three requests a file: open, read, close.
constexpr unsigned RingEntries = 4 * TFileRing::MaxFiles;

bool Supports(io_uring& ring) {
    io_uring_probe* probe = io_uring_get_probe_ring(&ring);
    if (!probe)
        return false;
    const bool all = io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
                     io_uring_opcode_supported(probe, IORING_OP_READ) &&
                     io_uring_opcode_supported(probe, IORING_OP_CLOSE);
    io_uring_free_probe(probe);
    return all;
}

} // namespace

std::unique_ptr<TFileRing> TFileRing::Make() {
    auto state = std::make_unique<TState>();
    // One thread submits and reaps: the kernel finishes the work when asked for the results,
    // instead of interrupting the thread for it.
    io_uring_params params{};
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
    int made = io_uring_queue_init_params(RingEntries, &state->Ring, &params);
    // A kernel that doesn't know these flags refuses them with EINVAL, so a plain ring is tried,
    // from fresh parameters.
    if (made == -EINVAL) {
        params = io_uring_params{};
        made = io_uring_queue_init_params(RingEntries, &state->Ring, &params);
    }
    if (made < 0)
        return nullptr;
    // Set before the checks below, so that a ring failing them is released with state.
    state->Live = true;
    // The sparse table provides MaxFiles empty slots, which the direct opens fill without using
    // ordinary descriptors.
    if (!Supports(state->Ring) || io_uring_register_files_sparse(&state->Ring, MaxFiles) < 0)
        return nullptr;
    return std::unique_ptr<TFileRing>(new TFileRing(std::move(state)));
}

// Puts up to size bytes of file i at buffer + i * size, and in results[i] the byte count or a
// negative errno. True means the batch ran, even if single files failed; after false the results
// are not to be used.
bool TFileRing::ReadHeads(int dirFd, const char* const* names, size_t count, char* buffer,
                          size_t size, long* results) {
    io_uring& ring = State->Ring;
    // The limit keeps i within the registered slots and the 3 * count requests within the ring's 4
    // * MaxFiles entries.
    if (State->Broken || count > MaxFiles)
        return false;
    std::array<int, MaxFiles> opened{};
    for (size_t i = 0; i < count; ++i) {
        const auto slot = static_cast<unsigned>(i);
        io_uring_sqe* open = io_uring_get_sqe(&ring);
        io_uring_prep_openat_direct(open, dirFd, names[i],
                                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0, slot);
        // A failed open cancels the read, which would otherwise use an empty slot.
        open->flags |= IOSQE_IO_LINK;
        // Carries file and step through the ring: the read of file 5 is 16, and 16 / 3 gives 5, 16
        // % 3 gives 1.
        open->user_data = 3 * i;
        io_uring_sqe* read = io_uring_get_sqe(&ring);
        io_uring_prep_read(read, static_cast<int>(slot), buffer + i * size,
                           static_cast<unsigned>(size), 0);
        // The close runs after a failed or short read too.
        read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
        read->user_data = 3 * i + 1;
        io_uring_sqe* close = io_uring_get_sqe(&ring);
        io_uring_prep_close_direct(close, slot);
        close->user_data = 3 * i + 2;
        results[i] = -ECANCELED;
    }
    const auto wanted = static_cast<unsigned>(3 * count);
    int submitted;
    do {
        submitted = io_uring_submit_and_wait(&ring, wanted);
    } while (submitted == -EINTR);
    // The number counts requests submitted, not finished, so the loop below still waits for each
    // completion.
    if (submitted != static_cast<int>(wanted)) {
        State->Broken = true;
        return false;
    }
    for (unsigned seen = 0; seen < wanted;) {
        io_uring_cqe* cqe = nullptr;
        const int waited = io_uring_wait_cqe(&ring, &cqe);
        if (waited == -EINTR)
            continue;
        if (waited < 0) {
            State->Broken = true;
            return false;
        }
        // Completions of different files may arrive in any order, so the tag and not the position
        // tells whose this is.
        const size_t file = cqe->user_data / 3;
        const auto step = cqe->user_data % 3;
        if (step == 0)
            opened[file] = cqe->res;
        else if (step == 1)
            results[file] = cqe->res;
        // Hands the entry back to the kernel, so its fields have to be read before.
        io_uring_cqe_seen(&ring, cqe);
        ++seen;
    }
    // Replaces the cancelled read's -ECANCELED with the cause, such as -ENOENT for a missing file.
    for (size_t i = 0; i < count; ++i)
        if (opened[i] < 0)
            results[i] = opened[i];
    FilesThroughRings.fetch_add(count, std::memory_order_relaxed);
    return true;
}

#else

struct TFileRing::TState {
    bool Broken = true;
};

std::unique_ptr<TFileRing> TFileRing::Make() {
    return nullptr;
}

bool TFileRing::ReadHeads(int, const char* const*, size_t, char*, size_t, long*) {
    return false;
}

#endif

TFileRing::TFileRing(std::unique_ptr<TState> state) : State(std::move(state)) {}

// Defined here because destroying State needs the complete TState.
TFileRing::~TFileRing() = default;

TFileRing* TFileRing::ForThisThread() {
    if (Denied.load() || Decided.load() == Fails)
        return nullptr;
    static std::once_flag hooked;
    // Registered before the process makes its first ring, so a fork can't slip in between.
    std::call_once(hooked, [] { pthread_atfork(nullptr, nullptr, NoRingsInChild); });
    thread_local std::unique_ptr<TFileRing> ring;
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        ring = OffByEnvironment ? nullptr : Make();
        int undecided = Undecided;
        // Only the first attempt decides; a later thread that gets no ring goes without, while the
        // others keep theirs.
        Decided.compare_exchange_strong(undecided, ring ? Works : Fails);
    }
    return ring && !ring->State->Broken ? ring.get() : nullptr;
}

// While nothing is decided, asking makes the calling thread's ring as a side effect.
bool TFileRing::Usable() {
    if (Denied.load())
        return false;
    const int known = Decided.load();
    return known == Undecided ? ForThisThread() != nullptr : known == Works;
}

// Leaves existing rings and Decided alone, so allowing again brings the same rings back.
void TFileRing::Allow(bool allowed) {
    Denied.store(!allowed);
}

size_t TFileRing::FilesRead() {
    return FilesThroughRings.load();
}
