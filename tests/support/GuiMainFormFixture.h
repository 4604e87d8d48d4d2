#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "platform/Task.h"
#include "support/GuiMainFormProbe.h"
#include "support/GuiScriptedDialogs.h"
#include "support/TempDir.h"

// A main window on a drive table of temporary folders: C: is the temporary root, the program lies
// in C:\app and starts in C:\memo. Boxes are answered by a script.
class TMainFormFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window (its creation lists the start directory).
    void StartForm();
    // Closes the window as the close box does.
    void CloseForm();
    // Lets the event loop run until the idle loader has unhooked itself (bounded).
    void RunIdle();

    // The window's inside, for tests.
    TMainFormProbe Probe() const { return TMainFormProbe(*Form); }

    std::vector<std::string> Names() const;
    std::string IniText() const;
    std::string Memo(const std::string& rel) const { return Temp.Path() + "/memo/" + rel; }

    TTempDir Temp;
    TTaskPool Pool{8}; // the window's workers; tests pace them with its hooks
    TScriptedDialogs Dialogs;
    TDateClock Clock = Today; // the window's, given at its start
    std::unique_ptr<TMainForm> Form;
};
