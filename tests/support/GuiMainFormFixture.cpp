/*
 * Puts a main window on a temporary folder mapped as drive C: and runs the event loop for tests
 * that need its idle work done. The task pool and drive table are set before the form is created
 * and reset after it is destroyed.
 */
#include "support/GuiMainFormFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <unistd.h>

#include "gui/Application.h"
#include "gui/GuiTasks.h"
#include "gui/IdleHook.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"

void TMainFormFixture::SetUp() {
    SetUpApplication();
    SetTaskPool(&Pool);
    Temp.MakeDir("app");
    Temp.MakeDir("memo");
    SetDriveTable({{'C', Temp.Path(), dtFixed}});
    ASSERT_TRUE(SetCurrentDir(TDosPath("C:\\memo")));
}

void TMainFormFixture::TearDown() {
    // The form goes first, while the pool and drive table it was started with are still in place.
    Form.reset();
    Pool.Shutdown();
    SetTaskPool(nullptr);
    ResetDriveTable();
    if (chdir("/") != 0)
        ADD_FAILURE() << "chdir /";
}

void TMainFormFixture::StartForm() {
    Form = std::make_unique<TMainForm>(
        TMainFormEnv{&Dialogs, TDosPath("C:\\app\\vellitor.exe"), Clock});
    Form->Start();
}

void TMainFormFixture::CloseForm() {
    Form->close();
}

void TMainFormFixture::RunIdle() {
    QElapsedTimer timer;
    timer.start();
    // After five seconds the loop gives up without failing the test.
    while (Probe().Idle()->IsSet() && timer.elapsed() < 5000)
        QApplication::processEvents();
    // One more pass handles events still queued when the hook was released.
    QApplication::processEvents();
}

std::vector<std::string> TMainFormFixture::Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < Probe().List().RowCount(); ++i)
        names.push_back(Probe().List().Cell(0, i));
    return names;
}

std::string TMainFormFixture::IniText() const {
    std::string text;
    ReadWholeFile(TNativePath(Temp.Path() + "/app/vellitor.INI"), text);
    return text;
}
