#include <QApplication>

#include "app/AboutBox.h"
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/QtDialogs.h"
#include "output/PrintForm.h"
#include "platform/SystemInfo.h"

int main(int argc, char** argv) {
    if (AlreadyRunning("Vellitor Skardel by Quent"))
        return 0;
    QApplication app(argc, argv);
    SetUpApplication();
    app.setQuitOnLastWindowClosed(true);
    TQtDialogs dialogs;
    TMainForm mainForm({&dialogs, ExecutablePath()});
    dialogs.SetOwner(&mainForm);
    TAboutBox aboutBox(&mainForm);
    TPrintForm printForm(&mainForm);
    mainForm.SetWindows(&aboutBox, &printForm);
    return app.exec();
}
