/*
 * Checks where a window opens when its saved place may lie off the current screens. The first
 * tests call VisiblePlace directly with a frame, a title bar height and a list of screen
 * rectangles, so they depend on no real display. The last test takes the whole path instead: it
 * writes a place into the INI file, starts the main form and compares the resulting frame with the
 * primary screen.
 */
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <gtest/gtest.h>
#include <vector>

#include "app/WindowPlace.h"
#include "support/GuiMainFormFixture.h"

namespace {

// A 421 x 325 frame (title bar 30) placed by the settings, on screens that may no longer show it.
TEST(WindowPlaceTest, TheWholeTitleBarComesOnAScreenAndTheSizeStays) {
    const QRect small(0, 0, 1280, 1024), wide(1280, 0, 1920, 1080), panel(0, 32, 1280, 992);
    // low starts at y 600, so the area to the right of small and above that row belongs to no
    // screen.
    const QRect left(-1920, 0, 1920, 1080), low(1280, 600, 1024, 768);
    const struct {
        const char* Name;
        QPoint Saved;
        std::vector<QRect> Screens;
        QPoint Expected;
    } cases[] = {
        {"shown", {100, 120}, {small}, {100, 120}},
        {"its bottom off the screen: the title bar is whole", {100, 900}, {small}, {100, 900}},
        {"Left=1900 on a 1280 screen", {1900, 100}, {small}, {859, 100}},
        {"a few pixels shown", {1275, 100}, {small}, {859, 100}},
        {"the monitor on the right gone", {2500, 300}, {small}, {859, 300}},
        {"the monitor on the left gone", {-1500, 200}, {small}, {0, 200}},
        {"below the screen", {100, 3000}, {small}, {100, 699}},
        {"above the screen", {100, -10}, {small}, {100, 0}},
        {"far off diagonally", {-5000, -5000}, {small}, {0, 0}},
        {"under the panel", {100, 10}, {panel}, {100, 32}},
        {"across two screens", {1000, 100}, {small, wide}, {1000, 100}},
        {"on the second screen", {2500, 300}, {small, wide}, {2500, 300}},
        {"past the second screen", {3100, 300}, {small, wide}, {2779, 300}},
        {"on a screen left of the first", {-1000, 50}, {left, small}, {-1000, 50}},
        {"in the gap beside a lower screen", {1400, 200}, {small, low}, {1400, 600}},
        {"the title bar half in the gap", {1100, 580}, {small, low}, {1280, 600}},
        {"at another scale: twice as far", {2 * 900, 2 * 500}, {small}, {859, 699}},
        {"no screen", {5000, 5000}, {}, {5000, 5000}},
    };
    for (const auto& c : cases) {
        // A place that has to move brings the whole frame in, not just its bar: on the 1280 x 1024
        // screen the furthest place is 1280 - 421 = 859 across and 1024 - 325 = 699 down. In the
        // gap case, going 400 down to low is shorter than going 541 left to small.
        const QRect frame(c.Saved, QSize(421, 325));
        EXPECT_EQ(VisiblePlace(frame, 30, c.Screens), c.Expected) << c.Name;
    }
}

// A window larger than the screen: its top-left corner (the title bar's start) on the screen.
TEST(WindowPlaceTest, AWindowLargerThanTheScreenShowsItsTopLeftCorner) {
    const QRect screen(0, 0, 800, 600);
    EXPECT_EQ(VisiblePlace(QRect(900, 700, 1600, 1200), 30, {screen}), QPoint(0, 0));
    // Only the axis that does not fit changes: 50 + 400 is within 600, so y stays at 50.
    EXPECT_EQ(VisiblePlace(QRect(-100, 50, 1600, 400), 30, {screen}), QPoint(0, 50));
}

// A suite of its own is needed because googletest does not let TEST and TEST_F share a suite name.
class WindowOpensOnScreenTest : public TMainFormFixture {};

// A place the screen shows is the settings' own; one it does not show is moved onto it whole.
TEST_F(WindowOpensOnScreenTest, ASavedPlaceNoScreenShowsOpensOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        int Left, Top;
        bool Kept;
    } cases[] = {{100, 120, true},
                 {screen.right() - 500, screen.bottom() - 100, true},
                 {screen.right() + 620, 100, false},
                 {screen.right() - 4, 100, false},
                 {100, screen.bottom() + 1000, false},
                 {-5000, -20, false}};
    for (const auto& c : cases) {
        const std::string left = std::to_string(c.Left), top = std::to_string(c.Top);
        SCOPED_TRACE("Left=" + left + " Top=" + top);
        // Left and Top place the frame's corner, while Right and Bottom add the size without the
        // frame, which is what size() returns below.
        Temp.Write("app/vellitor.INI", "[Window]\r\nLeft=" + left + "\r\nTop=" + top +
                                           "\r\nRight=" + std::to_string(c.Left + 421) +
                                           "\r\nBottom=" + std::to_string(c.Top + 295) + "\r\n");
        StartForm();
        const QRect frame = Form->frameGeometry();
        EXPECT_EQ(Form->size(), QSize(421, 295));
        if (c.Kept) {
            EXPECT_EQ(frame.topLeft(), QPoint(c.Left, c.Top));
        } else {
            // The bar runs from the frame's top through the first row of the client area.
            const QRect bar(frame.topLeft(),
                            QSize(frame.width(), Form->geometry().top() - frame.top() + 1));
            EXPECT_TRUE(screen.contains(bar)) << frame.x() << "," << frame.y();
            EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
        }
        // The form must go before the next case, which writes another place and starts a new form.
        Form.reset();
    }
}

} // namespace
