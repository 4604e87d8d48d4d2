#include "WindowActions.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <QtGui/qevent.h>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BenchClock.h"
#include "app/MainForm.h"
#include "gui/Application.h"
#include "gui/BusyWork.h"
#include "gui/DirListBox.h"
#include "gui/FileChooser.h"
#include "gui/IdleHook.h"
#include "gui/QtText.h"
#include "platform/DosPath.h"
#include "support/GuiMainFormProbe.h"

namespace {

constexpr int TailMs = 200;
constexpr double TimeoutSeconds = 600;
constexpr double SettleSeconds = 1.5;
// A scan is left this long after it started, so that it is waiting on the folder by then.
constexpr double LeaveAfterSeconds = 0.1;

double CpuSeconds(long& switches) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    switches = usage.ru_nvcsw + usage.ru_nivcsw;
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // A line such as "VmHWM:   51200 kB" gives 51200: stol skips the blanks and stops at the unit.
    // Without such a line the result is -1.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// As Qt tells of a switch between applications: the events to the application object, then the
// signal.
void SwitchApplication(Qt::ApplicationState state) {
    QEvent change(state == Qt::ApplicationActive ? QEvent::ApplicationActivate
                                                 : QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &change);
    QApplicationStateChangeEvent stateChange(state);
    QCoreApplication::sendEvent(qApp, &stateChange);
    emit qApp->applicationStateChanged(state);
}

bool ReadAll(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

// Writes text over the file in place, as an editor saving it does: the same file, a new content.
bool Overwrite(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

bool VisibleMemosFilled(const TMainFormProbe& form) {
    const TFileList& list = form.List();
    if (list.IsEmpty())
        return true;
    // The visible range may reach past the end of a short list.
    const int last = std::min(form.Memos().MemoLastRow(), list.RowCount() - 1);
    for (int row = list.TopRow(); row <= last; ++row)
        if (list.Cell(fcMemo, row).empty())
            return false;
    // A range of a single row does not count as filled; at least two rows must be in view.
    return last > list.TopRow();
}

// Keys as the window system delivers them, to the widget that has the focus.
void PostKey(QWidget* to, int key) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, {}));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, {}));
}

TFileChooser* ShownFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<TFileChooser*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

TWindowActions::TWindowActions(TBenchDialogs& dialogs)
    : Dialogs(dialogs), Probe([this] { Check(); }) {
    // Check runs whenever the loop is about to sleep as well as on each probe tick, so an end is
    // noticed as soon as the work runs out.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { Check(); });
    Input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(Input, &QSocketNotifier::activated, this, [this] { ReadInput(); });
}

// Defined here because the header only declares the form types, and unique_ptr needs them complete
// to delete them.
TWindowActions::~TWindowActions() = default;

bool TWindowActions::StartWindow(const std::string& root, const std::string& folder, int rows) {
    SetDriveTable({{'C', root, dtFixed}});
    if (!SetCurrentDir(TDosPath("C:\\" + folder)))
        return false;
    Busy = true;
    Current = {"started", nullptr, [this, rows] { return Listed(rows); }, nullptr};
    Triggered = true;
    Ended = false;
    ShownAt = 0;
    Probe.Start();
    TriggeredAt = Now();
    Window = std::make_unique<TMainForm>(TMainFormEnv{&Dialogs, TDosPath("C:\\app\\vellitor.exe")});
    Dialogs.SetOwner(Window.get());
    Window->Start();
    Form = std::make_unique<TMainFormProbe>(*Window);
    Check();
    return true;
}

void TWindowActions::Run(TAction action) {
    Busy = true;
    Current = std::move(action);
    Triggered = false;
    Ended = false;
    ShownAt = 0;
    BusySince = 0;
    LeftAt = 0;
    LeftWhileBusy = false;
    if (!Probe.Running())
        Probe.Start();
    // From the event loop, as a click is handled: the action may run a loop of its own.
    QTimer::singleShot(0, this, [this] {
        Triggered = true;
        TriggeredAt = Now();
        UpdatesAt = Form->Live().Updates();
        Failed = false;
        if (Current.Trigger)
            Current.Trigger();
        Check();
    });
}

void TWindowActions::Check() {
    if (!Busy || !Triggered || Ended || !Form)
        return;
    LeaveWhenUnderWay();
    const bool timedOut = Now() - TriggeredAt > TimeoutSeconds;
    if (!timedOut && !Current.Done())
        return;
    Ended = true;
    EndedAt = Now();
    if (Current.OnDone)
        Current.OnDone();
    QTimer::singleShot(TailMs, this, [this, timedOut] {
        Probe.Stop();
        char line[512];
        std::snprintf(line, sizeof line,
                      "%s time=%.6f end_at=%.6f lateness=%.6f shown=%.6f rows=%d memos=%d "
                      "boxes=%d timeout=%d left_while_busy=%d input_to_shown=%.6f updates=%ld "
                      "failed=%d",
                      Current.Name.c_str(), EndedAt - TriggeredAt, EndedAt, Probe.Worst(),
                      ShownAt > 0 ? ShownAt - TriggeredAt : 0.0, Form->List().FileCount(),
                      VisibleMemosFilled(*Form) ? 1 : 0, Dialogs.Unexpected(), timedOut ? 1 : 0,
                      LeftWhileBusy ? 1 : 0, LeftAt > 0 && ShownAt > 0 ? ShownAt - LeftAt : -1.0,
                      Form->Live().Updates() - UpdatesAt, Failed ? 1 : 0);
        Finish();
        Reply(line);
    });
}

void TWindowActions::Finish() {
    Busy = false;
    LeavingInput = nullptr;
    QTimer::singleShot(0, this, [this] { NextCommand(); });
}

void TWindowActions::Reply(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Standard output to a pipe is buffered in blocks, and the driver would wait for a line that
    // never left.
    std::fflush(stdout);
}

void TWindowActions::ReadInput() {
    char buffer[512];
    // One read may bring part of a line or several lines; Pending keeps what is not yet used.
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // A descriptor at its end stays readable, so the notifier would fire without pause.
        Input->setEnabled(false);
        InputClosed = true;
    } else {
        Pending.append(buffer, static_cast<size_t>(n));
    }
    NextCommand();
}

void TWindowActions::NextCommand() {
    const size_t end = Pending.find('\n');
    // The line stays in Pending; Finish comes back for it.
    if (Busy)
        return;
    if (end == std::string::npos) {
        // The driver has gone: the commands it sent are done.
        if (InputClosed)
            QCoreApplication::quit();
        return;
    }
    const std::string line = Pending.substr(0, end);
    Pending.erase(0, end + 1);
    // A refused line starts nothing and no Finish will follow, so the next one is taken here.
    if (!Command(line)) {
        Reply("error " + line);
        NextCommand();
    }
}

bool TWindowActions::Listed(int rows) const {
    // The count must match exactly, so for "mask" it is the number of files the mask leaves.
    return Form && Form->Settled() && Form->List().FileCount() == rows && VisibleMemosFilled(*Form);
}

// The dialog reads its folder on a worker and fills its view from there in steps.
bool TWindowActions::FileDialogListed(int entries) {
    TFileChooser* dialog = ShownFileDialog();
    if (!dialog)
        return false;
    // Only the first poll that finds the dialog visible sets the time, while later polls wait for
    // the listing.
    if (ShownAt == 0)
        ShownAt = Now();
    return !dialog->Listing() && dialog->FilesListed() >= entries;
}

bool TWindowActions::Command(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "leave") {
        SwitchApplication(Qt::ApplicationInactive);
        Probe.Start();
        Reply("left");
        NextCommand();
        return true;
    }
    if (verb == "quit") {
        Reply("quit hwm_kib=" + std::to_string(PeakResidentKiB()));
        // A close that comes during work on a worker waits for its end, as the close box does.
        AfterBusy(this, [this] {
            Window->close();
            QCoreApplication::quit();
        });
        return true;
    }
    if (verb == "abandon")
        return Abandon(words);
    double number = 0;
    std::string mask;
    if ((verb == "mask" || verb == "find") && !(words >> mask))
        return false;
    if (!(words >> number))
        return false;
    const int rows = static_cast<int>(number);
    auto listed = [this, rows] { return Listed(rows); };
    if (verb == "activate")
        Run({"activated", [] { SwitchApplication(Qt::ApplicationActive); }, listed, nullptr});
    else if (verb == "time")
        Run({"toggled", [this] { Form->MMVTime()->trigger(); }, listed, nullptr});
    else if (verb == "mask")
        Run({"masked",
             [this, mask] {
                 Dialogs.AnswerMask(mask);
                 Form->MMVMask()->trigger();
             },
             listed, nullptr});
    else if (verb == "find")
        Run({"found",
             [this, mask] {
                 Dialogs.AnswerFind(mask);
                 Window->findChild<QAction*>("MMVFind")->trigger();
             },
             [this, rows] {
                 // Asked at every turn of the loop, also while the search runs.
                 if (ShownAt == 0 && !Form->List().IsEmpty())
                     ShownAt = Now();
                 return Listed(rows);
             },
             nullptr});
    else if (verb == "copy")
        Run({"dialog",
             [this] {
                 Dialogs.UseRealFileDialog();
                 Form->MMFCopy()->trigger();
             },
             [this, rows] { return FileDialogListed(rows); },
             [] {
                 if (TFileChooser* dialog = ShownFileDialog())
                     dialog->reject();
             }});
    else if (verb == "settle")
        Run(SettleAction(rows));
    else if (verb == "save")
        Run(SaveAction(rows));
    else if (verb == "churn") {
        int churnRows = 0;
        if (!(words >> churnRows))
            return false;
        Run(ChurnAction(number, churnRows));
    } else if (verb == "parent")
        Run({"parent", [this] { ChooseParent(); }, listed, nullptr});
    else if (verb == "block")
        Run({"blocked", [rows] { usleep(static_cast<useconds_t>(rows) * 1000); },
             [] { return true; }, nullptr});
    else if (verb == "idle")
        Idle(number);
    else
        return false;
    return true;
}

// Read inside the loop: quitting closes the window, which saves the settings.
void TWindowActions::Idle(double seconds) {
    // Ended is still set from the last action, so Check does nothing meanwhile.
    Busy = true;
    // Shared, because the timer's function reads it after Idle has returned.
    auto switchesBefore = std::make_shared<long>(0);
    const long callsBefore = Form->Idle()->Calls();
    const double cpuBefore = CpuSeconds(*switchesBefore);
    const double idleStart = Now();
    auto* end = new QTimer(this);
    end->setTimerType(Qt::PreciseTimer);
    end->setSingleShot(true);
    connect(end, &QTimer::timeout, this, [=, this] {
        const double wall = Now() - idleStart;
        long switchesAfter = 0;
        const double cpu = CpuSeconds(switchesAfter) - cpuBefore;
        char line[256];
        std::snprintf(line, sizeof line,
                      "idle idle_cpu=%.6f idle_wall=%.6f idle_switches=%ld idle_calls=%ld "
                      "hwm_kib=%ld",
                      cpu, wall, switchesAfter - *switchesBefore,
                      Form->Idle()->Calls() - callsBefore, PeakResidentKiB());
        // Deleted later, since this runs inside the timer's own signal.
        end->deleteLater();
        Finish();
        Reply(line);
    });
    end->start(static_cast<int>(seconds * 1000));
}

// Changes made just before (by the driver) are followed to their end: the list stays settled for
// longer than a live update waits.
TWindowActions::TAction TWindowActions::SettleAction(int rows) {
    auto unsettled = std::make_shared<double>(Now());
    return {"settled", nullptr,
            [this, rows, unsettled] {
                if (!Listed(rows) || Form->Live().Pending())
                    *unsettled = Now();
                return Now() - *unsettled > SettleSeconds;
            },
            nullptr};
}

// The second visible row's file gets a text of its own; the action ends when its memo shows it.
TWindowActions::TAction TWindowActions::SaveAction(int rows) {
    // Its own in every run: the folder is the same for the next window process.
    auto text = std::make_shared<std::string>("saved " + std::to_string(getpid()) + "." +
                                              std::to_string(++Saves) + " memo");
    auto file = std::make_shared<TFileRow>();
    auto was = std::make_shared<std::string>();
    auto times = std::make_shared<std::array<timespec, 2>>();
    auto path = std::make_shared<std::string>();
    return {"saved",
            [this, text, file, was, times, path] {
                const TFileList& list = Form->List();
                *file = list.Row(std::min(list.TopRow() + 1, list.RowCount() - 1));
                *path = Form->CurDir().Native.Str() + "/" + file->Native;
                // Kept to be put back: the later figures (find in memos) read the same folder.
                struct stat st;
                Failed = stat(path->c_str(), &st) != 0 || !ReadAll(*path, *was);
                *times = {st.st_atim, st.st_mtim};
                if (!Overwrite(*path, *text))
                    Failed = true;
            },
            [this, rows, text, file] {
                const TFileList& list = Form->List();
                const int row = list.RowOfFile(file->Name, file->Native, false);
                return row >= 0 && list.Cell(fcMemo, row).rfind(*text, 0) == 0 && Listed(rows) &&
                       !Form->Live().Pending();
            },
            [this, was, times, path] {
                if (!Overwrite(*path, *was))
                    Failed = true;
                if (utimensat(AT_FDCWD, path->c_str(), times->data(), 0) != 0)
                    Failed = true;
            }};
}

// Files spread over the list change while the window shows it; the action ends once the changes
// have ended and the list shows every file with its memo again.
TWindowActions::TAction TWindowActions::ChurnAction(double seconds, int rows) {
    return {
        "churned",
        [this, seconds] {
            const TFileList& list = Form->List();
            std::vector<std::string> names;
            const int step = std::max(1, list.RowCount() / 200);
            for (int row = 0; row < list.RowCount(); row += step)
                names.push_back(list.Row(row).Native);
            Churn = std::make_unique<TFolderChurn>(Form->CurDir().Native.Str(), std::move(names),
                                                   seconds, 100);
        },
        [this, rows] { return Churn && Churn->Done() && !Form->Live().Pending() && Listed(rows); },
        [this] {
            Failed = Failed || !Churn->Ok();
            Churn.reset();
        }};
}

void TWindowActions::ChooseFolder(const std::string& name) {
    TDirListBox* dirs = Form->DirList();
    for (int i = 0; i < dirs->count(); ++i)
        if (dirs->item(i)->text() == ToQt(name))
            dirs->setCurrentRow(i);
    PostKey(dirs, Qt::Key_Return);
}

// The folder list's current line is the listed folder; the one above it is its parent.
void TWindowActions::ChooseParent() {
    PostKey(Form->DirList(), Qt::Key_Up);
    PostKey(Form->DirList(), Qt::Key_Return);
}

bool TWindowActions::Abandon(std::istringstream& words) {
    std::string folder, by, mask;
    double rows = 0;
    if (!(words >> folder >> by) || (by == "mask" && !(words >> mask)) || !(words >> rows))
        return false;
    const std::string here = Form->CurDir().Dos.Str();
    const std::string inside = here + folder + "\\";
    // The caption of a listing started: the folder and the mask, then the count.
    auto captionOf = [this](const std::string& dir, const std::string& shownMask) {
        return [this, caption = " - " + dir + shownMask + "  ("] {
            return Window->Caption().find(caption) != std::string::npos;
        };
    };
    if (by == "parent") {
        LeavingInput = [this] { ChooseParent(); };
        NewStateShown = captionOf(here, Form->Settings().FindMask());
    } else if (by == "mask") {
        LeavingInput = [this, mask] {
            Dialogs.AnswerMask(mask);
            Form->MMVMask()->trigger();
        };
        NewStateShown = captionOf(inside, mask);
    } else if (by == "close") {
        // The window system's close, as the close box asks for it.
        LeavingInput = [this] {
            QCoreApplication::postEvent(Window->windowHandle(), new QCloseEvent);
        };
        NewStateShown = [this] { return !Window->isVisible(); };
    } else {
        return false;
    }
    const int count = static_cast<int>(rows);
    const bool closes = by == "close";
    Run({"abandoned", [this, folder] { ChooseFolder(folder); },
         [this, count, closes] { return ShownAt > 0 && (closes || Listed(count)); }, nullptr});
    return true;
}

// Once the scan has been under way a while, the input that leaves it; then the moment the window
// shows what that input asked for.
void TWindowActions::LeaveWhenUnderWay() {
    if (!LeavingInput)
        return;
    if (LeftAt == 0) {
        if (!IsBusy())
            return;
        if (BusySince == 0)
            BusySince = Now();
        if (Now() - BusySince < LeaveAfterSeconds)
            return;
        LeftAt = Now();
        LeftWhileBusy = true;
        LeavingInput();
        return;
    }
    if (ShownAt == 0 && NewStateShown()) {
        ShownAt = Now();
        LeavingInput = nullptr;
    }
}
