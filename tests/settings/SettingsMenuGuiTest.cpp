/*
 * Drives the main form through its menu actions and checks that the settings, the check marks, the
 * list, the export and the INI file agree afterwards. A test first writes its memos and INI text
 * to the temporary folder, then calls StartForm, so that the form starts with them. Actions are
 * found by object name and triggered as a user's choice would be. The INI text is read after
 * CloseForm, when the values in use have been saved.
 */
#include <QAction>
#include <string>

#include "platform/FileIo.h"
#include "support/GuiMainFormFixture.h"

namespace {

class SettingsMenuTest : public TMainFormFixture {
protected:
    QAction* Action(const char* name) const { return Form->findChild<QAction*>(name); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int r = 0; r < Probe().List().RowCount(); ++r)
            names.push_back(Probe().List().Cell(0, r));
        return names;
    }
};

// The view menu's check marks show the settings, and choosing an item changes the setting it
// shows (and the list with it).
TEST_F(SettingsMenuTest, TheViewMarksShowTheSettingsAndChoosingOneChangesIt) {
    Temp.Write("memo/a.txt", "a");
    Temp.Write("memo/b.txt", "b");
    StartForm();
    TSettings& s = Probe().Settings();
    const struct {
        const char* Name;
        bool (TSettings::*Get)() const;
        void (TSettings::*Set)(bool);
    } items[] = {{"MMVOrder", &TSettings::Descend, &TSettings::SetDescend},
                 {"MMVTime", &TSettings::TimeFirst, &TSettings::SetTimeFirst},
                 {"MMVLogical", &TSettings::Logical, &TSettings::SetLogical}};
    // Each pass ends with the value it began with: the setter flips it and restores it, then two
    // triggers do the same. The name order checked after the loop relies on that.
    for (const auto& item : items) {
        SCOPED_TRACE(item.Name);
        QAction* action = Action(item.Name);
        ASSERT_NE(action, nullptr);
        const bool before = (s.*item.Get)();
        EXPECT_EQ(action->isChecked(), before);
        (s.*item.Set)(!before);
        EXPECT_EQ(action->isChecked(), !before);
        (s.*item.Set)(before);
        EXPECT_EQ(action->isChecked(), before);
        action->trigger();
        EXPECT_EQ((s.*item.Get)(), !before);
        EXPECT_EQ(action->isChecked(), !before);
        action->trigger();
        EXPECT_EQ((s.*item.Get)(), before);
        EXPECT_EQ(action->isChecked(), before);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
    Action("MMVOrder")->trigger();
    EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "a.txt"}));
    CloseForm();
    EXPECT_NE(IniText().find("Descend=1\r\n"), std::string::npos) << IniText();
}

// A hand-edited memo length past what a cell can draw: the window's memo and the export's hold
// the same bytes.
TEST_F(SettingsMenuTest, TheWindowAndTheExportHoldAMemoToTheSameLength) {
    Temp.Write("memo/long.txt", std::string(6000, 'a'));
    ASSERT_TRUE(Temp.Write("app/vellitor.INI", "[Config]\r\nLength=5000\r\n"));
    StartForm();
    RunIdle();
    const std::string shown = Probe().List().Cell(2, 0);
    EXPECT_EQ(shown, std::string(4096, 'a'));
    Dialogs.Files = {TFileAnswer::Native(Temp.Join("list.txt"))};
    Action("MMLFile")->trigger();
    std::string exported;
    ASSERT_TRUE(ReadWholeFile(TNativePath(Temp.Join("list.txt")), exported));
    // Skipping the 8 characters of the name makes the first 'a' after it the start of the memo,
    // which runs to the next line break; whatever stands between the two must hold no 'a'.
    const size_t memo = exported.find('a', exported.find("long.txt") + 8);
    ASSERT_NE(memo, std::string::npos) << exported;
    const std::string line = exported.substr(memo, exported.find_first_of("\r\n", memo) - memo);
    EXPECT_EQ(line.size(), shown.size());
    EXPECT_TRUE(line == shown) << "the export's memo is not the window's";
    CloseForm();
    EXPECT_NE(IniText().find("Length=5000\r\n"), std::string::npos) << IniText();
}

} // namespace
