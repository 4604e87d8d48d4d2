// The window on the offscreen platform, in a process of its own so that its peak memory is its
// own: lists a folder at start-up, then runs the actions the driver asks for (see WindowActions.h).
#include <QApplication>

#include "WindowActions.h"
#include "WindowDialogs.h"
#include "gui/Application.h"

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

// Arguments: the native root that becomes drive C:, the folder below it to start in, the files
// it holds.
int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    SetUpApplication();
    TBenchDialogs dialogs;
    TWindowActions actions(dialogs);
    if (!actions.StartWindow(argv[1], argv[2], std::stoi(argv[3])))
        return 3;
    return app.exec();
}
