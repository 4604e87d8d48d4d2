#include <QApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>

#include "app/MainForm.h"
#include "gui/AboutBox.h"
#include "gui/Application.h"
#include "gui/GuiTasks.h"
#include "gui/QtDialogs.h"
#include "output/PrintForm.h"
#include "platform/SystemInfo.h"

namespace {

// The options and exit statuses told here have to be kept in step with OwnOptions and main.
const char* const Usage =
    "usage: vellitor [-h | --help | --version] [Qt options]\n"
    "Starts the memo lister on the folder it is started in, or on its start-up folder (set in\n"
    "the program). Only one copy runs per user: another start ends at once, doing nothing.\n"
    "\n"
    "  -h, --help       show this text\n"
    "  --version        show the program's name and version\n"
    "Qt takes its own options (-platform NAME, -display DISPLAY, -style NAME, ...); any other\n"
    "argument is refused.\n"
    "\n"
    "Files:\n"
    "  vellitor.INI     the settings, named after the program: beside it when you may write\n"
    "                   its folder, else in $XDG_CONFIG_HOME/vellitor/ (~/.config/vellitor/),\n"
    "                   that folder made at the first closing. Read at the start, written when\n"
    "                   the window closes.\n"
    "  vellitor.hlp     the help (HTML, its pages in vellitor-help/): beside the program, else\n"
    "                   in ../share/vellitor/ from its folder (/usr/share/vellitor/).\n"
    "\n"
    "Environment:\n"
    "  XDG_CONFIG_HOME  the configuration folder, when absolute (else ~/.config)\n"
    "  XDG_RUNTIME_DIR  the single-instance lock's folder, when it is private (mode 0700)\n"
    "  XDG_CACHE_HOME   else the lock's folder is vellitor/ in it (else ~/.cache/vellitor/)\n"
    "  QT_QPA_PLATFORM  the window system: xcb (X11) or wayland; under Wayland the window's\n"
    "                   size is restored and its place left to the compositor\n"
    "\n"
    "Exit status: 0 the window was closed, or another copy runs; 2 a wrong argument.\n";

// The program's own options, answered before a display is needed; -1 to go on.
int OwnOptions(int argc, char** argv) {
    // The whole line is searched before anything is refused, so "vellitor foo --help" prints the
    // help and returns 0. The first of the options found decides.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("vellitor " VELLITOR_VERSION);
            return 0;
        }
    }
    return -1;
}

// How long the end waits for work that was asked to stop.
constexpr std::chrono::milliseconds ExitWait{2000};
// The pool of a worker still in a call at the end: kept, not freed, while the process ends.
TTaskPool* LeftToTheEnd = nullptr;

} // namespace

int main(int argc, char** argv) {
    if (int done = OwnOptions(argc, argv); done >= 0)
        return done;
    QApplication app(argc, argv); // takes Qt's options out of argv
    if (argc > 1) {
        std::fprintf(stderr, "vellitor: unknown argument '%s'\nTry 'vellitor --help'.\n", argv[1]);
        return 2;
    }
    if (AlreadyRunning("Vellitor Skardel by Quent"))
        return 0;
    SetUpApplication();
    app.setQuitOnLastWindowClosed(true);
    // The workers, the boxes' owner and the windows come first; then the window opens on its
    // first listing.
    auto tasks = std::make_unique<TTaskPool>();
    SetTaskPool(tasks.get());
    TQtDialogs dialogs;
    TMainForm mainForm({&dialogs, ExecutablePath()});
    dialogs.SetOwner(&mainForm);
    TAboutBox aboutBox(&mainForm);
    TPrintForm printForm(&mainForm);
    mainForm.SetWindows(&aboutBox, &printForm);
    mainForm.Start();
    const int status = app.exec();
    EndRunning();
    // Work still under way is asked to stop; a worker still in a call on a mount that stopped
    // answering must not hold up the exit: its pool is left to end with the process.
    if (!tasks->Shutdown(ExitWait))
        LeftToTheEnd = tasks.release();
    return status;
}
