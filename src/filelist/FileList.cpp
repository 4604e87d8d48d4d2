#include "filelist/FileList.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "filelist/CompareNames.h"
#include "filelist/EntryInfo.h"
#include "platform/Cp932.h"
#include "platform/DirectoryProbe.h"
#include "platform/HeapPolicy.h"
#include "platform/WorkerPool.h"

namespace {

// Offsets into the byte block are 32 bits wide.
constexpr std::size_t MaxBytes = UINT32_MAX;

bool Before(std::string_view a, std::string_view b, bool descending) {
    int c = CompareNames(a, b);
    return descending ? c > 0 : c < 0;
}

// What the sort moves around: a folded eight-byte part of the name, in two halves so that a key
// takes 12 bytes, and the row, whose name the sort looks up when the parts are not enough. The
// keys and the merges' room are the listing's peak of memory.
struct TSortKey {
    uint32_t PrefixHigh;
    uint32_t PrefixLow;
    uint32_t Row;

    void SetPrefix(uint64_t prefix) {
        PrefixHigh = static_cast<uint32_t>(prefix >> 32);
        PrefixLow = static_cast<uint32_t>(prefix);
    }
    bool SamePrefix(const TSortKey& other) const {
        return PrefixHigh == other.PrefixHigh && PrefixLow == other.PrefixLow;
    }
    bool PrefixBefore(const TSortKey& other, bool descending) const {
        if (PrefixHigh != other.PrefixHigh)
            return descending ? PrefixHigh > other.PrefixHigh : PrefixHigh < other.PrefixHigh;
        return descending ? PrefixLow > other.PrefixLow : PrefixLow < other.PrefixLow;
    }
};

static_assert(sizeof(TSortKey) == 12);

using TSortKeys = std::vector<TSortKey>;

// The keys come in row order, so the row breaks ties as a stable sort would, and the sort needs
// no memory of its own (which, on a worker, would stay with that thread's heap).
void SortByPrefix(TSortKey* first, TSortKey* last, bool descending) {
    if (descending)
        std::sort(first, last, [](const TSortKey& a, const TSortKey& b) {
            return !a.SamePrefix(b) ? a.PrefixBefore(b, true) : a.Row < b.Row;
        });
    else
        std::sort(first, last, [](const TSortKey& a, const TSortKey& b) {
            return !a.SamePrefix(b) ? a.PrefixBefore(b, false) : a.Row < b.Row;
        });
}

// Sorts count keys, in row order, stably as CompareNames orders their names (nameOf gives a row's
// name). The keys are sorted by their first eight folded bytes; each run of equal prefixes is then
// sorted by the next eight, and so on, so that a name is read once per eight bytes it shares with
// others rather than once per comparison. A run whose names all end within the bytes compared
// (names equal but for letter case, or for zero bytes at the end) is left to CompareNames.
template <class TNameOf>
void SortNames(TSortKey* keys, std::size_t count, const TNameOf& nameOf, bool descending) {
    struct TRun {
        std::size_t First, Last, Offset;
    };
    std::vector<TRun> runs;
    auto findRuns = [&](std::size_t first, std::size_t last, std::size_t offset) {
        for (std::size_t i = first; i < last;) {
            std::size_t j = i + 1;
            while (j < last && keys[j].SamePrefix(keys[i]))
                ++j;
            if (j - i > 1)
                runs.push_back({i, j, offset});
            i = j;
        }
    };
    for (std::size_t i = 0; i < count; ++i)
        keys[i].SetPrefix(FoldedNamePrefix(nameOf(keys[i].Row)));
    SortByPrefix(keys, keys + count, descending);
    findRuns(0, count, 0);
    while (!runs.empty()) {
        const TRun run = runs.back();
        runs.pop_back();
        const std::size_t offset = run.Offset + 8;
        TSortKey* const first = keys + run.First;
        TSortKey* const last = keys + run.Last;
        bool more = false;
        for (TSortKey* k = first; k != last; ++k) {
            const std::string_view name = nameOf(k->Row);
            more = more || name.size() > offset;
            k->SetPrefix(FoldedNamePrefix(name.size() > offset ? name.substr(offset) : ""));
        }
        if (more) {
            SortByPrefix(first, last, descending);
            findRuns(run.First, run.Last, offset);
            continue;
        }
        std::sort(first, last, [&nameOf, descending](const TSortKey& a, const TSortKey& b) {
            const int c = CompareNames(nameOf(a.Row), nameOf(b.Row));
            return c != 0 ? (descending ? c > 0 : c < 0) : a.Row < b.Row;
        });
    }
}

// From this many rows on, a listing gives back the free room its batches left.
constexpr std::size_t LargeListing = 16384;

// A part of a sort handed out holds at least this many rows: fewer sort as quickly as handed out.
constexpr std::size_t MinSortPart = 8192;

// How many of the first k keys of the merge of a (na keys) and b (nb keys) come from a; a key of a
// goes first at a tie.
template <class TBefore>
std::size_t TakenFromEarlier(std::size_t k, const TSortKey* a, std::size_t na, const TSortKey* b,
                             std::size_t nb, const TBefore& before) {
    std::size_t lo = k > nb ? k - nb : 0, hi = std::min(k, na);
    while (lo < hi) {
        const std::size_t i = lo + (hi - lo) / 2, j = k - i;
        if (j > 0 && i < na && !before(b[j - 1], a[i]))
            lo = i + 1;
        else
            hi = i;
    }
    return lo;
}

// Writes the keys k0 to k1 of the merge of [first, middle) and [middle, last) to out + k0; each
// such stretch stands alone, so the stretches of one merge may run at once.
template <class TBefore>
void MergeStretch(const TSortKey* first, const TSortKey* middle, const TSortKey* last,
                  std::size_t k0, std::size_t k1, TSortKey* out, const TBefore& before) {
    const auto na = static_cast<std::size_t>(middle - first);
    const auto nb = static_cast<std::size_t>(last - middle);
    const std::size_t i0 = TakenFromEarlier(k0, first, na, middle, nb, before);
    const std::size_t i1 = TakenFromEarlier(k1, first, na, middle, nb, before);
    const TSortKey *a = first + i0, *aEnd = first + i1;
    const TSortKey *b = middle + (k0 - i0), *bEnd = middle + (k1 - i1);
    out += k0;
    while (a != aEnd && b != bEnd)
        *out++ = before(*b, *a) ? *b++ : *a++;
    out = std::copy(a, aEnd, out);
    std::copy(b, bEnd, out);
}

// The same, in parts sorted at once on the list's workers and merged pairwise, each merge in
// stretches at once too. A merge takes from the earlier part at equal names, so the order stays
// stable.
template <class TNameOf>
void SortNamesInParts(TSortKeys& keys, const TNameOf& nameOf, bool descending, TWorkerPool& pool) {
    const std::size_t n = keys.size();
    std::size_t parts = 1;
    while (parts < 16 && parts < static_cast<std::size_t>(pool.Threads()) &&
           n / (parts * 2) >= MinSortPart)
        parts *= 2;
    if (parts == 1) {
        SortNames(keys.data(), n, nameOf, descending);
        return;
    }
    std::vector<std::size_t> bounds(parts + 1);
    for (std::size_t p = 0; p <= parts; ++p)
        bounds[p] = n * p / parts;
    pool.RunAll(parts, [&](std::size_t p) {
        SortNames(keys.data() + bounds[p], bounds[p + 1] - bounds[p], nameOf, descending);
        // The merges compare the first eight bytes again, and the whole names only at a tie.
        for (std::size_t i = bounds[p]; i < bounds[p + 1]; ++i)
            keys[i].SetPrefix(FoldedNamePrefix(nameOf(keys[i].Row)));
    });
    auto before = [&nameOf, descending](const TSortKey& a, const TSortKey& b) {
        if (!a.SamePrefix(b))
            return a.PrefixBefore(b, descending);
        return Before(nameOf(a.Row), nameOf(b.Row), descending);
    };
    // The rounds of merges go from the keys to room taken here once and back; each merge is cut
    // into stretches of its output, merged at once, so that every round keeps the workers busy,
    // the last one too.
    TSortKeys room(n);
    TSortKeys* from = &keys;
    TSortKeys* to = &room;
    const std::size_t threads = static_cast<std::size_t>(pool.Threads());
    for (std::size_t width = 1; width < parts; width *= 2) {
        const std::size_t pairs = parts / (width * 2);
        const std::size_t stretches = std::max<std::size_t>(1, threads / pairs);
        pool.RunAll(pairs * stretches, [&](std::size_t task) {
            const std::size_t part = task / stretches * width * 2, s = task % stretches;
            const TSortKey* const first = from->data() + bounds[part];
            const std::size_t size = bounds[part + width * 2] - bounds[part];
            MergeStretch(first, from->data() + bounds[part + width], first + size,
                         size * s / stretches, size * (s + 1) / stretches,
                         to->data() + bounds[part], before);
        });
        std::swap(from, to);
    }
    if (from != &keys)
        keys.swap(room);
}

// Outside an update the observer hears at once, inside one at its end.
template <typename F>
void Notify(TFileListObserver* observer, int depth, bool& pending, F handler) {
    if (depth > 0)
        pending = true;
    else if (observer)
        (observer->*handler)();
}

template <typename F> void InUpdate(TFileList& list, const F& body) {
    list.BeginUpdate();
    try {
        body();
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}

} // namespace

TFileList::TFileList(TWorkerPool& workers) : Pool(&workers), Rows(1) {}

void TFileList::BeginUpdate() {
    ++UpdateDepth;
}

void TFileList::EndUpdate() {
    if (UpdateDepth == 0 || --UpdateDepth > 0)
        return;
    const bool reset = std::exchange(ResetAnnounced, false);
    const int first = std::exchange(ChangedFirst, -1), last = std::exchange(ChangedLast, -1);
    const bool selection = std::exchange(SelectionPending, false);
    const bool top = std::exchange(TopPending, false);
    if (!Observer)
        return;
    if (reset)
        Observer->Reset();
    else if (first >= 0)
        Observer->RowsChanged(first, last);
    if (selection)
        Observer->SelectionChanged();
    if (top)
        Observer->TopRowChanged();
}

TFileRow TFileList::Row(int row) const {
    if (row < 0 || row >= RowCount())
        return {};
    const TStoredRow& r = Rows[static_cast<std::size_t>(row)];
    return {std::string(NameOf(row)),
            Cell(fcInfo, row),
            std::string(MemoOf(row)),
            std::string(NativeOf(row)),
            r.Size,
            r.Time};
}

TFoundFile TFileList::Found(int row) const {
    TFoundFile found;
    if (row < 0 || row >= RowCount())
        return found;
    const TStoredRow& r = Rows[static_cast<std::size_t>(row)];
    found.Name = std::string(NameOf(static_cast<std::size_t>(row)));
    found.Native = std::string(NativeOf(static_cast<std::size_t>(row)));
    found.Size = r.Size;
    found.Time = r.Time;
    return found;
}

std::string TFileList::Cell(int col, int row) const {
    if (row < 0 || row >= RowCount())
        return {};
    const TStoredRow& r = Rows[static_cast<std::size_t>(row)];
    switch (col) {
    case fcName:
        return std::string(NameOf(row));
    case fcInfo:
        // The empty row has no file to tell of.
        return r.NameLength == 0 ? std::string() : FormatEntryInfo(r.Size, r.Time, TimeFirst);
    case fcMemo:
        return std::string(MemoOf(row));
    default:
        return {};
    }
}

TFileList::TReadLease::TReadLease(TFileList& list) : List(&list) {
    ++List->Readers;
}

TFileList::TReadLease::~TReadLease() {
    --List->Readers;
}

void TFileList::RefuseWhileLeased() const {
    if (Readers > 0)
        throw std::logic_error("the file list was changed while work under way reads it");
}

void TFileList::SetCell(int col, int row, std::string value) {
    RefuseWhileLeased();
    if (row < 0 || row >= RowCount())
        return;
    TStoredRow& r = Rows[static_cast<std::size_t>(row)];
    switch (col) {
    case fcName: {
        // The old native name belongs to another file now.
        const std::string native = Cp932ToUtf8(value);
        StoreName(r, value, native, false);
        TrimStorage();
        break;
    }
    case fcMemo:
        SetMemo(r, std::move(value));
        break;
    default:
        return;
    }
    CellsChanged(row, row);
}

void TFileList::SetShownMemo(int row, std::string memo, const std::string& written) {
    RefuseWhileLeased();
    if (row < 0 || row >= RowCount())
        return;
    SetMemo(Rows[static_cast<std::size_t>(row)], std::move(memo), written);
    CellsChanged(row, row);
}

std::string TFileList::ShownMemo(int row) const {
    if (row < 0 || row >= RowCount())
        return {};
    const uint32_t memo = Rows[static_cast<std::size_t>(row)].Memo;
    if (memo == 0)
        return {};
    const std::string& text = Memos[memo - 1];
    const size_t end = text.find('\0');
    return end == std::string::npos ? Cp932ToUtf8(text) : text.substr(end + 1);
}

void TFileList::Select(int row) {
    row = std::clamp(row, 0, RowCount() - 1);
    SelectedRow = row;
    int top = Top;
    if (row < top)
        top = row;
    else if (row >= top + Visible)
        top = row - Visible + 1;
    Notify(Observer, UpdateDepth, SelectionPending, &TFileListObserver::SelectionChanged);
    SetTopRow(top);
}

void TFileList::SetTopRow(int row) {
    row = std::clamp(row, 0, std::max(0, RowCount() - Visible));
    if (row == Top)
        return;
    Top = row;
    Notify(Observer, UpdateDepth, TopPending, &TFileListObserver::TopRowChanged);
}

void TFileList::SetVisibleRows(int rows) {
    Visible = std::max(1, rows);
}

void TFileList::ClearList() {
    RefuseWhileLeased();
    // Fresh containers give back the memory of a large listing.
    AboutToChangeRows();
    std::vector<TStoredRow> rows(1);
    rows.swap(Rows);
    std::vector<char> bytes;
    bytes.swap(Bytes);
    std::vector<std::string> memos;
    memos.swap(Memos);
    FreeAside(std::move(rows), std::move(bytes), std::move(memos));
    Garbage = 0;
    std::vector<uint32_t>().swap(FreeMemos);
    Shared = false;
    ++ListingNumber;
    RowsReplaced();
    KeepSelectionInRows();
}

int TFileList::AppendEntry(const TFoundFile& found, bool timeFirst) {
    RefuseWhileLeased();
    SetLayout(timeFirst);
    const TStoredRow row = MakeRow(found);
    if (IsEmpty()) {
        Rows[0] = row;
        CellsChanged(0, 0);
    } else {
        InsertRowAt(RowCount(), row);
    }
    return RowCount() - 1;
}

int TFileList::MergeEntry(const TFoundFile& found, bool timeFirst, bool descending) {
    RefuseWhileLeased();
    SetLayout(timeFirst);
    const int count = IsEmpty() ? 0 : RowCount();
    int at = 0;
    int row = MatchRow(count, found, descending, at);
    if (row >= 0) {
        if (StoreStamp(static_cast<std::size_t>(row), found))
            CellsChanged(row, row);
        return row;
    }
    const TStoredRow fresh = MakeRow(found);
    if (count == 0) {
        Rows[0] = fresh;
        CellsChanged(0, 0);
    } else {
        InsertRowAt(at, fresh);
    }
    return at;
}

int TFileList::DeleteRow(int row) {
    RefuseWhileLeased();
    if (row < 0 || row >= RowCount())
        return row;
    ForgetRow(Rows[static_cast<std::size_t>(row)]);
    if (RowCount() == 1) {
        Rows[0] = TStoredRow{};
        CellsChanged(0, 0);
    } else if (UpdateDepth > 0) {
        AboutToChangeRows();
        Rows.erase(Rows.begin() + row);
    } else {
        // A view moves its current row off the removed one onto the next and tells the list so;
        // the index stays, as the file that followed now holds it.
        const int selected = SelectedRow;
        if (Observer)
            Observer->RowsAboutToBeRemoved(row, row);
        Rows.erase(Rows.begin() + row);
        SelectedRow = selected;
        if (Observer)
            Observer->RowsRemoved();
    }
    TrimStorage();
    KeepSelectionInRows();
    return row;
}

int TFileList::FindRow(const std::string& name, bool descending) const {
    if (IsEmpty())
        return -1;
    return FindIn(RowCount(), name, descending);
}

int TFileList::RowOfFile(const std::string& name, const std::string& native,
                         bool descending) const {
    if (IsEmpty())
        return -1;
    TFoundFile file;
    file.Name = name;
    file.Native = native;
    int insertAt = 0;
    return MatchRow(RowCount(), file, descending, insertAt);
}

// True when the row holds this very file, not just a name CompareNames holds equal. A hand-made
// record without a native name is taken as UTF-8 of its name.
bool TFileList::IsSameFile(std::size_t row, const TFoundFile& found) const {
    if (NameOf(row) != found.Name)
        return false;
    return found.Native.empty() ? NativeOf(row) == Cp932ToUtf8(found.Name)
                                : NativeOf(row) == found.Native;
}

// Binary search over the first count names.
int TFileList::FindIn(int count, std::string_view name, bool descending) const {
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareNames(NameOf(static_cast<std::size_t>(mid)), name);
        if (c == 0)
            return mid;
        if (descending ? c < 0 : c > 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return ~lo;
}

// The row among the first count that holds the found file, or -1 with insertAt set: after the run
// of equal names, so that names differing only in case or trail bytes keep rows of their own.
int TFileList::MatchRow(int count, const TFoundFile& found, bool descending, int& insertAt) const {
    int hit = FindIn(count, found.Name, descending);
    if (hit < 0) {
        insertAt = ~hit;
        return -1;
    }
    int lo = hit, hi = hit + 1;
    while (lo > 0 && CompareNames(NameOf(static_cast<std::size_t>(lo - 1)), found.Name) == 0)
        --lo;
    while (hi < count && CompareNames(NameOf(static_cast<std::size_t>(hi)), found.Name) == 0)
        ++hi;
    for (int i = lo; i < hi; ++i)
        if (IsSameFile(static_cast<std::size_t>(i), found))
            return i;
    insertAt = hi;
    return -1;
}

// The first listed rows by native name. A found file is looked up in constant time instead of by
// a binary search that reaches all over the rows; the search is left for what the table can't
// settle. Rows with the same native name are rare (hand-made rows): the first of them is the one
// the search in its run of equal names would find. The views stay valid while no name is stored.
TNativeIndex TFileList::IndexByNative(int count) const {
    return TNativeIndex(count, [this](int row) { return NativeOf(static_cast<std::size_t>(row)); });
}

// The row that holds the found file, or -1.
int TFileList::MatchIndexed(const TNativeIndex& index, int count, const TFoundFile& found,
                            bool descending) const {
    if (!found.Native.empty()) {
        const int hit = index.Find(
            found.Native, [this](int row) { return NativeOf(static_cast<std::size_t>(row)); });
        if (hit < 0)
            return -1;
        if (NameOf(static_cast<std::size_t>(hit)) == found.Name)
            return hit;
    }
    int at = 0;
    return MatchRow(count, found, descending, at);
}

// The info text is the change key: a new one means the memo must be read again. The numbers
// compare as their texts would.
bool TFileList::StoreStamp(std::size_t row, const TFoundFile& found) {
    TStoredRow& r = Rows[row];
    if (SameEntryInfo(r.Size, r.Time, found.Size, found.Time))
        return false;
    r.Size = found.Size;
    r.Time = found.Time;
    SetMemo(r, {});
    return true;
}

// The rows' present indices in stable name order.
std::vector<int> TFileList::SortedOrder(bool descending) const {
    TSortKeys keys;
    keys.reserve(Rows.size());
    for (std::size_t i = 0; i < Rows.size(); ++i)
        keys.push_back({0, 0, static_cast<uint32_t>(i)});
    SortNamesInParts(
        keys, [this](uint32_t row) { return NameOf(row); }, descending, *Pool);
    std::vector<int> order;
    order.reserve(keys.size());
    for (const TSortKey& key : keys)
        order.push_back(static_cast<int>(key.Row));
    return order;
}

void TFileList::SortRows(bool descending) {
    RefuseWhileLeased();
    const int n = RowCount();
    if (n < 2)
        return;
    std::vector<int> order = SortedOrder(descending);
    bool moves = false;
    for (int j = 0; j < n && !moves; ++j)
        moves = order[j] != j;
    if (!moves)
        return;
    AboutToChangeRows();
    // order[j] is the row that belongs at j; follow each cycle once, so each row moves once.
    for (int j = 0; j < n; ++j) {
        if (order[j] == j)
            continue;
        const TStoredRow spare = Rows[j];
        int m = j;
        for (;;) {
            int s = order[m];
            order[m] = m;
            if (s == j) {
                Rows[m] = spare;
                break;
            }
            Rows[m] = Rows[s];
            m = s;
        }
    }
    RowsReplaced();
}

void TFileList::ReverseRows() {
    RefuseWhileLeased();
    if (IsEmpty())
        return;
    if (RowCount() > 1) {
        AboutToChangeRows();
        std::reverse(Rows.begin(), Rows.end());
        RowsReplaced();
    }
    Select(RowCount() - 1 - SelectedRow);
}

TResult TFileList::ScanDirectory(const TNativePath& nativeDir, const std::string& mask,
                                 bool timeFirst, bool descending,
                                 const std::function<void()>& onFound,
                                 std::vector<TSubDir>* subdirs, const TReadAlong* memos,
                                 const std::function<void()>& first) {
    RefuseWhileLeased();
    TResult listed;
    InUpdate(*this, [&] {
        ClearList();
        SetLayout(timeFirst);
        Select(0);
        SetTopRow(0);
        // Appended unsorted and sorted once: inserting each in order would be quadratic.
        listed = FindFileBatches(
            *Pool, nativeDir, mask,
            [&](TFoundBatch&& batch) {
                if (batch.Files.empty() && batch.SubDirs.empty())
                    return;
                Shared = Shared || batch.Shared;
                if (subdirs)
                    for (TSubDir& dir : batch.SubDirs)
                        subdirs->push_back(std::move(dir));
                AboutToChangeRows();
                if (batch.FolderSize > 0)
                    ReserveForFolder(batch.FolderSize);
                const std::size_t from = IsEmpty() ? 0 : Rows.size();
                AppendFound(batch, memos != nullptr);
                if (onFound)
                    for (std::size_t i = from; i < Rows.size(); ++i)
                        onFound();
            },
            subdirs != nullptr, memos, first);
        // What the batches of a large folder left free is given back before the sort takes
        // its own room.
        if (Rows.size() >= LargeListing)
            GiveBackFreeRoom();
        // Rows and names keep the room they grew into: the part never written holds no memory,
        // where a copy to the exact size would hold both copies at once, the peak of the listing.
        SortRows(descending);
    });
    return listed;
}

void TFileList::RefreshList(const TNativePath& nativeDir, const std::string& mask, bool timeFirst,
                            bool descending, const std::function<void()>& onStep) {
    RefuseWhileLeased();
    ApplyRefresh(PlanRefresh(nativeDir, mask, descending, onStep), timeFirst, descending);
}

TRefreshPlan TFileList::PlanRefresh(const TNativePath& nativeDir, const std::string& mask,
                                    bool descending, const std::function<void()>& onStep,
                                    bool subdirs) const {
    // The search runs before the sweep: a file it sees exists, so only the rows it does not see
    // need a test of their own, and a large folder is not looked up twice.
    TRefreshPlan plan;
    const int listed = IsEmpty() ? 0 : RowCount();
    std::vector<bool> seen(static_cast<std::size_t>(listed), false);
    {
        const TNativeIndex index = IndexByNative(listed);
        const bool read = SearchFiles(
            *Pool, nativeDir, mask,
            [&](TFoundFile&& found) {
                int row = MatchIndexed(index, listed, found, descending);
                if (row >= 0) {
                    seen[static_cast<std::size_t>(row)] = true;
                    const TStoredRow& r = Rows[static_cast<std::size_t>(row)];
                    if (!SameEntryInfo(r.Size, r.Time, found.Size, found.Time))
                        plan.Stamps.push_back({row, std::move(found)});
                } else {
                    plan.Fresh.push_back(std::move(found));
                }
                if (onStep)
                    onStep();
            },
            &plan.Shared, subdirs ? &plan.SubDirs : nullptr);
        plan.SubDirsRead = read && subdirs;
    }
    if (listed > 0) {
        const TDirectoryProbe probe(nativeDir);
        for (int i = 0; i < listed; ++i)
            if (!seen[static_cast<std::size_t>(i)] &&
                !probe.FileExists(std::string(NativeOf(static_cast<std::size_t>(i)))))
                plan.Gone.push_back(i);
    }
    if (onStep)
        onStep();
    return plan;
}

bool TFileList::PlanChanges(const TNativePath& nativeDir, const std::vector<std::string>& changed,
                            const std::string& mask, bool descending, TRefreshPlan& plan) const {
    plan = TRefreshPlan();
    plan.Shared = Shared;
    const TDirectoryProbe probe(nativeDir);
    if (probe.Descriptor() < 0)
        return false;
    const int listed = IsEmpty() ? 0 : RowCount();
    for (const std::string& native : changed) {
        TFoundFile found;
        bool shared = false;
        const TEntryKind kind = LookAtEntry(probe, native, mask, found, shared);
        if (shared)
            return false;
        int at = 0;
        const int row = MatchRow(listed, found, descending, at);
        if (kind == TEntryKind::Absent && row >= 0) {
            plan.Gone.push_back(row);
        } else if (kind == TEntryKind::Listed && row >= 0) {
            const TStoredRow& r = Rows[static_cast<std::size_t>(row)];
            if (!SameEntryInfo(r.Size, r.Time, found.Size, found.Time))
                plan.Stamps.push_back({row, std::move(found)});
        } else if (kind == TEntryKind::Listed) {
            plan.Fresh.push_back(std::move(found));
        }
    }
    std::sort(plan.Gone.begin(), plan.Gone.end());
    std::sort(plan.Fresh.begin(), plan.Fresh.end(),
              [descending](const TFoundFile& a, const TFoundFile& b) {
                  return Before(a.Name, b.Name, descending);
              });
    for (std::size_t i = 1; i < plan.Fresh.size(); ++i)
        if (CompareNames(plan.Fresh[i - 1].Name, plan.Fresh[i].Name) == 0)
            return false;
    return true;
}

TRefreshPlan TFileList::PlanResync(const TNativePath& nativeDir,
                                   const TFolderWatch::TChanges& changes, const std::string& mask,
                                   bool descending, bool subdirs) const {
    TRefreshPlan plan;
    if (changes.Complete && !Shared &&
        PlanChanges(nativeDir, changes.Names, mask, descending, plan))
        return plan;
    return PlanRefresh(nativeDir, mask, descending, {}, subdirs);
}

void TFileList::ApplyRefresh(TRefreshPlan plan, bool timeFirst, bool descending) {
    TakeMerged(MergeRefresh(std::move(plan), timeFirst, descending));
}

TFileList::TMergedRows TFileList::MergeRefresh(TRefreshPlan plan, bool timeFirst,
                                               bool descending) const {
    TMergedRows merged;
    merged.Shared = plan.Shared;
    merged.TimeFirst = timeFirst;
    merged.Listing = ListingNumber;
    merged.BytesAt = Bytes.size();
    merged.RowsAt = Rows.size();
    if (plan.Gone.empty() && plan.Fresh.empty())
        merged.Stamps = std::move(plan.Stamps);
    else
        MergeRows(plan, descending, merged);
    return merged;
}

// One step whatever the size of the list: the rows are swapped in and the view hears one reset;
// the selection and the top row keep their places, within the rows.
void TFileList::TakeMerged(TMergedRows merged) {
    RefuseWhileLeased();
    if (merged.Listing != ListingNumber || merged.BytesAt != Bytes.size() ||
        merged.RowsAt != Rows.size())
        throw std::logic_error("the file list changed while its refresh was merged");
    Shared = merged.Shared;
    InUpdate(*this, [&] {
        SetLayout(merged.TimeFirst);
        for (const TRefreshPlan::TNewStamp& stamp : merged.Stamps)
            if (stamp.Row < RowCount() &&
                StoreStamp(static_cast<std::size_t>(stamp.Row), stamp.Found))
                CellsChanged(stamp.Row, stamp.Row);
        if (!merged.Replaced)
            return;
        AboutToChangeRows();
        for (const uint32_t slot : merged.FreedMemos) {
            std::string().swap(Memos[slot]);
            FreeMemos.push_back(slot);
        }
        if (merged.Compacted) {
            Bytes.swap(merged.Bytes);
            Garbage = 0;
        } else {
            Bytes.insert(Bytes.end(), merged.Bytes.begin(), merged.Bytes.end());
            Garbage += merged.FreedBytes;
        }
        // Where the rows of the files gone leave them, before the new files come in.
        KeepSelectionWithin(static_cast<int>(merged.KeptRows));
        Rows.swap(merged.Rows);
        RowsReplaced();
        KeepSelectionInRows();
    });
    FreeAside(std::move(merged.Rows), std::move(merged.Bytes), {});
}

// The kept rows in their order with their new stamps, and the new files, sorted among themselves,
// merged in: the rows that inserting each at its sorted place (after the names it ties with)
// would give, in one pass. Their names go after the list's bytes, or, when those would be more
// than half unused or need more room, into a block of their own with every kept name.
void TFileList::MergeRows(TRefreshPlan& plan, bool descending, TMergedRows& merged) const {
    std::vector<TFoundFile>& fresh = plan.Fresh;
    std::stable_sort(fresh.begin(), fresh.end(),
                     [descending](const TFoundFile& a, const TFoundFile& b) {
                         return Before(a.Name, b.Name, descending);
                     });
    // A row's stamps in the order found: a later one compares with the earlier.
    std::stable_sort(plan.Stamps.begin(), plan.Stamps.end(),
                     [](const TRefreshPlan::TNewStamp& a, const TRefreshPlan::TNewStamp& b) {
                         return a.Row < b.Row;
                     });
    const std::size_t listed = IsEmpty() ? 0 : Rows.size();
    std::vector<TStoredRow>& out = merged.Rows;
    out.reserve(listed + fresh.size());
    std::vector<bool> isFresh;
    isFresh.reserve(listed + fresh.size());
    auto take = [&](const TFoundFile& found) {
        const std::string native = found.Native.empty() ? Cp932ToUtf8(found.Name) : found.Native;
        const bool shared = native == found.Name;
        TStoredRow row;
        row.Size = found.Size;
        row.Time = found.Time;
        row.NameAt = static_cast<uint32_t>(merged.Bytes.size());
        row.NameLength = static_cast<uint32_t>(found.Name.size());
        row.NativeAt = shared ? row.NameAt : row.NameAt + row.NameLength;
        row.NativeLength = static_cast<uint32_t>(native.size());
        merged.Bytes.insert(merged.Bytes.end(), found.Name.begin(), found.Name.end());
        if (!shared)
            merged.Bytes.insert(merged.Bytes.end(), native.begin(), native.end());
        out.push_back(row);
        isFresh.push_back(true);
    };
    std::size_t gone = 0, stamp = 0, next = 0;
    for (std::size_t i = 0; i < listed; ++i) {
        TStoredRow row = Rows[i];
        for (; stamp < plan.Stamps.size() && static_cast<std::size_t>(plan.Stamps[stamp].Row) <= i;
             ++stamp) {
            const TFoundFile& found = plan.Stamps[stamp].Found;
            if (static_cast<std::size_t>(plan.Stamps[stamp].Row) < i ||
                SameEntryInfo(row.Size, row.Time, found.Size, found.Time))
                continue;
            row.Size = found.Size;
            row.Time = found.Time;
            if (row.Memo != 0)
                merged.FreedMemos.push_back(std::exchange(row.Memo, 0) - 1);
        }
        bool isGone = false;
        for (; gone < plan.Gone.size() && static_cast<std::size_t>(plan.Gone[gone]) <= i; ++gone)
            isGone = isGone || static_cast<std::size_t>(plan.Gone[gone]) == i;
        if (isGone) {
            const bool shared = row.NativeAt == row.NameAt && row.NativeLength == row.NameLength;
            merged.FreedBytes += row.NameLength + (shared ? 0 : row.NativeLength);
            if (row.Memo != 0)
                merged.FreedMemos.push_back(row.Memo - 1);
            continue;
        }
        const std::string_view name(Bytes.data() + row.NameAt, row.NameLength);
        for (; next < fresh.size() && Before(fresh[next].Name, name, descending); ++next)
            take(fresh[next]);
        out.push_back(row);
        isFresh.push_back(false);
    }
    for (; next < fresh.size(); ++next)
        take(fresh[next]);
    merged.KeptRows = std::max<std::size_t>(out.size() - fresh.size(), 1);
    if (out.empty()) {
        out.emplace_back();
        isFresh.push_back(false);
    }
    merged.Replaced = true;
    const std::size_t total = Bytes.size() + merged.Bytes.size();
    if (Garbage + merged.FreedBytes > total / 2 || total > Bytes.capacity() || total > MaxBytes) {
        CompactMerged(merged, isFresh);
        return;
    }
    for (std::size_t k = 0; k < out.size(); ++k)
        if (isFresh[k]) {
            out[k].NameAt += static_cast<uint32_t>(Bytes.size());
            out[k].NativeAt += static_cast<uint32_t>(Bytes.size());
        }
}

// Every name of the merged rows in one block of their own, in row order, with room to grow.
void TFileList::CompactMerged(TMergedRows& merged, const std::vector<bool>& isFresh) const {
    std::size_t need = 0;
    for (const TStoredRow& r : merged.Rows) {
        const bool shared = r.NativeAt == r.NameAt && r.NativeLength == r.NameLength;
        need += r.NameLength + (shared ? 0 : r.NativeLength);
    }
    if (need > MaxBytes)
        throw std::length_error("the names of the file list exceed 4 GiB");
    std::vector<char> kept;
    kept.reserve(std::min<std::size_t>(need + need / 8, MaxBytes));
    for (std::size_t k = 0; k < merged.Rows.size(); ++k) {
        TStoredRow& r = merged.Rows[k];
        const char* from = isFresh[k] ? merged.Bytes.data() : Bytes.data();
        const bool shared = r.NativeAt == r.NameAt && r.NativeLength == r.NameLength;
        const auto at = static_cast<uint32_t>(kept.size());
        kept.insert(kept.end(), from + r.NameAt, from + r.NameAt + r.NameLength);
        if (!shared)
            kept.insert(kept.end(), from + r.NativeAt, from + r.NativeAt + r.NativeLength);
        r.NameAt = at;
        r.NativeAt = shared ? at : at + r.NameLength;
    }
    merged.Bytes.swap(kept);
    merged.Compacted = true;
}

void TFileList::TakeRows(TFileList& built) {
    RefuseWhileLeased();
    AboutToChangeRows();
    Rows.swap(built.Rows);
    Bytes.swap(built.Bytes);
    std::swap(Garbage, built.Garbage);
    Memos.swap(built.Memos);
    FreeMemos.swap(built.FreeMemos);
    TimeFirst = built.TimeFirst;
    Shared = built.Shared;
    ++ListingNumber;
    built.ClearList();
    RowsReplaced();
    KeepSelectionInRows();
}

void TFileList::AppendEntries(const std::vector<TFoundFile>& found, bool timeFirst) {
    RefuseWhileLeased();
    if (found.empty())
        return;
    SetLayout(timeFirst);
    std::size_t from = 0;
    if (IsEmpty()) {
        Rows[0] = MakeRow(found[0]);
        CellsChanged(0, 0);
        from = 1;
    }
    if (from == found.size())
        return;
    ReserveRows(found.size() - from);
    const int first = RowCount();
    if (UpdateDepth > 0)
        AboutToChangeRows();
    else if (Observer)
        Observer->RowsAboutToBeInserted(first, first + static_cast<int>(found.size() - from) - 1);
    for (std::size_t i = from; i < found.size(); ++i)
        Rows.push_back(MakeRow(found[i]));
    if (UpdateDepth == 0 && Observer)
        Observer->RowsInserted();
}

void TFileList::ReserveLike(const TFileList& other) {
    RefuseWhileLeased();
    Rows.reserve(other.Rows.size());
    Bytes.reserve(other.Bytes.size());
}

void TFileList::GiveRows(TFileList& to) {
    RefuseWhileLeased();
    BeginUpdate();
    AboutToChangeRows();
    to.TakeRows(*this);
    EndUpdate();
}

void TFileList::ReorderInfo(bool timeFirst) {
    RefuseWhileLeased();
    SetLayout(timeFirst);
}

// The layout is read whenever an info text is made, so a new one changes no row; the view hears
// that every info cell changed.
void TFileList::SetLayout(bool timeFirst) {
    if (timeFirst == TimeFirst)
        return;
    TimeFirst = timeFirst;
    if (!IsEmpty())
        CellsChanged(0, RowCount() - 1);
}

void TFileList::ClearMemos(const std::function<bool(const std::string& name)>& which) {
    RefuseWhileLeased();
    int first = -1, last = -1;
    for (int i = 0; i < RowCount(); ++i) {
        TStoredRow& row = Rows[static_cast<std::size_t>(i)];
        if (row.Memo == 0 || (which && !which(std::string(NameOf(i)))))
            continue;
        SetMemo(row, {});
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0)
        CellsChanged(first, last);
}

void TFileList::AboutToChangeRows() {
    if (UpdateDepth > 0) {
        if (!std::exchange(ResetAnnounced, true) && Observer)
            Observer->AboutToReset();
    } else if (Observer) {
        Observer->AboutToReset();
    }
}

void TFileList::RowsReplaced() {
    if (UpdateDepth == 0 && Observer)
        Observer->Reset();
}

void TFileList::InsertRowAt(int at, const TStoredRow& row) {
    ReserveRows(1);
    if (UpdateDepth > 0) {
        AboutToChangeRows();
        Rows.insert(Rows.begin() + at, row);
        return;
    }
    if (Observer)
        Observer->RowsAboutToBeInserted(at, at);
    Rows.insert(Rows.begin() + at, row);
    if (Observer)
        Observer->RowsInserted();
}

void TFileList::CellsChanged(int first, int last) {
    if (UpdateDepth == 0) {
        if (Observer)
            Observer->RowsChanged(first, last);
        return;
    }
    if (ResetAnnounced)
        return;
    ChangedFirst = ChangedFirst < 0 ? first : std::min(ChangedFirst, first);
    ChangedLast = std::max(ChangedLast, last);
}

// When rows go, the selection and the top row stay within them, as a grid keeps them.
void TFileList::KeepSelectionInRows() {
    KeepSelectionWithin(RowCount());
}

void TFileList::KeepSelectionWithin(int rows) {
    if (SelectedRow >= rows) {
        SelectedRow = rows - 1;
        Notify(Observer, UpdateDepth, SelectionPending, &TFileListObserver::SelectionChanged);
    }
    int maxTop = std::max(0, rows - Visible);
    if (Top > maxTop)
        SetTopRow(maxTop);
}
