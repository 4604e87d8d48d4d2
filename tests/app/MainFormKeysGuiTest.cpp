/*
 * Checks how keys move the focus between the drive tabs, the directory list and the grid, and how
 * they move the selected file inside the grid. SetUp opens the same crowded window for each test.
 * Keys go to whichever control has the focus, so a test sets the focus first and each key acts on
 * the state the last one left. Throughout, the grid must stay at its left edge.
 */
#include <QApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "gui/DirListBox.h"
#include "gui/FileGrid.h"
#include "support/GuiMainFormFixture.h"

namespace {

// A window whose grid holds more files than it shows, with memos that run past its right edge.
class KeysTest : public TMainFormFixture {
protected:
    // The order matters: the files must exist before StartForm lists them, and RunIdle then fills
    // in the memos that make the rows wide. The window must be active at the end, because without
    // an active window Qt reports no focus widget and Key would have nothing to send to.
    void SetUp() override {
        TMainFormFixture::SetUp();
        // Counting from 100 keeps the numbers at three digits, readme_100 to readme_139, so name
        // order is also number order.
        for (int i = 0; i < 40; ++i)
            Temp.Write("memo/readme_" + std::to_string(100 + i) + ".html",
                       "a memo long enough to run past the right edge of the grid " +
                           std::to_string(i));
        Temp.MakeDir("memo/sub");
        StartForm();
        RunIdle();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    // A control other than the three gives its class name, so a failed check tells where the focus
    // went instead.
    std::string Focused() const {
        QWidget* w = QApplication::focusWidget();
        return w == Probe().DrvTabs()    ? "DrvTabs"
               : w == Probe().DirList()  ? "DirList"
               : w == Probe().FileGrid() ? "FileGrid"
               : w                       ? w->metaObject()->className()
                                         : "none";
    }
    // The focus widget is looked up anew for each key, so after a Tab the next key goes to the
    // control just reached.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Sideways, the grid shows the name column at its left edge.
    void ExpectNotScrolledSideways(const std::string& after) {
        EXPECT_EQ(Probe().FileGrid()->horizontalScrollBar()->value(), 0) << after;
        // The column's place in the viewport is checked besides the scroll bar, so a shift that
        // the bar's value does not show is caught too.
        EXPECT_EQ(Probe().FileGrid()->columnViewportPosition(0), 0) << after;
    }
};

TEST_F(KeysTest, TabAndShiftTabGoRoundTheTabsTheListAndTheGrid) {
    Probe().DrvTabs()->setFocus();
    ASSERT_EQ(Focused(), "DrvTabs");
    // Five steps go round once and on to the grid again, so the way back from the grid to the tabs
    // is included.
    for (const char* next : {"DirList", "FileGrid", "DrvTabs", "DirList", "FileGrid"}) {
        Key(Qt::Key_Tab);
        EXPECT_EQ(Focused(), next);
    }
    Key(Qt::Key_Tab); // leaving the grid neither moves its row nor scrolls it
    EXPECT_EQ(Probe().List().Selected(), 0);
    ExpectNotScrolledSideways("Tab");
    for (const char* next : {"FileGrid", "DirList", "DrvTabs", "FileGrid"}) {
        // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, so both are sent. The
        // round starts at the tabs, which the last Tab reached, and so begins with the grid.
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(Focused(), next);
    }
}

// What the focused control looks like differs from what it looks like without the focus.
TEST_F(KeysTest, TheFocusedControlShowsAFocusFrame) {
    struct {
        const char* Name;
        QWidget* Control;
        QPoint Frame; // a point of the focus frame
    } cases[] = {{"DrvTabs", Probe().DrvTabs(), {2, 9}},
                 {"DirList", Probe().DirList(), {0, Probe().DirList()->height() - 5}},
                 {"FileGrid", Probe().FileGrid(), {0, Probe().FileGrid()->height() - 5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Control->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(c.Control->hasFocus());
        QRgb focused = c.Control->grab().toImage().pixel(c.Frame);
        // The focus goes to the menu bar first. clearFocus then does nothing if the control has
        // already lost it, and drops it otherwise.
        Form->menuBar()->setFocus(Qt::OtherFocusReason);
        c.Control->clearFocus();
        ASSERT_FALSE(c.Control->hasFocus());
        QRgb unfocused = c.Control->grab().toImage().pixel(c.Frame);
        EXPECT_NE(focused, unfocused);
    }
}

// Rows, not cells: the keys move between files, Home and End to the first and the last; nothing
// ever scrolls the grid sideways.
TEST_F(KeysTest, KeysMoveBetweenFilesAndNeverScrollSideways) {
    Probe().FileGrid()->setFocus();
    // With the 40 files of SetUp this is 39.
    int last = Probe().List().RowCount() - 1;
    // The cases build on each other: each starts at the row the one before left. Down gives 1
    // because Home came before it, and Up gives last - 1 because Ctrl+End did. Right and Left must
    // leave the row as it is.
    const struct {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Row;
    } cases[] = {{"End", Qt::Key_End, Qt::NoModifier, last},
                 {"Right", Qt::Key_Right, Qt::NoModifier, last},
                 {"Home", Qt::Key_Home, Qt::NoModifier, 0},
                 {"Down", Qt::Key_Down, Qt::NoModifier, 1},
                 {"Right", Qt::Key_Right, Qt::NoModifier, 1},
                 {"Left", Qt::Key_Left, Qt::NoModifier, 1},
                 {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, last},
                 {"Up", Qt::Key_Up, Qt::NoModifier, last - 1},
                 {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0}};
    for (const auto& c : cases) {
        Key(c.Key, c.Modifiers);
        EXPECT_EQ(Probe().List().Selected(), c.Row) << c.Name;
        EXPECT_EQ(Probe().FileGrid()->currentIndex().row(), c.Row) << c.Name;
        ExpectNotScrolledSideways(c.Name);
    }
    EXPECT_EQ(Probe().FileGrid()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The columns must be wider than the viewport. If they all fitted, there would be nothing to
    // scroll and the checks above would prove nothing.
    ASSERT_GT(Probe().FileGrid()->horizontalHeader()->length(),
              Probe().FileGrid()->viewport()->width());
    // Bringing a cell of the wide memo column into view would normally scroll a Qt table sideways.
    // Asking for it directly tests this without a key.
    Probe().FileGrid()->scrollTo(Probe().FileGrid()->model()->index(5, 2));
    ExpectNotScrolledSideways("scrollTo of a memo cell");
}

} // namespace
