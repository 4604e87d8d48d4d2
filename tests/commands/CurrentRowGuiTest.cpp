#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>

#include "app/FileGrid.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiWait.h"

namespace {

// The window on a-e.txt, active, driven as the user drives it: the arrow keys, the menu by its
// access letters or by the mouse.
class CurrentRowTest : public TMainFormFixture {
protected:
    void SetUp() override {
        TMainFormFixture::SetUp();
        for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
            Temp.Write(std::string("memo/") + n, n);
        Temp.MakeDir("other");
        StartForm();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Probe().FileGrid()->setFocus();
    }
    std::string Current() const { return Probe().List().Cell(0, Probe().List().Selected()); }
    std::string Highlighted() const {
        return Probe().List().Cell(0, Probe().FileGrid()->currentIndex().row());
    }
    // Alt+F opens the file menu, the item's letter chooses it.
    void ByKeys(Qt::Key letter) {
        // The offscreen platform activates no window again when a menu closes; a window manager
        // does.
        Form->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == Form.get(); }));
        QTest::keyClick(Probe().FileGrid(), Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), letter);
        WaitUntil([] { return QApplication::activePopupWidget() == nullptr; });
    }
    // A click on the file menu's title, then on the item.
    void ByMouse(QAction* item) {
        QMenuBar* bar = Form->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(Probe().MMFile()->menuAction()).center());
        ASSERT_TRUE(WaitUntil([&] { return Probe().MMFile()->isVisible(); }));
        QTest::mouseClick(Probe().MMFile(), Qt::LeftButton, {},
                          Probe().MMFile()->actionGeometry(item).center());
        WaitUntil([] { return QApplication::activePopupWidget() == nullptr; });
    }
};

// The file that followed the one taken out is current (the last one when the last was taken), so
// taking files out one after another skips none.
TEST_F(CurrentRowTest, AfterDeleteOrMoveTheFollowingFileIsCurrent) {
    QTest::keyClick(Probe().FileGrid(), Qt::Key_Down);
    ASSERT_EQ(Current(), "b.txt");
    QAction* del = Form->findChild<QAction*>("MMFDelete");
    QAction* move = Form->findChild<QAction*>("MMFMove");
    ASSERT_TRUE(del && move);
    const struct {
        const char* Name;
        std::function<void()> Act;
        const char* Gone;
        const char* Then;
    } steps[] = {
        {"Alt+F D", [&] { ByKeys(Qt::Key_D); }, "b.txt", "c.txt"},
        {"Alt+F M", [&] { ByKeys(Qt::Key_M); }, "c.txt", "d.txt"},
        {"menu 削除", [&] { ByMouse(del); }, "d.txt", "e.txt"},
        {"menu 移動", [&] { ByMouse(move); }, "e.txt", "a.txt"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        Dialogs.Confirms = {true};
        Dialogs.Files = {std::string("C:\\other\\") + s.Gone};
        s.Act();
        ASSERT_EQ(Dialogs.Calls.size(), 1u);
        const std::string& asked = Dialogs.Calls[0].Text; // the confirmation, the target's name
        EXPECT_EQ(asked.substr(asked.size() - 5), s.Gone);
        Dialogs.Calls.clear();
        EXPECT_EQ(Current(), s.Then);
        EXPECT_EQ(Highlighted(), s.Then);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

} // namespace
