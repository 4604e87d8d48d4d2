#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <set>

#include "app/AppIcon.h"
#include "support/BuiltProgram.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiWait.h"

namespace {

const int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon file the build renders for the desktop (<build>/icons/NxN/vellitor.png).
QImage DesktopIcon(int size) {
    const std::string dir = BuiltProgram("VELLITOR_ICONS", "icons");
    return QImage(QString::fromStdString(dir + "/" + std::to_string(size) + "x" +
                                         std::to_string(size) + "/vellitor.png"));
}

// How many pixels differ: colour where either is opaque, else only the transparency.
int DifferentPixels(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int differ = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const bool clear = qAlpha(p) < 128, clearToo = qAlpha(q) < 128;
            differ += clear != clearToo || (!clear && (p & 0xFFFFFF) != (q & 0xFFFFFF));
        }
    return differ;
}

// One picture everywhere: the window's icon in every size the desktop takes, each the desktop's
// icon file pixel for pixel (the small ones drawn for their size, not scaled), and the picture of
// the about box and the progress window the same as the 32-pixel one.
TEST(AppIconTest, OnePictureInTheProgramAndOnTheDesktopAtEverySize) {
    const QIcon icon = AppIcon();
    std::set<int> available;
    for (const QSize& size : icon.availableSizes())
        available.insert(size.width());
    for (int size : IconSizes) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(available.count(size)) << "no picture of its own";
        const QImage program = icon.pixmap(QSize(size, size)).toImage();
        const QImage desktop = DesktopIcon(size);
        ASSERT_EQ(desktop.size(), QSize(size, size)) << "the build rendered no icon file";
        ASSERT_EQ(program.size(), QSize(size, size));
        EXPECT_EQ(DifferentPixels(program, desktop), 0);
    }
    EXPECT_EQ(DifferentPixels(AppIconPixmap().toImage(), DesktopIcon(32)), 0);
}

// On X11 the window carries its icon in every size, and its class is the one the menu entry names
// as StartupWMClass, so the desktop ties the two together.
class WindowIdentityTest : public TMainFormFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server";
        TMainFormFixture::SetUp();
    }
};

TEST_F(WindowIdentityTest, TheWindowsClassAndIconsAreTheDesktopEntrys) {
    StartForm();
    ASSERT_TRUE(WaitUntil([&] { return Form->isVisible() && Form->windowHandle(); }));
    QProcess xprop;
    xprop.start("xprop", {"-len", "10000000", "-id", QString::number(Form->winId()), "WM_CLASS",
                          "_NET_WM_ICON"});
    ASSERT_TRUE(xprop.waitForFinished(10000)) << "xprop (x11-utils) did not run";
    const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
    const QRegularExpressionMatch wmClass =
        QRegularExpression(QStringLiteral("WM_CLASS\\(STRING\\) = \"[^\"]*\", \"([^\"]*)\""))
            .match(text);
    ASSERT_TRUE(wmClass.hasMatch()) << text.left(300).toStdString();
    EXPECT_EQ(wmClass.captured(1).toStdString(), "Vellitor");
    std::set<int> sizes;
    auto icons = QRegularExpression(R"(Icon \((\d+) x (\d+)\))").globalMatch(text);
    while (icons.hasNext()) {
        const QRegularExpressionMatch m = icons.next();
        if (m.captured(1) == m.captured(2))
            sizes.insert(m.captured(1).toInt());
    }
    EXPECT_EQ(sizes, std::set<int>(std::begin(IconSizes), std::end(IconSizes)));
    CloseForm();
}

} // namespace
