#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <vector>

#include "support/GuiMainFormFixture.h"
#include "support/GuiWait.h"

namespace {

class MenuFontTest : public TMainFormFixture {
protected:
    // The menu as drawn, and where each item lies in it.
    QImage Shown(QMenu* m, std::vector<QRect>& items) {
        m->popup(QPoint(0, 0));
        EXPECT_TRUE(WaitUntil([&] { return m->isVisible(); }));
        QImage image = m->grab().toImage();
        items.clear();
        for (QAction* a : m->actions())
            items.push_back(a->isSeparator() ? QRect() : m->actionGeometry(a));
        m->hide();
        return image;
    }
};

// Each item is drawn as it is in a menu far wider than it needs: whole, its access letter with it
// (a cut item is shortened in the middle, where the letter is).
TEST_F(MenuFontTest, EveryItemIsWholeAtEveryWindowFontSize) {
    StartForm();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    const QList<QMenu*> menus = {Probe().MMFile(), Probe().MMList(), Probe().MMView(),
                                 Probe().MMConfig(), Probe().MMHelp()};
    for (int size : {6, 9, 12, 14, 18, 24}) {
        QFont f = Form->font();
        f.setPointSize(size);
        Form->setFont(f);
        for (QMenu* m : menus) {
            SCOPED_TRACE(m->objectName().toStdString() + " at " + std::to_string(size) + " pt");
            ASSERT_EQ(QFontInfo(m->font()).pointSize(), size);
            std::vector<QRect> items, wideItems;
            const QImage shown = Shown(m, items);
            m->setMinimumWidth(shown.width() * 3);
            const QImage wide = Shown(m, wideItems);
            m->setMinimumWidth(0);
            ASSERT_GT(wide.width(), shown.width());
            for (std::size_t i = 0; i < items.size(); ++i) {
                QRect item = items[i];
                if (item.isEmpty())
                    continue;
                ASSERT_EQ(item.topLeft(), wideItems[i].topLeft());
                item.setRight(shown.width() - 8); // short of the frame and the right border
                EXPECT_TRUE(shown.copy(item) == wide.copy(item))
                    << m->actions()[int(i)]->text().toStdString();
            }
        }
        // The access letters still choose: 設定 → 新規ファイル名 asks for the template.
        QTest::keyClick(Form.get(), Qt::Key_C, Qt::AltModifier);
        ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_N);
        EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        EXPECT_EQ(Dialogs.Of("input").size(), 1u) << size << " pt";
        Dialogs.Calls.clear();
    }
}

} // namespace
