// The window on the offscreen platform, in a process of its own so that its peak memory is its
// own: lists a folder at start-up, waits until the visible memos are in, then sits idle.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>

#include "BenchClock.h"
#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/IdleHook.h"
#include "app/MainForm.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "support/GuiMainFormProbe.h"

namespace {

// Answers no box; every box asked is counted and shown, because none may come up here.
class TSilentDialogs : public TDialogs {
public:
    int Asked = 0;
    void ShowError(const std::string& text) override { Tell(text); }
    void ShowMessage(const std::string& text) override { Tell(text); }
    void ShowErrorMessage(const std::string& text) override { Tell(text); }
    bool Confirm(const std::string& text) override { return Tell(text); }
    bool InputQuery(const std::string& caption, const std::string&, std::string&) override {
        return Tell(caption);
    }
    bool InputQueryUtf8(const std::string& caption, const std::string&, std::string&) override {
        return Tell(caption);
    }
    bool OpenFile(const TOpenDialogSetup& setup, TChosenFile&) override {
        return Tell(setup.Title);
    }
    bool ChooseFont(QFont&) override { return Tell("font dialog"); }
    bool ChoosePrinter(QPrinter&) override { return Tell("print dialog"); }

private:
    bool Tell(const std::string& text) {
        ++Asked;
        std::fprintf(stderr, "box: %s\n", Cp932ToUtf8(text).c_str());
        return false;
    }
};

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

double CpuSeconds(long& switches) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    switches = usage.ru_nvcsw + usage.ru_nivcsw;
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool VisibleMemosFilled(const TMainFormProbe& form) {
    const TFileList& list = form.List();
    if (list.IsEmpty())
        return true;
    const int last = std::min(form.Memos().MemoLastRow(), list.RowCount() - 1);
    for (int row = list.TopRow(); row <= last; ++row)
        if (list.Cell(fcMemo, row).empty())
            return false;
    return last > list.TopRow();
}

} // namespace

// Arguments: the native root that becomes drive C:, the folder below it to start in, the seconds
// to stay idle. Prints one line of key=value figures.
int main(int argc, char** argv) {
    const double start = Now();
    if (argc != 4)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    QApplication app(argc, argv);
    SetUpApplication();
    SetDriveTable({{'C', argv[1], dtFixed}});
    if (!SetCurrentDir(TDosPath(std::string("C:\\") + argv[2])))
        return 3;
    TSilentDialogs dialogs;
    TMainForm window({&dialogs, TDosPath("C:\\app\\vellitor.exe")});
    const TMainFormProbe form(window);
    while (form.Idle()->IsSet() && Now() - start < 120)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double listed = Now();
    const bool memos = VisibleMemosFilled(form);

    // Read inside the loop: quitting closes the window, which saves the settings.
    long switchesBefore = 0, switchesAfter = 0;
    const long callsBefore = form.Idle()->Calls();
    const double cpuBefore = CpuSeconds(switchesBefore);
    const double idleStart = Now();
    double idleWall = 0, idleCpu = 0;
    QTimer idleEnd;
    idleEnd.setTimerType(Qt::PreciseTimer);
    idleEnd.setSingleShot(true);
    QObject::connect(&idleEnd, &QTimer::timeout, &app, [&] {
        idleWall = Now() - idleStart;
        idleCpu = CpuSeconds(switchesAfter) - cpuBefore;
        QCoreApplication::quit();
    });
    idleEnd.start(static_cast<int>(std::stod(argv[3]) * 1000));
    app.exec();

    std::printf("listed_at=%.6f rows=%d memos=%d boxes=%d idle_cpu=%.6f idle_wall=%.6f "
                "idle_switches=%ld idle_calls=%ld hwm_kib=%ld\n",
                listed, form.List().FileCount(), memos ? 1 : 0, dialogs.Asked, idleCpu, idleWall,
                switchesAfter - switchesBefore, form.Idle()->Calls() - callsBefore,
                PeakResidentKiB());
    return 0;
}
