#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>

#include "app/DirListBox.h"
#include "app/FileGrid.h"
#include "support/GuiMainFormFixture.h"

namespace {

class LayoutTest : public TMainFormFixture {
protected:
    void SetUp() override {
        TMainFormFixture::SetUp();
        StartForm();
    }
    void Move(int x) { Form->BasePanelMouseMove(Form->BasePanel, x, 10); }
    void Down(int x, Qt::MouseButton b = Qt::LeftButton) {
        Form->BasePanelMouseDown(Form->BasePanel, b, x, 10);
    }
    void Up(Qt::MouseButton b = Qt::LeftButton) { Form->BasePanelMouseUp(Form->BasePanel, b); }
};

TEST_F(LayoutTest, HitZonesAreFivePixelsAndTheLowerBorderWins) {
    struct {
        int X, Border;
    } cases[] = {{117, 0}, {118, 1}, {120, 1}, {122, 1}, {123, 0}, {213, 2}, {217, 2}, {308, 3}};
    for (auto& c : cases) {
        Form->HitBorder({c.X, 0});
        EXPECT_EQ(Form->DragBorder, c.Border) << c.X;
    }
    Form->Borders = {0, 120, 215, 218};
    Form->HitBorder({217, 5});
    EXPECT_EQ(Form->DragBorder, 2);
}

TEST_F(LayoutTest, PressAndTwoMovesChangeNothing) {
    Move(120);
    Down(120);
    EXPECT_TRUE(Form->SplitBar->isVisible());
    Move(150);
    Move(160);
    Up();
    EXPECT_EQ(Form->DragState, 0);
    EXPECT_FALSE(Form->SplitBar->isVisible());
    EXPECT_EQ(Form->Borders[1], 120);
}

TEST_F(LayoutTest, ADragMovesTheBorderAndTheOnesAfterIt) {
    Move(215);
    Down(215);
    Move(220);
    Move(230);
    Move(245); // third move: the bar follows
    EXPECT_EQ(Form->SplitBar->x(), 245);
    Up(Qt::RightButton); // ignored
    EXPECT_EQ(Form->DragState, 3);
    Up();
    EXPECT_EQ(Form->Borders[2], 245);
    EXPECT_EQ(Form->Borders[3], 340);
    EXPECT_EQ(Form->FileGrid->ColWidth(0), 125);
    EXPECT_EQ(Form->FileGrid->ColWidth(1), 95);
    EXPECT_GE(Form->FileGrid->ColWidth(2), 40);
}

TEST_F(LayoutTest, BorderOneStopsAtTheLastPositionRightOf80) {
    Move(120);
    Down(120);
    Move(119);
    Move(118);
    Move(85); // dx -35: 85
    Move(70); // dx -50: 70 < 80, the bar stays
    EXPECT_EQ(Form->SplitBar->x(), 85);
    Up();
    EXPECT_EQ(Form->Borders[1], 85);
    EXPECT_EQ(Form->FileGrid->x(), 85);
    EXPECT_EQ(Form->DirList->width(), 83);
}

TEST_F(LayoutTest, RealMouseEventsOnTheGridDragTheNameColumn) {
    QWidget* viewport = Form->FileGrid->viewport();
    QPoint inGrid = viewport->mapFrom(Form->BasePanel, QPoint(215, 20));
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
                    ulong stamp) {
        QMouseEvent e(type, p, viewport->mapToGlobal(p), button, buttons, Qt::NoModifier);
        e.setTimestamp(stamp);
        QCoreApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseMove, inGrid, Qt::NoButton, Qt::NoButton, 1);
    EXPECT_EQ(Form->DragBorder, 2);
    send(QEvent::MouseButtonPress, inGrid, Qt::LeftButton, Qt::LeftButton, 2);
    for (int i = 1; i <= 4; ++i)
        send(QEvent::MouseMove, inGrid + QPoint(5 * i, 0), Qt::NoButton, Qt::LeftButton, 2 + i);
    send(QEvent::MouseButtonRelease, inGrid + QPoint(20, 0), Qt::LeftButton, Qt::NoButton, 10);
    EXPECT_EQ(Form->Borders[2], 235);
}

TEST_F(LayoutTest, TheClientAreaKeepsItsMinimumSize) {
    Form->resize(100, 300);
    QApplication::processEvents();
    EXPECT_GE(Form->BasePanel->width(), 160);
    EXPECT_GE(Form->BasePanel->height(), 160);
    EXPECT_EQ(Form->FileGrid->x(), Form->Borders[1]);
    EXPECT_GE(Form->FileGrid->ColWidth(2), 40);
}

TEST_F(LayoutTest, FontMetricsSizeRowsAndTabs) {
    QFont font = Form->font();
    font.setPixelSize(12);
    Form->setFont(font);
    Form->ApplyFontMetrics();
    EXPECT_EQ(Form->FileGrid->DefaultRowHeight(), 14);
    ASSERT_EQ(Form->DirList->ItemHeight(), 16);
    EXPECT_EQ(Form->DrvTabs->height(), 25);
    EXPECT_EQ(Form->DirList->y(), 4 + 25);
    if (Form->DrvTabs->count() > 0) {
        EXPECT_EQ(Form->DrvTabs->tabRect(0).height(), 18);
        EXPECT_EQ(Form->DrvTabs->tabRect(0).width(), 22);
    }
}

TEST_F(LayoutTest, TheFontCommandAppliesTheChosenFont) {
    QFont big = Form->font();
    big.setPixelSize(20);
    Dialogs.Fonts = {big, std::nullopt};
    Form->MMCFontClick();
    EXPECT_EQ(Form->FileGrid->DefaultRowHeight(), 22);
    Form->MMCFontClick(); // cancel changes nothing
    EXPECT_EQ(Form->FileGrid->DefaultRowHeight(), 22);
}

} // namespace
