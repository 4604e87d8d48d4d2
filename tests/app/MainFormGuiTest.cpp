/*
 * Opens the main window on a temporary folder tree and checks what it lists, shows and saves. A
 * test lays out files first, opens the window with StartForm, runs commands through menu actions
 * and reads the outcome through Probe, Names and the caption. Answers to input boxes are queued in
 * Dialogs, so they must be there before the command that asks. Saved settings are read as INI
 * text, which is checked after CloseForm has run. Files are listed at once, but their memo text is
 * expected after RunIdle.
 */
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include "gui/FileGrid.h"
#include "gui/IdleHook.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "settings/IniFile.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiMenuAction.h"

namespace {

class MainFormTest : public TMainFormFixture {};

// Captions and box texts come as CP932, while the literals in this source are UTF-8, so one side
// must be converted before they are compared. Sjis is used for the opposite case, where the value
// checked stays in CP932.
std::string Utf8(const std::string& cp932) {
    return Cp932ToUtf8(cp932);
}

// The hidden file and the folder sub are there to be left out: of the five entries made, three are
// listed and counted in the caption. The files are written out of order, so the sorted result
// cannot come from the order of creation.
TEST_F(MainFormTest, FirstStartListsTheStartDirectoryWithDefaults) {
    Temp.Write("memo/b.txt", "second");
    Temp.Write("memo/a.txt", "first");
    Temp.Write("memo/\xE3\x83\xA1\xE3\x83\xA2.txt", "memo"); // メモ.txt as a UTF-8 name
    Temp.Write("memo/.hidden", "x");
    Temp.MakeDir("memo/sub");
    StartForm();

    EXPECT_EQ(Utf8(Form->Caption()), "ヴェリトル Skardel - C:\\memo\\*.*  (3 Files)");
    EXPECT_EQ(Form->windowTitle().toStdString(), Utf8(Form->Caption()));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", Sjis("メモ.txt")}));
    // Row 0 is a.txt, whose text "first" has 5 bytes. The size is right-aligned in six characters,
    // then come a space and 19 characters of date and time: 6 + 1 + 19 = 26.
    EXPECT_EQ(Probe().List().Cell(1, 0).size(), 26u);
    EXPECT_EQ(Probe().List().Cell(1, 0).substr(0, 6), "     5");
    EXPECT_EQ(Probe().FormState(), TFormState::Running);
    EXPECT_TRUE(Probe().ActivationHooked());
    EXPECT_EQ(Probe().HelpFile(), "C:\\app\\vellitor.hlp");
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\");
    EXPECT_EQ(Probe().Listing().FindMask(), "*.*");
    EXPECT_EQ(Probe().Memos().MemoLength(), 64);
    EXPECT_EQ(Probe().Commands().NewName(), "?Y?M?D_$.txt");
    EXPECT_FALSE(Probe().MMVOrder()->isChecked());
    EXPECT_FALSE(Probe().MMVTime()->isChecked());
    EXPECT_TRUE(Probe().MMVLogical()->isChecked());
    EXPECT_TRUE(Probe().Commands().Editor().empty()) << "none chosen: one is found at each start";

    // The first window is centred on the whole screen, with halves rounded down: on a screen 1024
    // wide, x is (1024 - 421) / 2 = 301.
    QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(Form->width(), 421);
    EXPECT_EQ(Form->height(), 295);
    EXPECT_EQ(Form->x(), (screen.width() - 421) / 2);
    EXPECT_EQ(Form->y(), (screen.height() - 295) / 2);
    // Borders are positions from the left, not widths, so the defaults of 120, 215 and 310 leave
    // 95 pixels between neighbours.
    EXPECT_EQ(Probe().Borders()[1], 120);
    EXPECT_EQ(Probe().Borders()[2], 215);
    EXPECT_EQ(Probe().Borders()[3], 310);
    // A plain start must neither ask nor report anything.
    EXPECT_TRUE(Dialogs.Calls.empty());
}

// The texts are compared whole, with their access letters, trailing dots and half-width kana, so a
// change to any of these fails here. Separators are written as "-" so that their places are
// checked too.
TEST_F(MainFormTest, MenuCaptionsAreTheProgramsOwn) {
    StartForm();
    std::vector<std::string> captions;
    for (QAction* menu : Form->menuBar()->actions())
        captions.push_back(menu->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"ファイル(&F)", "一覧表(&L)", "表示(&V)",
                                                  "設定(&C)", "ヘルプ(&H)"}));
    std::vector<std::string> file;
    for (QAction* a : Probe().MMFile()->actions())
        file.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(file, (std::vector<std::string>{"新規作成(&N)", "複製編集(&U)", "編集(&E)", "-",
                                              "リネーム(&R)...", "削除(&D)", "コピー(&C)...",
                                              "移動(&M)...", "-", "終了(&X)"}));
    EXPECT_EQ(Probe().MMHTopic()->text().toStdString(), "ﾄﾋﾟｯｸの検索(&T)...");
    EXPECT_EQ(Probe().MMHAbout()->text().toStdString(), "ﾊﾞｰｼﾞｮﾝ情報(&A)");
    for (QAction* a : {Probe().MMVOrder(), Probe().MMVTime(), Probe().MMVLogical()})
        EXPECT_TRUE(a->isCheckable());
    // No action in the five drop-downs may carry a shortcut of its own.
    for (QMenu* m : {Probe().MMFile(), Probe().MMList(), Probe().MMView(), Probe().MMConfig(),
                     Probe().MMHelp()})
        for (QAction* a : m->actions())
            EXPECT_TRUE(a->shortcut().isEmpty());
}

TEST_F(MainFormTest, ClosingSavesTheSettingsInWriteOrder) {
    StartForm();
    // The mask and the time setting are moved off their defaults, so the values found in the file
    // below must come from the window's state at closing.
    Probe().Listing().SetFindMask("*.txt");
    TriggerAction(*Form, "MMVTime");
    CloseForm();
    std::string ini = IniText();
    size_t view = ini.find("[ViewType]\r\n"), config = ini.find("[Config]\r\n"),
           window = ini.find("[Window]\r\n");
    // A missing section has to stop the test here. npos is the largest size_t, so the order checks
    // below would accept a missing [Config] or [Window] as coming last.
    ASSERT_NE(view, std::string::npos);
    ASSERT_NE(config, std::string::npos);
    ASSERT_NE(window, std::string::npos);
    EXPECT_LT(view, config);
    EXPECT_LT(config, window);
    // The four keys are searched for as one string, which checks their order and their CRLF line
    // ends along with the values.
    EXPECT_NE(ini.find("FindMask=*.txt\r\nDescend=0\r\nTimeFirst=1\r\nLogical=1\r\n"),
              std::string::npos);
    EXPECT_NE(ini.find("Length=64\r\n"), std::string::npos);
    // Border holds the position of the first border, the other two keys hold distances: 215 - 120
    // = 95 and 310 - 215 = 95.
    EXPECT_NE(ini.find("Border=120\r\nBorder1=95\r\nBorder2=95"), std::string::npos);
    EXPECT_NE(ini.find(Sjis("FontName=ＭＳ 明朝\r\nFontSize=9\r\nFontStyles=0\r\n")),
              std::string::npos);
    EXPECT_EQ(Probe().FormState(), TFormState::Closing);
    // Closing also gives up the settings object, so nothing can be read through Ini() after
    // CloseForm.
    EXPECT_EQ(Probe().Ini(), nullptr);
}

TEST_F(MainFormTest, SettingsComeBackOnTheNextStart) {
    // Each key differs from the default in its text, and the length is written in hexadecimal:
    // 0x40 is 64.
    Temp.Write("app/vellitor.INI", "[ViewType]\r\nFindMask=*.log\r\nDescend=1\r\nTimeFirst=1\r\n"
                                   "[Config]\r\nLength=0x40\r\nInitPath=\r\nNewName=n$.txt\r\n"
                                   "Editor=C:\\bin\\ed\r\n[Window]\r\nLeft=10\r\nTop=20\r\n"
                                   "Right=510\r\nBottom=420\r\nBorder=130\r\nBorder1=100\r\n"
                                   "Border2=90\r\n");
    Temp.Write("memo/a.log", "1");
    Temp.Write("memo/b.log", "2");
    Temp.Write("memo/c.txt", "3");
    StartForm();
    // The mask leaves out c.txt, and Descend=1 turns the name order round, so b.log comes first.
    EXPECT_EQ(Names(), (std::vector<std::string>{"b.log", "a.log"}));
    EXPECT_TRUE(Probe().MMVOrder()->isChecked());
    // A date with a four-digit year has its first hyphen at index 4. With the size first, that
    // place would hold a digit or a space.
    EXPECT_EQ(Probe().List().Cell(1, 0)[4], '-'); // date first
    EXPECT_EQ(Probe().Memos().MemoLength(), 64);
    EXPECT_EQ(Probe().Commands().NewName(), "n$.txt");
    EXPECT_EQ(Probe().Commands().Editor(), "C:\\bin\\ed");
    EXPECT_EQ(Form->pos(), QPoint(10, 20));
    // The file keeps the corners of the window, not its size: 510 - 10 = 500 wide and 420 - 20 =
    // 400 high.
    EXPECT_EQ(Form->size(), QSize(500, 400));
    EXPECT_EQ(Probe().Borders()[1], 130);
    // The stored distances are added up again: 130 + 100 = 230, then 230 + 90 = 320.
    EXPECT_EQ(Probe().Borders()[2], 230);
    EXPECT_EQ(Probe().Borders()[3], 320);
}

// The frame's position and the window's own size, also when the window is maximised at closing;
// the next start opens restored at that rectangle.
TEST_F(MainFormTest, AMaximisedWindowSavesItsRestoredRectangle) {
    // The plain case runs first. Both passes use the same settings file, so the second pass starts
    // from the rectangle the first one saved and then sets it afresh.
    for (bool maximise : {false, true}) {
        SCOPED_TRACE(maximise ? "maximised" : "restored");
        StartForm();
        Form->move(100, 120);
        Form->resize(500, 300);
        QApplication::processEvents();
        ASSERT_EQ(Form->frameGeometry().topLeft(), QPoint(100, 120));
        if (maximise) {
            Form->showMaximized();
            QApplication::processEvents();
            ASSERT_TRUE(Form->isMaximized());
            // Maximising must really have moved the frame, otherwise finding 100 and 120 in the
            // file would not show that the restored position was used.
            ASSERT_NE(Form->frameGeometry().topLeft(), QPoint(100, 120));
        }
        CloseForm();
        // Right and Bottom are the frame's corner plus the window's size: 100 + 500 = 600 and 120
        // + 300 = 420.
        EXPECT_NE(IniText().find("Left=100\r\nTop=120\r\nRight=600\r\nBottom=420\r\n"),
                  std::string::npos);
        StartForm();
        EXPECT_FALSE(Form->isMaximized());
        EXPECT_EQ(Form->frameGeometry().topLeft(), QPoint(100, 120));
        EXPECT_EQ(Form->size(), QSize(500, 300));
        CloseForm();
    }
}

TEST_F(MainFormTest, ActivationResynchronisesTheList) {
    Temp.Write("memo/a.txt", "a");
    Temp.Write("memo/b.txt", "b");
    Temp.Write("memo/c.txt", "c");
    StartForm();
    // The memos must be loaded before the files change, or the test could not tell a kept memo
    // from one not yet read.
    RunIdle();
    EXPECT_EQ(Probe().List().Cell(2, 0), "a");
    ASSERT_EQ(::unlink(Memo("b.txt").c_str()), 0);
    Temp.Write("memo/ab.txt", "new");
    // The new text is longer, 7 bytes instead of 1, so the file differs in size even if both
    // writes get the same time.
    Temp.Write("memo/c.txt", "changed");
    // Called directly, so the test does not depend on the desktop activating the window. The names
    // are brought up to date within the call, while the memos of new and changed files wait for
    // the next idle run.
    Form->AppActivate();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "ab.txt", "c.txt"}));
    EXPECT_EQ(Probe().List().Cell(2, 0), "a"); // unchanged memo kept
    EXPECT_EQ(Probe().List().Cell(2, 2), "");  // changed: read again
    EXPECT_EQ(Utf8(Form->Caption()), "ヴェリトル Skardel - C:\\memo\\*.*  (3 Files)");
    RunIdle();
    EXPECT_EQ(Probe().List().Cell(2, 1), "new");
    EXPECT_EQ(Probe().List().Cell(2, 2), "changed");
}

TEST_F(MainFormTest, MaskCommand) {
    Temp.Write("memo/a.txt", "a");
    Temp.Write("memo/b.log", "b");
    StartForm();
    // This sets the mask without listing again, so b.log stays in the list although it does not
    // match. Both names must still be there after the command: a rescan would have dropped b.log.
    Probe().Listing().SetFindMask("*.TXT");
    Dialogs.Inputs = {std::string("*.txt")}; // same mask ignoring case: no rescan
    TriggerAction(*Form, "MMVMask");
    EXPECT_EQ(Probe().Listing().FindMask(), "*.TXT");
    EXPECT_EQ(Names().size(), 2u);
    ASSERT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Utf8(Dialogs.Calls[0].Caption), "ファイルマスクの変更");
    EXPECT_EQ(Utf8(Dialogs.Calls[0].Prompt), "検索マスク:");
    // The box opens with the mask in use, spelled as it was set.
    EXPECT_EQ(Dialogs.Calls[0].Text, "*.TXT");

    Dialogs.Inputs = {std::string("*.log")};
    TriggerAction(*Form, "MMVMask");
    EXPECT_EQ(Names(), (std::vector<std::string>{"b.log"}));
    EXPECT_EQ(Utf8(Form->Caption()), "ヴェリトル Skardel - C:\\memo\\*.log  (1 Files)");

    Dialogs.Inputs = {std::nullopt}; // Cancel
    TriggerAction(*Form, "MMVMask");
    // A cancelled box leaves the mask of the last accepted answer in place.
    EXPECT_EQ(Probe().Listing().FindMask(), "*.log");

    Dialogs.Inputs = {std::string("")};
    TriggerAction(*Form, "MMVMask");
    EXPECT_TRUE(Probe().List().IsEmpty());
    EXPECT_EQ(Utf8(Form->Caption()), "ヴェリトル Skardel - C:\\memo\\  (0 Files)");

    Dialogs.Inputs = {std::string("..\\*.*")}; // another folder would be listed: nothing is
    TriggerAction(*Form, "MMVMask");
    EXPECT_TRUE(Probe().List().IsEmpty());
}

// The mask box, reached by a click and its key, lists by the directory search's rule: a '?' is a
// period or nothing at one, a '*' before a '.' stops at the last period.
TEST_F(MainFormTest, TheMaskCommandListsByTheSearchsRule) {
    // The names cover no period, one at the end, and extensions of one and three letters.
    for (const char* name : {"$", "ab", "abb", "a.b", "a.txt", "x."})
        Temp.Write(std::string("memo/") + name, name);
    StartForm();
    const struct {
        const char* Mask;
        std::vector<std::string> Names;
    } cases[] = {
        {"*.?", {"$", "a.b", "ab", "abb", "x."}},
        {"a?b", {"abb"}},
        {"*.", {"$", "ab", "abb", "x."}},
        {"??*", {"$", "a.b", "a.txt", "ab", "abb", "x."}},
    };
    QMenuBar* bar = Form->menuBar();
    QAction* view = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == QString::fromUtf8("表示(&V)"))
            view = a;
    ASSERT_NE(view, nullptr);
    for (const auto& c : cases) {
        Dialogs.Inputs = {std::string(c.Mask)};
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view).center());
        QWidget* menu = nullptr;
        // The wait keeps events running until the popup is up, and the assignment inside the
        // lambda is what hands the popup to the key press below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = QApplication::activePopupWidget()); }))
            << c.Mask << ": the click opened no menu";
        QTest::keyClick(menu, Qt::Key_K);
        // A box that is asked takes its answer out of the queue, so an empty queue shows that the
        // key reached the mask command.
        EXPECT_TRUE(Dialogs.Inputs.empty()) << c.Mask << ": the mask box was not asked";
        EXPECT_EQ(Names(), c.Names) << c.Mask;
    }
}

TEST_F(MainFormTest, ReverseOrderKeepsTheSelectedFile) {
    for (const char* name : {"a", "b", "c", "d", "e"})
        Temp.Write(std::string("memo/") + name, name);
    StartForm();
    // Row 1 is "b". After the reversal it stands at 5 - 1 - 1 = 3, and the list and the grid
    // widget must both point there.
    Probe().List().Select(1);
    TriggerAction(*Form, "MMVOrder");
    EXPECT_TRUE(Probe().MMVOrder()->isChecked());
    EXPECT_EQ(Names(), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    EXPECT_EQ(Probe().List().Selected(), 3);
    EXPECT_EQ(Probe().FileGrid()->currentIndex().row(), 3);
}

TEST_F(MainFormTest, TimeFirstRewritesEveryInfoCell) {
    Temp.Write("memo/a", "12345");
    StartForm();
    std::string before = Probe().List().Cell(1, 0);
    TriggerAction(*Form, "MMVTime");
    EXPECT_TRUE(Probe().MMVTime()->isChecked());
    // The cell is cut after the size and its space, and the parts change places: " 12345" followed
    // by the date becomes the date, a space and " 12345". The second toggle must give back the
    // first text exactly.
    EXPECT_EQ(Probe().List().Cell(1, 0), before.substr(7) + " " + before.substr(0, 6));
    TriggerAction(*Form, "MMVTime");
    EXPECT_EQ(Probe().List().Cell(1, 0), before);
}

TEST_F(MainFormTest, AFailedSettingsWriteIsReportedOnceAndTheWindowStillCloses) {
    StartForm();
    // The settings file's folder replaced by a plain file: no write can succeed, even as root.
    Probe().SetIni(std::make_unique<TIniFile>(TDosPath("C:\\app\\blocker\\vellitor.INI")));
    Temp.Write("app/blocker", "not a folder");
    CloseForm();
    auto errors = Dialogs.Of("error");
    // Closing writes several sections to the file, yet one box is expected for all of them.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(Utf8(errors[0].Text), "C:\\app\\blocker\\vellitor.INI に書き込めません");
    // CloseForm leaves the form object alive, so its state can still be looked at here.
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Probe().Ini(), nullptr);
}

TEST_F(MainFormTest, AnErrorInAHandlerGoesToTheErrorBox) {
    StartForm();
    Dialogs.Inputs = {std::string("abc")};
    // A wrong answer must come back as a message in the error box, with trigger() returning
    // normally and the old memo length kept.
    Probe().MMCLength()->trigger();
    auto errors = Dialogs.Of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(Utf8(errors[0].Text), "'abc' は整数ではありません");
    EXPECT_EQ(Probe().Memos().MemoLength(), 64);
}

} // namespace
// Making the window builds it and nothing more: no settings read, no window shown, no folder
// listed, so that the windows and boxes it uses can be wired first; Start then does all three.
TEST_F(MainFormTest, MakingTheWindowBuildsItAndStartOpensIt) {
    // The file is there before the window is made, so a listing done too early would show up in
    // the IsEmpty check.
    Temp.Write("memo/a.txt", "memo");
    // Made by hand instead of through StartForm, so that the state between construction and Start
    // can be checked.
    Form = std::make_unique<TMainForm>(TMainFormEnv{&Dialogs, TDosPath("C:\\app\\vellitor.exe")});
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Probe().Ini(), nullptr);
    EXPECT_TRUE(Probe().List().IsEmpty());
    EXPECT_EQ(Probe().FormState(), TFormState::Creating);
    Form->Start();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_NE(Probe().Ini(), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(Probe().FormState(), TFormState::Running);
}
