#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "gui/AboutBox.h"
#include "gui/Application.h"
#include "gui/DirListBox.h"
#include "gui/QtDialogs.h"
#include "gui/QtText.h"
#include "platform/Cp932.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiWait.h"

// Window frames come from a window manager, which decorates a window only after it is mapped;
// the offscreen platform has frames of a fixed size from the start. These tests run on an X server
// with a window manager (tests/support/run-under-openbox.sh) and are skipped elsewhere.

namespace {

// Events the window manager sends after a change may come in several parts: let them all in.
void Settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Decorated(QWidget* window) {
    return window->frameGeometry() != window->geometry();
}

// Until the window manager has stopped moving the window: its frame unchanged for 300 ms (at most
// 3 s), as a loaded machine may place it late.
void SettleFrame(QWidget* window) {
    QElapsedTimer timer, still;
    timer.start();
    still.start();
    QRect last = window->frameGeometry();
    while (still.elapsed() < 300 && timer.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (window->frameGeometry() != last) {
            last = window->frameGeometry();
            still.restart();
        }
    }
}

class WindowManagerTest : public TMainFormFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server with a window manager";
        TMainFormFixture::SetUp();
    }
    void StartDecorated() {
        StartForm();
        ASSERT_TRUE(WaitUntil([&] { return Decorated(Form.get()); })) << "no window manager";
        Settle();
    }
};

// The window manager's frame differs when maximised; the rectangle saved is the restored frame's.
TEST_F(WindowManagerTest, AMaximisedWindowSavesItsRestoredRectangleAndOpensThere) {
    StartDecorated();
    Form->move(100, 120);
    ASSERT_TRUE(WaitUntil([&] { return Form->frameGeometry().topLeft() == QPoint(100, 120); }));
    Form->showMaximized();
    ASSERT_TRUE(WaitUntil([&] { return Form->isMaximized() && Form->width() > 421; }));
    Settle();
    CloseForm();
    EXPECT_NE(IniText().find("Left=100\r\nTop=120\r\nRight=521\r\nBottom=415\r\n"),
              std::string::npos)
        << IniText();
    Form.reset();

    StartDecorated();
    EXPECT_FALSE(Form->isMaximized());
    EXPECT_EQ(Form->frameGeometry().topLeft(), QPoint(100, 120));
    EXPECT_EQ(Form->size(), QSize(421, 295));
}

// Opened again and again, the box stays where the first opening put it: centred on the screen.
TEST_F(WindowManagerTest, TheAboutBoxIsCentredAtEveryOpening) {
    StartDecorated();
    TAboutBox box(Form.get());
    QRect screen = Form->screen()->geometry();
    // Qt may not learn a reopened window's frame again; the client area is always known, and the
    // same window gets the same frame each time.
    std::vector<QRect> clients;
    QMargins frame;
    for (int i = 0; i < 3; ++i) {
        QTimer::singleShot(0, &box, [&] {
            if (WaitUntil([&] { return Decorated(&box); }, 20000)) {
                SettleFrame(&box);
                QRect outer = box.frameGeometry(), inner = box.geometry();
                frame = {inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom()};
            }
            clients.push_back(box.geometry());
            box.OKButton->click();
        });
        QTimer::singleShot(8000, &box, [&] { box.done(-1); }); // never hang the suite
        box.ShowModal();
        Settle();
    }
    ASSERT_EQ(clients.size(), 3u);
    ASSERT_FALSE(frame.isNull());
    std::vector<QRect> frames;
    for (const QRect& client : clients) {
        QRect outer = client.marginsAdded(frame);
        frames.push_back(outer);
        // The first opening places the box by a guess at its frame: a pixel or two may be off.
        EXPECT_LE(std::abs(outer.x() - (screen.width() - outer.width()) / 2), 2) << outer.x();
        EXPECT_LE(std::abs(outer.y() - (screen.height() - outer.height()) / 2), 2) << outer.y();
    }
    EXPECT_EQ(frames[1], frames[2]);
    EXPECT_EQ(frames[2].topLeft(), QPoint((screen.width() - frames[2].width()) / 2,
                                          (screen.height() - frames[2].height()) / 2));
}

// The user goes to another program (a window of another X client takes the focus) and comes back:
// the folder list shows the subfolder made meanwhile, and the mouse enters it.
TEST_F(WindowManagerTest, ComingBackFromAnotherProgramShowsTheFoldersMadeMeanwhile) {
    StartDecorated();
    ASSERT_TRUE(WaitUntil([] { return qApp->applicationState() == Qt::ApplicationActive; }));
    QProcess other;
    other.start("/usr/bin/xmessage", {"-geometry", "+600+400", "another program"});
    ASSERT_TRUE(WaitUntil([] { return qApp->applicationState() != Qt::ApplicationActive; }, 10000))
        << "the other program's window did not take the focus";
    Temp.MakeDir("memo/made");
    Temp.Write("memo/a.txt", "a");
    Form->activateWindow();
    TDirListBox* list = Probe().DirList();
    EXPECT_TRUE(
        WaitUntil([&] { return !list->findItems("made", Qt::MatchExactly).isEmpty(); }, 10000));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
    const auto made = list->findItems("made", Qt::MatchExactly);
    if (!made.isEmpty()) {
        const QPoint at = list->visualItemRect(made[0]).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\made\\");
    }
    other.kill();
    other.waitForFinished(5000);
}

// A box is wide enough for its whole title in the window manager's title bar: openbox's title
// font (sans 8 bold by default), its icon and its three buttons, each about as wide as the bar is
// high.
TEST_F(WindowManagerTest, MessageBoxTitlesAreWhole) {
    StartDecorated();
    TQtDialogs boxes(Form.get());
    const QString title = ToQt(ApplicationTitle());
    QFont titleFont("sans");
    titleFont.setPointSize(8);
    titleFont.setBold(true);
    const int text = QFontMetrics(titleFont).horizontalAdvance(title);
    const struct {
        const char* Name;
        std::function<void()> Open;
    } cases[] = {{"message", [&] { boxes.ShowMessage(Sjis("削除できません")); }},
                 {"error", [&] { boxes.ShowError("x"); }},
                 {"confirm", [&] { boxes.Confirm(Sjis("削除ファイル：a")); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QRect frame, client;
        QString shownTitle, seen = "no box";
        QTimer::singleShot(0, Form.get(), [&] {
            QWidget* box = nullptr;
            if (WaitUntil(
                    [&] {
                        box = QApplication::activeModalWidget();
                        return box && Decorated(box);
                    },
                    20000)) {
                SettleFrame(box);
                frame = box->frameGeometry();
                client = box->geometry();
                shownTitle = box->windowTitle();
            } else if (box) {
                // What the box was when the window manager did not frame it, for the failure.
                seen = QString("box visible %1, active %2, frame %3,%4 %5x%6")
                           .arg(box->isVisible())
                           .arg(box->isActiveWindow())
                           .arg(box->frameGeometry().x())
                           .arg(box->frameGeometry().y())
                           .arg(box->frameGeometry().width())
                           .arg(box->frameGeometry().height());
            }
            if (box)
                static_cast<QDialog*>(box)->reject();
        });
        c.Open();
        ASSERT_FALSE(frame.isNull()) << "no decorated box: " << seen.toStdString();
        const int bar = client.top() - frame.top();
        EXPECT_GE(frame.width(), text + 4 * bar) << frame.width() << " for " << text;
        if (std::string(c.Name) != "confirm") {
            EXPECT_EQ(shownTitle, title);
        }
    }
}

} // namespace
