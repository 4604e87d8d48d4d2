#include "filelist/LiveUpdate.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <exception>

#include "filelist/FileList.h"
#include "filelist/ListCommands.h"
#include "filelist/ListFilter.h"
#include "gui/BusyWork.h"
#include "memo/FindText.h"
#include "memo/MemoScheduler.h"
#include "memo/MemoSearch.h"
#include "nav/CurrentDir.h"
#include "platform/FolderWatch.h"

namespace {

// On the worker: a listed file that doesn't hold the filter's text is, for the list, not there.
void Sieve(const TNativePath& dir, const std::string& text, bool logical,
           std::vector<TLivePlan::TLookedAt>& looked) {
    if (text.empty())
        return;
    const TFindText find(text);
    const TFolder folder(dir);
    for (TLivePlan::TLookedAt& entry : looked) {
        const TFoundFile& f = entry.Found;
        if (entry.Kind == TEntryKind::Listed &&
            !FileHoldsText(folder, TSearchFile{f.Name, f.Native, f.Size}, find, logical))
            entry.Kind = TEntryKind::Absent;
    }
}

} // namespace

TLiveUpdate::TLiveUpdate(TListCommands& listing, TFileList& list, const TCurrentDir& dir,
                         TMemoScheduler& memos, const TListFilter* filter, QWidget& window,
                         std::function<bool()> running)
    : Listing(listing), List(list), Dir(dir), Memos(memos), Filter(filter), Window(window),
      Running(std::move(running)) {
    Timer.setSingleShot(true);
    Timer.setTimerType(Qt::PreciseTimer);
    connect(&Timer, &QTimer::timeout, this, [this] { Round(); });
    Window.installEventFilter(this);
    // The wake comes on the watch's thread: it only posts word to this one.
    Listing.SetWatchWake([posted = Posted, self = this] {
        if (!posted->exchange(true))
            QMetaObject::invokeMethod(
                self, [self] { self->Reported(); }, Qt::QueuedConnection);
    });
}

TLiveUpdate::~TLiveUpdate() {
    Listing.SetWatchWake({});
}

// A box opened meanwhile may have let a command change the files and the list after the names
// were looked at.
bool TLiveUpdate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Window && event->type() == QEvent::WindowBlocked)
        BoxOpened = true;
    return false;
}

void TLiveUpdate::Reported() {
    Posted->store(false);
    if (!Due) {
        Due = true;
        FirstReport = TClock::now();
    }
    Arm();
}

// A burst is waited out, a steady stream no longer than Spacing, and updates come Spacing apart.
void TLiveUpdate::Arm() {
    if (!Due || Task.Running())
        return;
    const TClock::time_point now = TClock::now();
    const TClock::time_point at =
        std::max(std::min(now + Quiet, FirstReport + Spacing), LastRound + Spacing);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(at - now);
    Timer.start(std::max<int>(0, static_cast<int>(wait.count())));
}

// Names whose update was held back are looked at again at the next chance: the files may have
// changed meanwhile.
void TLiveUpdate::LookAgain(std::vector<std::string> names) {
    for (std::string& name : names)
        Again.insert(std::move(name));
    Due = true;
    FirstReport = TClock::now() - Spacing;
    Arm();
}

bool TLiveUpdate::Blocked() const {
    return !Running() || IsBusy() || List.Leased() || QApplication::activeModalWidget() ||
           QApplication::activePopupWidget() || QGuiApplication::mouseButtons() != Qt::NoButton ||
           !Window.isVisible() || Window.isMinimized();
}

void TLiveUpdate::Round() {
    if (!Due || Task.Running())
        return;
    if (Blocked()) {
        // A window out of sight waits for longer: a folder may change for hours meanwhile.
        const bool shown = Window.isVisible() && !Window.isMinimized();
        Timer.start(shown ? Retry : Spacing);
        return;
    }
    Due = false;
    LastRound = TClock::now();
    // A listing left behind, or files a report can't follow: the activation's refresh reads the
    // folder whole.
    if (Listing.Stale() || List.SharedFiles()) {
        Again.clear();
        return;
    }
    TRound round;
    TFolderWatch& watch = Listing.FolderWatch();
    TFolderWatch::TChanges changes = Listing.TakeSomeChanges(Most);
    if (!changes.Complete) {
        Again.clear();
        return;
    }
    if (changes.Names.size() >= Most) {
        Due = true; // the rest after Spacing
        FirstReport = LastRound;
    }
    for (std::string& name : changes.Names)
        Again.insert(std::move(name));
    round.Names.assign(std::make_move_iterator(Again.begin()),
                       std::make_move_iterator(Again.end()));
    Again.clear();
    round.Mask = Listing.FindMask();
    if (Filter && Filter->On()) {
        round.Find = Filter->Text();
        round.Logical = Filter->ReadsLogical();
    }
    round.Listing = List.Listing();
    round.Generation = watch.Generation();
    round.Watch = &watch;
    round.Place = watch.Place();
    round.Dir = Dir.Native;
    if (!Start(std::move(round)))
        Arm();
}

bool TLiveUpdate::Start(TRound round) {
    if (round.Names.empty())
        return false;
    BoxOpened = false;
    auto shared = std::make_shared<TRound>(std::move(round));
    auto looked = std::make_shared<std::vector<TLivePlan::TLookedAt>>();
    auto moved = std::make_shared<bool>(false);
    Task.Start(
        "live update",
        [shared, looked, moved](TTaskContext&) {
            // A folder of the path renamed or replaced is not reported: the names may be another
            // folder's now.
            *moved = !TFolderWatch::SamePlace(shared->Dir, shared->Place);
            if (*moved)
                return;
            *looked = TLivePlan::LookAt(shared->Dir, shared->Names, shared->Mask);
            Sieve(shared->Dir, shared->Find, shared->Logical, *looked);
        },
        [this, shared, looked, moved](TTaskHandle& task) {
            try {
                task.Finish();
            } catch (...) {
                LookAgain(std::move(shared->Names));
                return;
            }
            if (*moved) {
                if (&Listing.FolderWatch() == shared->Watch)
                    Listing.FolderWatch().GiveUp();
                return;
            }
            Finished(*shared, std::move(*looked));
            Arm();
        });
    return true;
}

void TLiveUpdate::Finished(const TRound& round, std::vector<TLivePlan::TLookedAt> looked) {
    // A listing made since read the folder after these names were reported; a folder that can't
    // be opened is reported as gone.
    if (List.Listing() != round.Listing || !(Dir.Native == round.Dir) ||
        &Listing.FolderWatch() != round.Watch || Listing.Stale() || looked.empty())
        return;
    // A refresh took the report meanwhile, or a box let a command change the list: what was looked
    // at may be older than the rows.
    if (Blocked() || BoxOpened || Listing.FolderWatch().Generation() != round.Generation ||
        Listing.FindMask() != round.Mask || !SameFilter(round)) {
        LookAgain(round.Names);
        return;
    }
    TLivePlan plan;
    if (!plan.Make(List, std::move(looked), Listing.Descending())) {
        Listing.FolderWatch().GiveUp();
        return;
    }
    Apply(std::move(plan));
}

bool TLiveUpdate::SameFilter(const TRound& round) const {
    const bool on = Filter && Filter->On();
    return on ? round.Find == Filter->Text() && round.Logical == Filter->ReadsLogical()
              : round.Find.empty();
}

// The current and the first visible file stay where the user sees them; a file the user chose
// before it existed becomes current once listed.
void TLiveUpdate::Apply(TLivePlan plan) {
    const TRefreshPlan& r = plan.Refresh;
    if (r.Stamps.empty() && r.Gone.empty() && r.Fresh.empty() && plan.Reread.empty())
        return;
    const int selected = List.Selected(), top = List.TopRow();
    const bool inView = selected >= top && selected < top + List.VisibleRows();
    const TFileRow current = List.Row(selected), first = List.Row(top);
    List.BeginUpdate();
    for (int row : plan.Reread)
        List.SetCell(fcMemo, row, {});
    TakeIn(std::move(plan.Refresh));
    const int firstRow = PlaceOf(first);
    List.SetTopRow(firstRow);
    if (!Listing.SelectPendingFile()) {
        List.Select(PlaceOf(current));
        if (!inView)
            List.SetTopRow(firstRow);
    }
    List.EndUpdate();
    ++Applied;
    Listing.UpdateCaption();
    Memos.ScheduleMemos();
}

// The merged rows of a large list are made on a worker, the rows leased meanwhile, as the
// activation's refresh makes them: copying a million rows would hold the window for a few frames.
void TLiveUpdate::TakeIn(TRefreshPlan refresh) {
    const bool timeFirst = Listing.TimeFirst(), descending = Listing.Descending();
    if (List.RowCount() < LargeList) {
        List.ApplyRefresh(std::move(refresh), timeFirst, descending);
        return;
    }
    TFileList::TMergedRows merged;
    {
        const TFileList::TReadLease lease = List.Lease();
        RunBusy([&] { merged = List.MergeRefresh(std::move(refresh), timeFirst, descending); });
    }
    List.TakeMerged(std::move(merged));
}

// The row of this very file, or where it was: the row of the file that followed it.
int TLiveUpdate::PlaceOf(const TFileRow& file) const {
    if (file.Name.empty() || List.IsEmpty())
        return 0;
    const int row = List.RowOfFile(file.Name, file.Native, Listing.Descending());
    if (row >= 0)
        return row;
    const int found = List.FindRow(file.Name, Listing.Descending());
    return std::min(found >= 0 ? found : ~found, List.RowCount() - 1);
}
