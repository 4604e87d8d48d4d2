/*
 * Works the main window by keys alone, with its real boxes, and checks that the file list has the
 * keyboard focus after start-up and after each box opened from the menu has gone. Keys go to the
 * widget that would receive them, so a focus left elsewhere shows as an arrow key that does not
 * move the current file. A timer answers the boxes, since it goes on firing inside a box's own
 * event loop.
 */
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "gui/AboutBox.h"
#include "gui/FileGrid.h"
#include "gui/QtDialogs.h"
#include "support/GuiEditorFormFixture.h"
#include "support/GuiWait.h"

namespace {

// The window with its real boxes, on a few files; keys go where the keyboard focus is, as the
// window system sends them.
class FocusTest : public TEditorFormFixture {
protected:
    // The arrow key check goes from row 0 to row 1, so at least two files must be listed each time
    // it runs.
    void SetUp() override {
        TEditorFormFixture::SetUp();
        for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
            Temp.Write(std::string("memo/") + n, n);
    }
    void Start() {
        Form = std::make_unique<TMainForm>(TMainFormEnv{&Boxes, TDosPath("C:\\app\\vellitor.exe")});
        Form->Start();
        Boxes.SetOwner(Form.get());
        Form->SetWindows(&About(), nullptr);
        Form->activateWindow();
        // Until the window is active, Qt reports no focus widget and the checks would mean
        // nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    TAboutBox& About() {
        if (!AboutBox)
            AboutBox = std::make_unique<TAboutBox>(Form.get());
        return *AboutBox;
    }
    // The box goes before the form it was made with: a Qt parent deletes its children, and the
    // pointer held here would then delete the box again.
    void TearDown() override {
        AboutBox.reset();
        TEditorFormFixture::TearDown();
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // An open menu takes the keys while the focus widget stays what it was, so the popup is
        // asked first.
        QWidget* to = QApplication::activePopupWidget();
        if (!to)
            to = QApplication::focusWidget();
        if (!to)
            to = QApplication::activeWindow();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, key, modifiers);
    }
    // The arrow key moves the current file, with no click first.
    void ExpectDownMovesTheCurrentFile(const char* after) {
        Probe().List().Select(0);
        Key(Qt::Key_Down);
        EXPECT_EQ(Probe().List().Selected(), 1) << after;
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, Probe().FileGrid())
            << after << ": " << (focus ? focus->metaObject()->className() : "none");
    }

    TQtDialogs Boxes;
    std::unique_ptr<TAboutBox> AboutBox;
};

TEST_F(FocusTest, TheFileListHasTheFocusAfterStartUp) {
    Start();
    ExpectDownMovesTheCurrentFile("start-up");
}

// Each box is opened from the menu by its access letters, and closed by Escape, then by Enter
// (what it then does may show another box, closed the same way).
TEST_F(FocusTest, TheFileListHasTheFocusAgainAfterEveryBox) {
    Start();
    Probe().FileGrid()->setFocus(Qt::MouseFocusReason);
    const struct {
        const char* Name;
        Qt::Key Menu;
        Qt::Key Item;
    } boxes[] = {
        {"新規作成", Qt::Key_F, Qt::Key_N},       {"複製編集", Qt::Key_F, Qt::Key_U},
        {"編集", Qt::Key_F, Qt::Key_E},           {"リネーム", Qt::Key_F, Qt::Key_R},
        {"削除", Qt::Key_F, Qt::Key_D},           {"コピー", Qt::Key_F, Qt::Key_C},
        {"移動", Qt::Key_F, Qt::Key_M},           {"ファイル出力", Qt::Key_L, Qt::Key_F},
        {"検索マスク", Qt::Key_V, Qt::Key_K},     {"表示フォント", Qt::Key_C, Qt::Key_F},
        {"メモの表示長", Qt::Key_C, Qt::Key_L},   {"起動時パス", Qt::Key_C, Qt::Key_P},
        {"新規ファイル名", Qt::Key_C, Qt::Key_N}, {"起動エディタ", Qt::Key_C, Qt::Key_E},
        {"バージョン情報", Qt::Key_H, Qt::Key_A},
    };
    for (Qt::Key answer : {Qt::Key_Escape, Qt::Key_Return}) {
        int shown = 0;
        QPointer<QWidget> last; // a box that Enter leaves open is closed by Escape
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            // Counts boxes, not ticks: the first tick on a box adds one and sends the answer, a
            // later tick on the same box sends Escape and adds nothing.
            if (box != last)
                ++shown;
            QWidget* to = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(to, box == last ? Qt::Key_Escape : answer);
            last = box;
        });
        closer.start();
        for (const auto& b : boxes) {
            SCOPED_TRACE(std::string(b.Name) + (answer == Qt::Key_Escape ? " Escape" : " Enter"));
            // Taken before the menu opens, so that only a box shown by this command satisfies the
            // wait below.
            const int before = shown;
            // Alt with the letter opens the menu; the item's letter then goes to the popup without
            // Alt.
            Key(b.Menu, Qt::AltModifier);
            ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
            Key(b.Item);
            EXPECT_TRUE(
                WaitUntil([&] { return shown > before && !QApplication::activeModalWidget(); }));
            // The window may become active again only some time after the box has closed, and the
            // focus can be judged only then.
            EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == Form.get(); }));
            ExpectDownMovesTheCurrentFile(b.Name);
        }
    }
}

} // namespace
