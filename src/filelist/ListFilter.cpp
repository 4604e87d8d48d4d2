/*
 * Narrows the listed files to those that hold a search text. A new search hands the rows over to a
 * job of its own; a worker tests them and queues the matches under a lock, and a timer on the
 * window's side moves them into the list, with one last take of the rest when the worker is done.
 * Ending the filter, or a change of the logical view while it is on, scans the folder again. A
 * refresh goes another way: its plan is sieved with the same text and the logical flag the last
 * search used.
 */
#include "filelist/ListFilter.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "filelist/FileList.h"
#include "filelist/ListCommands.h"
#include "gui/BusyWork.h"
#include "gui/Dialogs.h"
#include "memo/FindText.h"
#include "memo/MemoScheduler.h"
#include "memo/MemoSearch.h"
#include "nav/CurrentDir.h"
#include "platform/Cp932.h"
#include "platform/Task.h"
#include "settings/Settings.h"

namespace {

// The window takes what was found once a frame, at most a batch at a time, so that no frame is
// late; the search waits while two batches are not taken yet.
constexpr int FrameMs = 16;
constexpr size_t Batch = 4096;

} // namespace

// What a search works on, its own: a search that is left ends on its worker unseen.
struct TListFilter::TJob {
    TJob(TWorkerPool& workers, TNativePath dir, const std::string& text, bool logical)
        : Dir(std::move(dir)), Find(text), Logical(logical), All(workers) {}

    // On the worker: waits while the window has enough to take.
    void Hand(TFoundFile found, const TTaskContext& task) {
        // With a Batch of 4096 the wait begins at 8192 files held and ends once a take brings them
        // down to 4096. It is timed so that a cancel is seen within about FrameMs even when no
        // take signals Taken.
        std::unique_lock<std::mutex> lock(Lock);
        while (Found.size() >= 2 * Batch && !task.Cancelled())
            Taken.wait_for(lock, std::chrono::milliseconds(FrameMs));
        Found.push_back(std::move(found));
    }

    // Takes from the front, so list order is kept: of 5000 files found, a tick gets 4096 and
    // leaves 904 for the next. With all set nothing may stay behind, as no tick follows.
    std::vector<TFoundFile> Take(bool all) {
        std::vector<TFoundFile> taken;
        {
            std::lock_guard<std::mutex> lock(Lock);
            if (all || Found.size() <= Batch) {
                taken.swap(Found);
            } else {
                const auto end = Found.begin() + static_cast<long>(Batch);
                taken.assign(std::make_move_iterator(Found.begin()), std::make_move_iterator(end));
                Found.erase(Found.begin(), end);
            }
        }
        // Signalled after the lock is released, so that the woken worker can take it at once.
        Taken.notify_one();
        return taken;
    }

    TNativePath Dir;
    TFindText Find;
    bool Logical;
    // Filled before the worker starts and only read from then on, so it needs no lock; Lock guards
    // Found.
    TFileList All;
    std::mutex Lock;
    std::condition_variable Taken;
    std::vector<TFoundFile> Found; // found, not taken by the window yet, in list order
};

TListFilter::TListFilter(TFileList& list, const TCurrentDir& dir, const TSettings& settings,
                         TDialogs& dialogs, TMemoScheduler& memos, TListCommands& listing)
    : List(list), Dir(dir), Settings(settings), Dialogs(dialogs), Memos(memos), Listing(listing) {}

TListFilter::~TListFilter() = default;

std::string TListFilter::CaptionPart() const {
    return On() ? Sjis("  [検索: ") + FindText + "]" : std::string();
}

// The files already listed are searched: the folder is not read again.
void TListFilter::MMVFindClick() {
    if (On()) {
        // Cleared before the scan, since On() goes by the text.
        FindText.clear();
        Rescan();
        return;
    }
    std::string answer = Dialogs.InputBox(Sjis("メモの検索"), Sjis("検索文字列:"), "");
    if (answer.empty())
        return;
    // Set before Search, which reads it, and kept when the search is left, so the filter is still
    // on for the later listing.
    FindText = std::move(answer);
    TFileList all(List.Workers());
    List.GiveRows(all);
    if (Search(all))
        Memos.ScheduleMemos();
    else
        Listing.ListingLeft();
    Listing.UpdateCaption();
}

void TListFilter::LogicalChanged() {
    if (On())
        Rescan();
}

void TListFilter::Rescan() {
    if (Listing.ScanDirectory())
        Memos.ScheduleMemos();
}

bool TListFilter::Search(TFileList& all) {
    // Noted once for the whole search; Sieve uses this value, so that a refresh judges files as
    // the rows shown were judged.
    Logical = Settings.Logical();
    auto job = std::make_shared<TJob>(List.Workers(), Dir.Native, FindText, Logical);
    job->All.TakeRows(all);
    List.ReserveLike(job->All);
    QTimer frame;
    frame.setInterval(FrameMs);
    QObject::connect(&frame, &QTimer::timeout, [this, &job] {
        Deliver(*job, false);
        Listing.UpdateCaption();
    });
    frame.start();
    const bool done = RunLeavable(
        [job](TTaskContext& task) {
            const TFolder folder(job->Dir);
            const TFileList& rows = job->All;
            FindInFiles(
                rows.Workers(), folder, rows.IsEmpty() ? 0 : static_cast<size_t>(rows.RowCount()),
                job->Find, job->Logical,
                [&rows](size_t i) {
                    TFoundFile f = rows.Found(static_cast<int>(i));
                    return TSearchFile{std::move(f.Name), std::move(f.Native), f.Size};
                },
                [&rows, &job, &task](size_t i) {
                    job->Hand(rows.Found(static_cast<int>(i)), task);
                },
                [&task] { task.StopIfCancelled(); });
        },
        {});
    // Stopped first, so that no tick adds rows after the list is cleared or the last matches are
    // in.
    frame.stop();
    if (!done) {
        // Earlier ticks may have delivered some matches already: a part of the result must not
        // stay.
        List.ClearList();
        return false;
    }
    Deliver(*job, true);
    return true;
}

void TListFilter::Deliver(TJob& job, bool all) {
    List.AppendEntries(job.Take(all), Settings.TimeFirst());
}

// Reads the new and changed files: few, unless the watch could not tell what changed.
void TListFilter::Sieve(TRefreshPlan& plan) const {
    if (!On())
        return;
    const TFindText find(FindText);
    const TFolder folder(Dir.Native);
    std::vector<TFoundFile> kept;
    FindInFiles(
        List.Workers(), folder, plan.Fresh.size(), find, Logical,
        [&plan](size_t i) {
            const TFoundFile& f = plan.Fresh[i];
            return TSearchFile{f.Name, f.Native, f.Size};
        },
        [&plan, &kept](size_t i) { kept.push_back(std::move(plan.Fresh[i])); });
    plan.Fresh.swap(kept);
    std::vector<TRefreshPlan::TNewStamp> stamps;
    // A changed file that no longer holds the text loses its row instead of getting a new stamp.
    // With Gone at 2 and 7 and such a file in row 5, Gone becomes 2, 7, 5 and is sorted to 2, 5, 7
    // below.
    for (TRefreshPlan::TNewStamp& stamp : plan.Stamps) {
        const TFoundFile& f = stamp.Found;
        if (FileHoldsText(folder, TSearchFile{f.Name, f.Native, f.Size}, find, Logical))
            stamps.push_back(std::move(stamp));
        else
            plan.Gone.push_back(stamp.Row);
    }
    plan.Stamps.swap(stamps);
    std::sort(plan.Gone.begin(), plan.Gone.end());
    plan.Gone.erase(std::unique(plan.Gone.begin(), plan.Gone.end()), plan.Gone.end());
}
