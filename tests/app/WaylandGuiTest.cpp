#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <functional>

#include "gui/HelpViewer.h"
#include "platform/FileIo.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiMenuAction.h"
#include "support/GuiWait.h"

// A Wayland compositor places every window itself and tells no program where it is. These tests
// run as clients of weston (tests/support/run-under-weston.sh) and are skipped elsewhere.

namespace {

class WaylandTest : public TMainFormFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "wayland")
            GTEST_SKIP() << "needs a Wayland compositor";
        TMainFormFixture::SetUp();
    }
    std::string Content(const std::string& rel) const {
        std::string text;
        ReadWholeFile(TNativePath(Temp.Join(rel)), text);
        return text;
    }
};

// The window opens at the size saved and lists; the commands work; the exit command saves the new
// size at the place the file held, which an X11 session takes up again.
TEST_F(WaylandTest, TheWindowListsRunsCommandsAndSavesItsSizeButNotAPlace) {
    ASSERT_TRUE(Temp.Write("app/vellitor.INI",
                           "[Window]\r\nLeft=10\r\nTop=20\r\nRight=610\r\nBottom=420\r\n"));
    ASSERT_TRUE(Temp.Write("memo/a.txt", "first memo"));
    ASSERT_TRUE(Temp.Write("memo/b.txt", "second memo"));
    StartForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    EXPECT_EQ(Form->size(), QSize(600, 400));
    RunIdle();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(Probe().List().Cell(2, 0), "first memo");

    TriggerAction(*Form, "MMVOrder");
    EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "a.txt"}));
    Probe().List().Select(0);
    Dialogs.Inputs = {std::string("c.txt")};
    TriggerAction(*Form, "MMFRename");
    EXPECT_EQ(Names(), (std::vector<std::string>{"c.txt", "a.txt"}));
    ASSERT_TRUE(Temp.MakeDir("out"));
    Dialogs.Files = {std::string("C:\\out\\list.txt")};
    Probe().MMLFile()->trigger();
    EXPECT_NE(Content("out/list.txt").find("c.txt"), std::string::npos);
    TriggerAction(*Form, "MMHTopic");
    ASSERT_NE(HelpViewerWindow(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(HelpViewerWindow()));

    Form->resize(640, 450);
    ASSERT_TRUE(WaitUntil([&] { return Form->size() == QSize(640, 450); }));
    TriggerAction(*Form, "MMFExit");
    EXPECT_FALSE(Form->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpViewerWindow(), nullptr);
    EXPECT_TRUE(Dialogs.Of("error").empty());
    const std::string ini = IniText();
    EXPECT_NE(ini.find("[Window]\r\nLeft=10\r\nTop=20\r\nRight=650\r\nBottom=470\r\n"),
              std::string::npos)
        << ini;
    EXPECT_NE(ini.find("Descend=1\r\n"), std::string::npos) << ini;
}

// Without a place in the file the window's size is saved at the centre of the screen, where an
// X11 session would open it.
TEST_F(WaylandTest, WithoutASavedPlaceTheCentreOfTheScreenIsSaved) {
    StartForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    EXPECT_EQ(Form->size(), QSize(421, 295));
    TriggerAction(*Form, "MMFExit");
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const int left = (screen.width() - 421) / 2, top = (screen.height() - 295) / 2;
    const std::string window = "[Window]\r\nLeft=" + std::to_string(left) +
                               "\r\nTop=" + std::to_string(top) +
                               "\r\nRight=" + std::to_string(left + 421) +
                               "\r\nBottom=" + std::to_string(top + 295) + "\r\n";
    EXPECT_NE(IniText().find(window), std::string::npos) << IniText();
}

} // namespace
