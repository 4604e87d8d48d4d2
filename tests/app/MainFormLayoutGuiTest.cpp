/*
 * Checks the draggable column borders, the sizes worked out from the font, and the font command.
 * Most border tests call the layout's mouse handlers through Move, Down and Up, and one sends real
 * events to the grid. Each drag starts with a move onto a border, which sets DragBorder, and then
 * goes through press, moves and release. The font tests queue answers for the font box and compare
 * the window, its controls and the saved settings, and the last one works with Qt's own dialog.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>

#include "gui/DirListBox.h"
#include "gui/FileGrid.h"
#include "gui/QtDialogs.h"
#include "platform/Cp932.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiMenuAction.h"

namespace {

class LayoutTest : public TMainFormFixture {
protected:
    void SetUp() override {
        TMainFormFixture::SetUp();
        StartForm();
    }
    // The helpers take x in the coordinates of BasePanel, the same ones the borders are given in;
    // y stays at 10.
    void Move(int x) { Probe().Layout().BasePanelMouseMove(Probe().BasePanel(), x, 10); }
    void Down(int x, Qt::MouseButton b = Qt::LeftButton) {
        Probe().Layout().BasePanelMouseDown(Probe().BasePanel(), b, x, 10);
    }
    void Up(Qt::MouseButton b = Qt::LeftButton) {
        Probe().Layout().BasePanelMouseUp(Probe().BasePanel(), b);
    }
};

// A zone reaches two pixels to each side of its border: 118 to 122 belong to the border at 120,
// while 117 and 123 belong to none.
TEST_F(LayoutTest, HitZonesAreFivePixelsAndTheLowerBorderWins) {
    struct {
        int X, Border;
    } cases[] = {{117, 0}, {118, 1}, {120, 1}, {122, 1}, {123, 0}, {213, 2}, {217, 2}, {308, 3}};
    for (auto& c : cases) {
        Probe().Layout().HitBorder({c.X, 0});
        EXPECT_EQ(Probe().DragBorder(), c.Border) << c.X;
    }
    // Borders 2 and 3 are put three pixels apart, so their zones, 213 to 217 and 216 to 220,
    // overlap. 217 lies in both and must go to border 2.
    Probe().SetBorders({0, 120, 215, 218});
    Probe().Layout().HitBorder({217, 5});
    EXPECT_EQ(Probe().DragBorder(), 2);
}

TEST_F(LayoutTest, PressAndTwoMovesChangeNothing) {
    Move(120);
    Down(120);
    EXPECT_TRUE(Probe().SplitBar()->isVisible());
    // These moves go 30 and 40 pixels from the press, so it is their number and not the distance
    // that keeps the border in place. A click with a shaky hand thus changes nothing.
    Move(150);
    Move(160);
    Up();
    EXPECT_EQ(Probe().DragState(), 0);
    EXPECT_FALSE(Probe().SplitBar()->isVisible());
    EXPECT_EQ(Probe().Borders()[1], 120);
}

TEST_F(LayoutTest, ADragMovesTheBorderAndTheOnesAfterIt) {
    Move(215);
    Down(215);
    Move(220);
    Move(230);
    Move(245); // third move: the bar follows
    EXPECT_EQ(Probe().SplitBar()->x(), 245);
    // Releasing another button must not end a drag begun with the left one, so the state is still
    // 3 afterwards.
    Up(Qt::RightButton); // ignored
    EXPECT_EQ(Probe().DragState(), 3);
    Up();
    // Border 3 moves by the same 30 pixels, from 310 to 340. The name column grows to 245 - 120 =
    // 125, the info column keeps 340 - 245 = 95, and the memo column gives way, though not below
    // 40.
    EXPECT_EQ(Probe().Borders()[2], 245);
    EXPECT_EQ(Probe().Borders()[3], 340);
    EXPECT_EQ(Probe().FileGrid()->ColWidth(0), 125);
    EXPECT_EQ(Probe().FileGrid()->ColWidth(1), 95);
    EXPECT_GE(Probe().FileGrid()->ColWidth(2), 40);
}

TEST_F(LayoutTest, BorderOneStopsAtTheLastPositionRightOf80) {
    Move(120);
    Down(120);
    Move(119);
    Move(118);
    Move(85); // dx -35: 85
    Move(70); // dx -50: 70 < 80, the bar stays
    EXPECT_EQ(Probe().SplitBar()->x(), 85);
    // The release takes the position of the bar, 85, and not that of the pointer, 70. Border 1 is
    // also the left edge of the grid, and the directory list ends two pixels before it, at 83.
    Up();
    EXPECT_EQ(Probe().Borders()[1], 85);
    EXPECT_EQ(Probe().FileGrid()->x(), 85);
    EXPECT_EQ(Probe().DirList()->width(), 83);
}

TEST_F(LayoutTest, RealMouseEventsOnTheGridDragTheNameColumn) {
    QWidget* viewport = Probe().FileGrid()->viewport();
    // Border 2 is at 215 in the panel, but the events go to the grid's viewport, so the point is
    // mapped into its coordinates.
    QPoint inGrid = viewport->mapFrom(Probe().BasePanel(), QPoint(215, 20));
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
                    ulong stamp) {
        // Qt expects the button that caused the event and the buttons held during it as separate
        // values: a move has no causing button, and a release no longer counts its own as held.
        // The stamps rise from event to event, as those of real input do.
        QMouseEvent e(type, p, viewport->mapToGlobal(p), button, buttons, Qt::NoModifier);
        e.setTimestamp(stamp);
        QCoreApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseMove, inGrid, Qt::NoButton, Qt::NoButton, 1);
    EXPECT_EQ(Probe().DragBorder(), 2);
    send(QEvent::MouseButtonPress, inGrid, Qt::LeftButton, Qt::LeftButton, 2);
    // Four moves of 5 pixels, because the first two of a drag have no effect. The last one and the
    // release are at 215 + 20 = 235.
    for (int i = 1; i <= 4; ++i)
        send(QEvent::MouseMove, inGrid + QPoint(5 * i, 0), Qt::NoButton, Qt::LeftButton, 2 + i);
    send(QEvent::MouseButtonRelease, inGrid + QPoint(20, 0), Qt::LeftButton, Qt::NoButton, 10);
    EXPECT_EQ(Probe().Borders()[2], 235);
}

TEST_F(LayoutTest, TheClientAreaKeepsItsMinimumSize) {
    // The width asked for is below the 160 pixels the panel must keep, so the panel has to come
    // out wider than requested.
    Form->resize(100, 300);
    QApplication::processEvents();
    EXPECT_GE(Probe().BasePanel()->width(), 160);
    EXPECT_GE(Probe().BasePanel()->height(), 160);
    EXPECT_EQ(Probe().FileGrid()->x(), Probe().Borders()[1]);
    EXPECT_GE(Probe().FileGrid()->ColWidth(2), 40);
}

TEST_F(LayoutTest, FontMetricsSizeRowsAndTabs) {
    QFont font = Form->font();
    // A size in pixels, unlike one in points, does not depend on the screen's resolution, so the
    // heights below can be fixed numbers.
    font.setPixelSize(12);
    Form->setFont(font);
    Probe().Layout().ApplyFontMetrics();
    // A row is two pixels higher than the font: 12 + 2 = 14 here, and 20 + 2 = 22 in the font
    // command's test.
    EXPECT_EQ(Probe().FileGrid()->DefaultRowHeight(), 14);
    ASSERT_EQ(Probe().DirList()->ItemHeight(), 16);
    EXPECT_EQ(Probe().DrvTabs()->height(), 25);
    EXPECT_EQ(Probe().DirList()->y(), 4 + 25);
    // tabRect gives no usable rectangle when there is no tab, so the tab size is checked if there
    // is one.
    if (Probe().DrvTabs()->count() > 0) {
        EXPECT_EQ(Probe().DrvTabs()->tabRect(0).height(), 18);
        EXPECT_EQ(Probe().DrvTabs()->tabRect(0).width(), 22);
    }
}

TEST_F(LayoutTest, TheFontCommandAppliesTheChosenFont) {
    QFont big = Form->font();
    big.setPixelSize(20);
    // The answers are used in order: a font for the first command, a cancel for the second.
    Dialogs.Fonts = {big, std::nullopt};
    TriggerAction(*Form, "MMCFont");
    EXPECT_EQ(Probe().FileGrid()->DefaultRowHeight(), 22);
    TriggerAction(*Form, "MMCFont"); // cancel changes nothing
    EXPECT_EQ(Probe().FileGrid()->DefaultRowHeight(), 22);
}

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// An installed family that stands in for no settings name.
QString PlainFamily() {
    // The second condition drops families that Qt would draw with another one, as such a name
    // would not come back from the dialog unchanged. If no family is left the result is empty,
    // which the caller checks before using it.
    for (const QString& family : QFontDatabase::families())
        if (!family.startsWith("IPA") && QFontInfo(QFont(family)).family() == family)
            return family;
    return {};
}

// Every control, and every drop-down as the menu bar, takes the chosen font at once, so a small
// font's text fits the rows sized from it.
TEST_F(LayoutTest, TheChosenFontReachesEveryControlAndTheMenus) {
    // The viewport is listed beside its grid because it is a widget with a font of its own, which
    // could differ from the grid's.
    std::vector<std::pair<std::string, QWidget*>> controls = {
        {"BasePanel", Probe().BasePanel()},
        {"DrvTabs", Probe().DrvTabs()},
        {"DirList", Probe().DirList()},
        {"FileGrid", Probe().FileGrid()},
        {"FileGrid viewport", Probe().FileGrid()->viewport()},
        {"menu bar", Form->menuBar()}};
    for (QMenu* m : {Probe().MMFile(), Probe().MMList(), Probe().MMView(), Probe().MMConfig(),
                     Probe().MMHelp()})
        controls.push_back({m->objectName().toStdString(), m});
    auto expectFont = [&](const QFont& f) {
        for (auto& [name, w] : controls) {
            EXPECT_EQ(w->font().family(), f.family()) << name;
            EXPECT_EQ(w->font().pointSize(), f.pointSize()) << name;
            EXPECT_EQ(w->font().bold(), f.bold()) << name;
        }
    };
    expectFont(QFont(Q("ＭＳ 明朝"), 9)); // from the start

    QFont small(Q("IPAGothic"), 7);
    // Bold differs from the font at the start, so the check also shows that the style is passed on
    // and not just family and size.
    small.setBold(true);
    Dialogs.Fonts = {small};
    TriggerAction(*Form, "MMCFont");
    EXPECT_EQ(Form->font().pointSize(), 7);
    expectFont(Form->font());
    EXPECT_LE(QFontMetrics(Probe().FileGrid()->font()).height(),
              Probe().FileGrid()->DefaultRowHeight());
    EXPECT_EQ(Probe().DirList()->ItemHeight(), 16); // 7 points still fit the design's 16 pixels
}

// The dialog is loaded with the family that draws the font; what comes back is kept under the name
// the settings use: the one the current font was set by, or the one a stand-in stands for.
TEST_F(LayoutTest, TheFontDialogShowsTheDrawnFamilyAndStandInsKeepTheirSettingsNames) {
    QString plain = PlainFamily();
    ASSERT_FALSE(plain.isEmpty());
    const QFont mincho(Q("ＭＳ 明朝"), 9);
    // Current is the font before the command, Chosen and Size are the dialog's answer, and Kept is
    // the family the window must have afterwards. For example, IPAGothic chosen while ＭＳ 明朝 is set
    // is kept as ＭＳ ゴシック, while a plain family keeps its own name.
    const struct {
        const char* Case;
        QFont Current;
        QString Chosen;
        int Size;
        QString Kept;
    } cases[] = {
        {"unchanged", mincho, QFontInfo(mincho).family(), 9, Q("ＭＳ 明朝")},
        {"another size", mincho, Q("IPAMincho"), 12, Q("ＭＳ 明朝")},
        {"another stand-in", mincho, Q("IPAGothic"), 9, Q("ＭＳ ゴシック")},
        {"a plain family", mincho, plain, 10, plain},
        {"back to a stand-in", QFont(plain, 10), Q("IPAMincho"), 9, Q("ＭＳ 明朝")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        QFont current = c.Current;
        // Makes the font differ from a plain one, so that the dialog is seen to receive the style
        // as well.
        current.setBold(true);
        Form->setFont(current);
        Dialogs.Fonts = {QFont(c.Chosen, c.Size)};
        TriggerAction(*Form, "MMCFont");
        // The calls of earlier cases stay in the record, so the last one belongs to this case.
        QFont shown = Dialogs.Of("font").back().Font;
        EXPECT_EQ(shown.family(), QFontInfo(current).family());
        EXPECT_NE(shown.family(), Q("ＭＳ 明朝"));
        EXPECT_EQ(shown.pointSize(), current.pointSize());
        EXPECT_TRUE(shown.bold());
        EXPECT_EQ(Form->font().family(), c.Kept);
        EXPECT_EQ(Form->font().pointSize(), c.Size);
    }
}

// Not based on LayoutTest, whose SetUp would already have opened a window with the scripted
// dialogs.
class RealFontDialogTest : public TMainFormFixture {};

// Qt's own font dialog opens at the font as drawn, and OK there changes no setting.
TEST_F(RealFontDialogTest, ItOpensAtTheDrawnFontAndAnUnchangedOkKeepsTheSettings) {
    TQtDialogs dialogs;
    Form = std::make_unique<TMainForm>(TMainFormEnv{&dialogs, TDosPath("C:\\app\\vellitor.exe")});
    Form->Start();
    QFont opened;
    // The command does not return while the modal dialog is open, so the answer must be set up
    // beforehand. The timer fires inside the dialog's own event loop, and opened is filled in by
    // the time TriggerAction returns.
    QTimer::singleShot(0, Form.get(), [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        opened = dialog->currentFont();
        dialog->accept();
    });
    QTimer::singleShot(5000, Form.get(), [] { // never hang the suite
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    TriggerAction(*Form, "MMCFont");
    EXPECT_EQ(opened.family(), QFontInfo(QFont(Q("ＭＳ 明朝"), 9)).family());
    EXPECT_EQ(opened.pointSize(), 9);
    // The dialog showed the family that draws the font, but the window and the file must still
    // have the name from the settings.
    EXPECT_EQ(Form->font().family(), Q("ＭＳ 明朝"));
    CloseForm();
    EXPECT_NE(IniText().find(Sjis("FontName=ＭＳ 明朝\r\nFontSize=9\r\nFontStyles=0\r\n")),
              std::string::npos);
    Form.reset(); // before the dialogs it was made with
}

} // namespace
