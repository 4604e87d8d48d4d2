#include "filelist/FileList.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "filelist/CompareNames.h"
#include "filelist/EntryInfo.h"
#include "filelist/NameBlock.h"
#include "platform/Cp932.h"
#include "platform/DirectoryProbe.h"

namespace {

// A row always carries a native name; a hand-made record without one is taken as UTF-8 of its name.
TFileRow MakeRow(TFoundFile&& found, bool timeFirst) {
    TFileRow row;
    row.Info = FormatEntryInfo(found, timeFirst);
    row.Native = found.Native.empty() ? Cp932ToUtf8(found.Name) : std::move(found.Native);
    row.Name = std::move(found.Name);
    return row;
}

// True when the row holds this very file, not just a name CompareNames holds equal.
bool IsSameFile(const TFileRow& row, const TFoundFile& found) {
    if (row.Name != found.Name)
        return false;
    return found.Native.empty() ? row.Native == Cp932ToUtf8(found.Name)
                                : row.Native == found.Native;
}

bool Before(std::string_view a, std::string_view b, bool descending) {
    int c = CompareNames(a, b);
    return descending ? c > 0 : c < 0;
}

// The names of rows as the searches read them: straight from the rows, or from a TNameBlock.
struct TRowNames {
    const std::vector<TFileRow>& Rows;
    std::string_view operator[](std::size_t row) const { return Rows[row].Name; }
};

// Binary search over the first count names.
template <class TNames>
int FindIn(const TNames& names, int count, std::string_view name, bool descending) {
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareNames(names[mid], name);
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
template <class TNames>
int MatchRow(const TNames& names, const std::vector<TFileRow>& rows, int count,
             const TFoundFile& found, bool descending, int& insertAt) {
    int hit = FindIn(names, count, found.Name, descending);
    if (hit < 0) {
        insertAt = ~hit;
        return -1;
    }
    int lo = hit, hi = hit + 1;
    while (lo > 0 && CompareNames(names[lo - 1], found.Name) == 0)
        --lo;
    while (hi < count && CompareNames(names[hi], found.Name) == 0)
        ++hi;
    for (int i = lo; i < hi; ++i)
        if (IsSameFile(rows[i], found))
            return i;
    insertAt = hi;
    return -1;
}

// The first listed rows by native name. A found file is looked up in constant time instead of by
// a binary search that reaches into rows all over the heap; the search is left for what the table
// can't settle. Rows with the same native name are rare (hand-made rows): the first of them is the
// one the search in its run of equal names would find.
class TNativeIndex {
public:
    TNativeIndex(const std::vector<TFileRow>& rows, int count) : Rows(rows), Count(count) {
        ByNative.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            ByNative.emplace(rows[i].Native, i);
    }

    // The row that holds the found file, or -1.
    int Match(const TFoundFile& found, bool descending) const {
        if (!found.Native.empty()) {
            const auto hit = ByNative.find(found.Native);
            if (hit == ByNative.end())
                return -1;
            if (Rows[hit->second].Name == found.Name)
                return hit->second;
        }
        int at = 0;
        return MatchRow(TRowNames{Rows}, Rows, Count, found, descending, at);
    }

private:
    const std::vector<TFileRow>& Rows;
    int Count;
    std::unordered_map<std::string_view, int> ByNative;
};

// The info text is the change key: a new one means the memo must be read again.
bool StoreInfo(TFileRow& row, std::string info) {
    if (row.Info == info)
        return false;
    row.Info = std::move(info);
    row.Memo.clear();
    return true;
}

// The rows' present indices in stable name order.
std::vector<int> SortedOrder(const std::vector<TFileRow>& rows, bool descending) {
    const TNameBlock names(rows, rows.size());
    // The name travels with its index, so a comparison touches nothing else.
    struct TKey {
        std::string_view Name;
        int Row;
    };
    std::vector<TKey> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.push_back({names[i], static_cast<int>(i)});
    std::stable_sort(keys.begin(), keys.end(), [descending](const TKey& a, const TKey& b) {
        return Before(a.Name, b.Name, descending);
    });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const TKey& key : keys)
        order.push_back(key.Row);
    return order;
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

TFileList::TFileList() : Rows(1) {}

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

const std::string& TFileList::Cell(int col, int row) const {
    static const std::string None;
    if (row < 0 || row >= RowCount())
        return None;
    const TFileRow& r = Rows[row];
    switch (col) {
    case fcName:
        return r.Name;
    case fcInfo:
        return r.Info;
    case fcMemo:
        return r.Memo;
    default:
        return None;
    }
}

void TFileList::SetCell(int col, int row, std::string value) {
    if (row < 0 || row >= RowCount())
        return;
    TFileRow& r = Rows[row];
    switch (col) {
    case fcName:
        // The old native name belongs to another file now.
        r.Native = Cp932ToUtf8(value);
        r.Name = std::move(value);
        break;
    case fcInfo:
        r.Info = std::move(value);
        break;
    case fcMemo:
        r.Memo = std::move(value);
        break;
    default:
        return;
    }
    CellsChanged(row, row);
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
    // A fresh vector gives back the memory of a large listing.
    AboutToChangeRows();
    std::vector<TFileRow>(1).swap(Rows);
    Shared = false;
    RowsReplaced();
    KeepSelectionInRows();
}

int TFileList::AppendEntry(const TFoundFile& found, bool timeFirst) {
    TFileRow row = MakeRow(TFoundFile(found), timeFirst);
    if (IsEmpty()) {
        Rows[0] = std::move(row);
        CellsChanged(0, 0);
    } else {
        InsertRowAt(RowCount(), std::move(row));
    }
    return RowCount() - 1;
}

int TFileList::MergeEntry(const TFoundFile& found, bool timeFirst, bool descending) {
    const int count = IsEmpty() ? 0 : RowCount();
    int at = 0;
    int row = MatchRow(TRowNames{Rows}, Rows, count, found, descending, at);
    if (row >= 0) {
        if (StoreInfo(Rows[row], FormatEntryInfo(found, timeFirst)))
            CellsChanged(row, row);
        return row;
    }
    TFileRow fresh = MakeRow(TFoundFile(found), timeFirst);
    if (count == 0) {
        Rows[0] = std::move(fresh);
        CellsChanged(0, 0);
    } else {
        InsertRowAt(at, std::move(fresh));
    }
    return at;
}

int TFileList::DeleteRow(int row) {
    if (row < 0 || row >= RowCount())
        return row;
    if (RowCount() == 1) {
        Rows[0] = TFileRow{};
        CellsChanged(0, 0);
    } else if (UpdateDepth > 0) {
        AboutToChangeRows();
        Rows.erase(Rows.begin() + row);
    } else {
        if (Observer)
            Observer->RowsAboutToBeRemoved(row, row);
        Rows.erase(Rows.begin() + row);
        if (Observer)
            Observer->RowsRemoved();
    }
    KeepSelectionInRows();
    return row;
}

int TFileList::FindRow(const std::string& name, bool descending) const {
    if (IsEmpty())
        return -1;
    return FindIn(TRowNames{Rows}, RowCount(), name, descending);
}

int TFileList::RowOfFile(const std::string& name, const std::string& native,
                         bool descending) const {
    if (IsEmpty())
        return -1;
    TFoundFile file;
    file.Name = name;
    file.Native = native;
    int insertAt = 0;
    return MatchRow(TRowNames{Rows}, Rows, RowCount(), file, descending, insertAt);
}

void TFileList::SortRows(bool descending) {
    const int n = RowCount();
    if (n < 2)
        return;
    std::vector<int> order = SortedOrder(Rows, descending);
    bool moves = false;
    for (int j = 0; j < n && !moves; ++j)
        moves = order[j] != j;
    if (!moves)
        return;
    AboutToChangeRows();
    // order[j] is the row that belongs at j; follow each cycle once, moving rows, not copying.
    for (int j = 0; j < n; ++j) {
        if (order[j] == j)
            continue;
        TFileRow spare = std::move(Rows[j]);
        int m = j;
        for (;;) {
            int s = order[m];
            order[m] = m;
            if (s == j) {
                Rows[m] = std::move(spare);
                break;
            }
            Rows[m] = std::move(Rows[s]);
            m = s;
        }
    }
    RowsReplaced();
}

void TFileList::ReverseRows() {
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
                                 const std::function<void()>& onFound) {
    TResult listed;
    InUpdate(*this, [&] {
        ClearList();
        Select(0);
        SetTopRow(0);
        // Appended unsorted and sorted once: inserting each in order would be quadratic.
        bool shared = false;
        listed = FindFiles(
            nativeDir, mask,
            [&](TFoundFile&& found) {
                TFileRow row = MakeRow(std::move(found), timeFirst);
                AboutToChangeRows();
                if (IsEmpty())
                    Rows[0] = std::move(row);
                else
                    Rows.push_back(std::move(row));
                if (onFound)
                    onFound();
            },
            &shared);
        Shared = shared;
        SortRows(descending);
    });
    return listed;
}

void TFileList::RefreshList(const TNativePath& nativeDir, const std::string& mask, bool timeFirst,
                            bool descending, const std::function<void()>& onStep) {
    ApplyRefresh(PlanRefresh(nativeDir, mask, timeFirst, descending, onStep), descending);
}

TRefreshPlan TFileList::PlanRefresh(const TNativePath& nativeDir, const std::string& mask,
                                    bool timeFirst, bool descending,
                                    const std::function<void()>& onStep) const {
    // The search runs before the sweep: a file it sees exists, so only the rows it does not see
    // need a test of their own, and a large folder is not looked up twice.
    TRefreshPlan plan;
    const int listed = IsEmpty() ? 0 : RowCount();
    std::vector<bool> seen(static_cast<std::size_t>(listed), false);
    {
        const TNativeIndex index(Rows, listed);
        SearchFiles(
            nativeDir, mask,
            [&](TFoundFile&& found) {
                int row = index.Match(found, descending);
                if (row >= 0) {
                    seen[static_cast<std::size_t>(row)] = true;
                    std::string info = FormatEntryInfo(found, timeFirst);
                    if (info != Rows[static_cast<std::size_t>(row)].Info)
                        plan.Infos.push_back({row, std::move(info)});
                } else {
                    plan.Fresh.push_back(MakeRow(std::move(found), timeFirst));
                }
                if (onStep)
                    onStep();
            },
            &plan.Shared);
    }
    if (listed > 0) {
        const TDirectoryProbe probe(nativeDir);
        for (int i = 0; i < listed; ++i)
            if (!seen[static_cast<std::size_t>(i)] && !probe.FileExists(Rows[i].Native))
                plan.Gone.push_back(i);
    }
    if (onStep)
        onStep();
    return plan;
}

bool TFileList::PlanChanges(const TNativePath& nativeDir, const std::vector<std::string>& changed,
                            const std::string& mask, bool timeFirst, bool descending,
                            TRefreshPlan& plan) const {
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
        int at = 0;
        const int row = MatchRow(TRowNames{Rows}, Rows, listed, found, descending, at);
        if (shared)
            return false;
        if (kind == TEntryKind::Absent && row >= 0) {
            plan.Gone.push_back(row);
        } else if (kind == TEntryKind::Listed && row >= 0) {
            std::string info = FormatEntryInfo(found, timeFirst);
            if (info != Rows[static_cast<std::size_t>(row)].Info)
                plan.Infos.push_back({row, std::move(info)});
        } else if (kind == TEntryKind::Listed) {
            plan.Fresh.push_back(MakeRow(std::move(found), timeFirst));
        }
    }
    std::sort(plan.Gone.begin(), plan.Gone.end());
    auto before = [descending](const TFileRow& a, const TFileRow& b) {
        return Before(a.Name, b.Name, descending);
    };
    std::sort(plan.Fresh.begin(), plan.Fresh.end(), before);
    for (std::size_t i = 1; i < plan.Fresh.size(); ++i)
        if (CompareNames(plan.Fresh[i - 1].Name, plan.Fresh[i].Name) == 0)
            return false;
    return true;
}

TRefreshPlan TFileList::PlanResync(const TNativePath& nativeDir,
                                   const TFolderWatch::TChanges& changes, const std::string& mask,
                                   bool timeFirst, bool descending) const {
    TRefreshPlan plan;
    if (changes.Complete && !Shared &&
        PlanChanges(nativeDir, changes.Names, mask, timeFirst, descending, plan))
        return plan;
    return PlanRefresh(nativeDir, mask, timeFirst, descending);
}

void TFileList::ApplyRefresh(TRefreshPlan plan, bool descending) {
    Shared = plan.Shared;
    InUpdate(*this, [&] {
        for (TRefreshPlan::TNewInfo& change : plan.Infos)
            if (change.Row < RowCount() && StoreInfo(Rows[change.Row], std::move(change.Info)))
                CellsChanged(change.Row, change.Row);
        DropRows(plan.Gone);
        MergeFresh(std::move(plan.Fresh), descending);
    });
}

void TFileList::TakeRows(TFileList& built) {
    AboutToChangeRows();
    Rows.swap(built.Rows);
    Shared = std::exchange(built.Shared, false);
    std::vector<TFileRow>(1).swap(built.Rows);
    RowsReplaced();
    KeepSelectionInRows();
}

// One compaction pass: deleting vanished rows one by one would be quadratic.
void TFileList::DropRows(const std::vector<int>& gone) {
    if (gone.empty())
        return;
    AboutToChangeRows();
    std::size_t kept = 0, next = 0;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (next < gone.size() && static_cast<std::size_t>(gone[next]) == i) {
            ++next;
            continue;
        }
        if (kept != i)
            Rows[kept] = std::move(Rows[i]);
        ++kept;
    }
    Rows.resize(std::max<std::size_t>(kept, 1));
    if (kept == 0)
        Rows[0] = TFileRow{};
    RowsReplaced();
    KeepSelectionInRows();
}

// New files are sorted among themselves and merged in once, which gives the rows that inserting
// each at its sorted place would, without moving the tail on every insert.
void TFileList::MergeFresh(std::vector<TFileRow> fresh, bool descending) {
    if (fresh.empty())
        return;
    auto before = [descending](const TFileRow& a, const TFileRow& b) {
        return Before(a.Name, b.Name, descending);
    };
    std::stable_sort(fresh.begin(), fresh.end(), before);
    AboutToChangeRows();
    if (IsEmpty())
        Rows.clear();
    const auto sorted = static_cast<std::ptrdiff_t>(Rows.size());
    Rows.insert(Rows.end(), std::make_move_iterator(fresh.begin()),
                std::make_move_iterator(fresh.end()));
    std::inplace_merge(Rows.begin(), Rows.begin() + sorted, Rows.end(), before);
    RowsReplaced();
}

void TFileList::ReorderInfo(bool timeFirst) {
    if (IsEmpty())
        return;
    for (TFileRow& row : Rows)
        row.Info = SwapInfoOrder(row.Info, timeFirst);
    CellsChanged(0, RowCount() - 1);
}

void TFileList::ClearMemos(const std::function<bool(const std::string& name)>& which) {
    int first = -1, last = -1;
    for (int i = 0; i < RowCount(); ++i) {
        TFileRow& row = Rows[static_cast<std::size_t>(i)];
        if (row.Memo.empty() || (which && !which(row.Name)))
            continue;
        row.Memo.clear();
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

void TFileList::InsertRowAt(int at, TFileRow row) {
    if (UpdateDepth > 0) {
        AboutToChangeRows();
        Rows.insert(Rows.begin() + at, std::move(row));
        return;
    }
    if (Observer)
        Observer->RowsAboutToBeInserted(at, at);
    Rows.insert(Rows.begin() + at, std::move(row));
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
    if (SelectedRow >= RowCount()) {
        SelectedRow = RowCount() - 1;
        Notify(Observer, UpdateDepth, SelectionPending, &TFileListObserver::SelectionChanged);
    }
    int maxTop = std::max(0, RowCount() - Visible);
    if (Top > maxTop)
        SetTopRow(maxTop);
}
