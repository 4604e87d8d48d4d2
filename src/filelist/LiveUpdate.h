#pragma once
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "filelist/LivePlan.h"
#include "gui/GuiTasks.h"
#include "platform/FolderWatch.h"

class QWidget;
class TFileList;
class TListCommands;
class TListFilter;
class TMemoScheduler;
struct TCurrentDir;

// Brings the list in line with what the folder watch reports while the window is shown, active or
// not: a burst of reports is taken once it has been quiet for a moment, a folder that changes all
// the time at most every Spacing. The names are looked at on a worker and applied in one step,
// keeping the current file current and the first visible file first. Not while a box, a menu or
// a press of the mouse is open, nor inside work the list depends on: then after. What the watch
// can't tell is left to the activation's refresh.
class TLiveUpdate : public QObject {
public:
    static constexpr std::chrono::milliseconds Quiet{300}, Spacing{500}, Retry{50};
    // The names one update takes at most, so that applying them stays a short step.
    static constexpr std::size_t Most = 2048;
    // From this many rows on, the rows are merged on a worker.
    static constexpr int LargeList = 65536;

    // window is the one whose boxes hold updates back; running tells that the window has been
    // created and is not closing.
    // filter, when on, holds back the files that don't hold its text.
    TLiveUpdate(TListCommands& listing, TFileList& list, const TCurrentDir& dir,
                TMemoScheduler& memos, const TListFilter* filter, QWidget& window,
                std::function<bool()> running);
    ~TLiveUpdate() override;
    TLiveUpdate(const TLiveUpdate&) = delete;
    TLiveUpdate& operator=(const TLiveUpdate&) = delete;

    // Updates applied so far (tests and the benchmark wait for them).
    long Updates() const { return Applied; }
    // Reports are waiting for an update, or one is under way.
    bool Pending() const { return Due || Task.Running(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using TClock = std::chrono::steady_clock;
    // One update: what was taken, and what tells whether the list moved on meanwhile.
    struct TRound {
        std::vector<std::string> Names;
        std::string Mask;
        std::string Find; // the filter's text, empty while it is off
        bool Logical = false;
        uint64_t Listing = 0, Generation = 0;
        const TFolderWatch* Watch = nullptr;
        TFolderWatch::TPlace Place;
        TNativePath Dir;
    };

    void Reported();
    void Arm();
    void LookAgain(std::vector<std::string> names);
    void Round();
    bool SameFilter(const TRound& round) const;
    bool Blocked() const;
    bool Start(TRound round);
    void Finished(const TRound& round, std::vector<TLivePlan::TLookedAt> looked);
    void Apply(TLivePlan plan);
    void TakeIn(TRefreshPlan refresh);
    int PlaceOf(const TFileRow& file) const;

    TListCommands& Listing;
    TFileList& List;
    const TCurrentDir& Dir;
    TMemoScheduler& Memos;
    const TListFilter* Filter;
    QWidget& Window;
    std::function<bool()> Running;
    QTimer Timer;
    TGuiTask Task;
    // Set while a wake from the watch's thread is on its way, so that a burst posts one.
    std::shared_ptr<std::atomic<bool>> Posted = std::make_shared<std::atomic<bool>>(false);
    bool Due = false;
    TClock::time_point FirstReport, LastRound;
    std::set<std::string> Again; // names taken whose update was held back: looked at anew
    bool BoxOpened = false;      // a box opened since the update under way took its names
    long Applied = 0;
};
