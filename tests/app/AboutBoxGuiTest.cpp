/*
 * Checks the about box in two ways. The fixture tests look at a box that is not shown: captions,
 * fonts, bounds, window flags and the icon's colours. The modal test opens a box through RunModal,
 * which queues its checks before ShowModal blocks, and ends it once by the OK button and once by
 * closing it.
 */
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "gui/AboutBox.h"
#include "gui/Application.h"

namespace {

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override { SetUpApplication(); }
    TAboutBox Box;
};

// One label expected in the panel; Bounds are relative to the label's parent, not to the box.
struct TControlCase {
    const char* Name;
    QRect Bounds;
    const char* Text;
    const char* Family; // nullptr: the box's own font
    int Pixels;
    bool Bold;
};

TEST_F(AboutBoxTest, ControlsHaveTheirCaptionsFontsAndBounds) {
    EXPECT_EQ(Box.windowTitle(), Q("ヴェリトル"));
    EXPECT_EQ(Box.size(), QSize(313, 167));
    EXPECT_EQ(Box.font().family(), Q("ＭＳ 明朝"));
    EXPECT_EQ(Box.font().pixelSize(), 12);
    Qt::WindowFlags flags = Box.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

    auto* panel = Box.findChild<QFrame*>("AboutPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(8, 8, 297, 121));
    EXPECT_EQ(panel->frameShadow(), QFrame::Sunken) << "lowered outer bevel";
    // QLabel derives from QFrame, so a label placed directly in the panel would match this search
    // too. The first match has to be the bevel's frame.
    auto* inner = panel->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->frameShadow(), QFrame::Raised) << "raised inner bevel";

    const TControlCase cases[] = {
        {"AboutName",
         {52, 22, 237, 19},
         "内容表示ファイラー『ヴェリトル』",
         "ＭＳ ゴシック",
         15,
         true},
        {"AboutVers", {52, 44, 237, 17}, "Ｓｋａｒｄｅｌ Ver. ２.０", nullptr, 12, false},
    };
    for (const TControlCase& c : cases) {
        // Adds the label's name to a failure. A missing label ends the whole test, as its pointer
        // is used next.
        SCOPED_TRACE(c.Name);
        auto* label = panel->findChild<QLabel*>(c.Name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry(), c.Bounds);
        EXPECT_EQ(label->text(), Q(c.Text));
        EXPECT_EQ(label->font().family(), c.Family ? Q(c.Family) : Box.font().family());
        EXPECT_EQ(label->font().pixelSize(), c.Pixels);
        EXPECT_EQ(label->font().bold(), c.Bold);
        EXPECT_EQ(label->alignment(), Qt::AlignCenter);
        EXPECT_FALSE(label->autoFillBackground());
        EXPECT_FALSE(label->wordWrap());
    }
    // The public members have to be the very labels that the search by name finds.
    EXPECT_EQ(Box.AboutName, panel->findChild<QLabel*>("AboutName"));
    EXPECT_EQ(Box.AboutVers, panel->findChild<QLabel*>("AboutVers"));

    EXPECT_EQ(Box.AboutImage->parentWidget(), panel);
    EXPECT_EQ(Box.AboutImage->geometry(), QRect(16, 24, 32, 32));
    EXPECT_EQ(Box.OKButton->parentWidget(), &Box);
    EXPECT_EQ(Box.OKButton->geometry(), QRect(128, 136, 57, 25));
    EXPECT_EQ(Box.OKButton->text(), "OK");
    EXPECT_EQ(Box.OKButton->font().family(), Q("ＭＳ 明朝"));
    EXPECT_EQ(Box.OKButton->font().pixelSize(), 16);
}

TEST_F(AboutBoxTest, ImageIsTheProgramsIconOf16ColoursAtMost) {
    QImage icon = Box.AboutImage->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    QSet<QRgb> colours;
    // Transparent pixels are left out, since their hidden colour would count as one more. The
    // lower bound of 2 catches a blank or one-coloured picture.
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) != 0)
                colours.insert(icon.pixel(x, y));
    EXPECT_GE(colours.size(), 2);
    EXPECT_LE(colours.size(), 16);
}

// Runs the box modally; while it is up, check sees it, then close ends it.
int RunModal(TAboutBox& box, const std::function<void()>& check,
             const std::function<void()>& close) {
    bool checked = false;
    // Queued before ShowModal, because that call returns only when the box is closed; the timer
    // fires in the box's event loop. The locals captured by reference are still alive then.
    QTimer::singleShot(0, &box, [&] {
        checked = true;
        check();
        close();
    });
    // -1 differs from the Rejected that the test expects, so a box that had to be ended here fails
    // the test. With the box as context, the timer cannot fire after the box is gone.
    QTimer::singleShot(5000, &box, [&] { box.done(-1); }); // never hang the suite
    int result = box.ShowModal();
    EXPECT_TRUE(checked);
    return result;
}

// Centred on the screen, not over its owner (where a dialog goes by default).
TEST(AboutBoxModalTest, ShowsModallyCentredAndOkOrTheCloseBoxEndsIt) {
    SetUpApplication();
    QWidget owner;
    // Small and in the corner, so a box centred over its owner would miss the expected place.
    owner.setGeometry(0, 0, 200, 100);
    owner.show();
    TAboutBox box(&owner);
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto whileShown = [&] {
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &box);
        QRect frame = box.frameGeometry();
        // On a screen 1024 wide, a frame 313 wide has to start at (1024 - 313) / 2 = 355.
        EXPECT_EQ(frame.x(), (screen.width() - frame.width()) / 2);
        EXPECT_EQ(frame.y(), (screen.height() - frame.height()) / 2);
    };
    // OK gives Rejected just as the close box does, so the result does not tell them apart.
    EXPECT_EQ(RunModal(box, whileShown, [&] { box.OKButton->click(); }), QDialog::Rejected);
    EXPECT_FALSE(box.isVisible());
    // The same box opens again, and its close box ends it too.
    EXPECT_EQ(RunModal(box, whileShown, [&] { box.close(); }), QDialog::Rejected);
    EXPECT_FALSE(box.isVisible());
}

} // namespace
