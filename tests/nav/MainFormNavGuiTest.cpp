/*
 * Drives the main form's drive tabs and folder list against real folders that a drive table maps
 * to C:, D: and E:. Tests prepare folders and settings first, then call StartForm, since start-up
 * already reads both. After that they act as a user would, by tab, key, mouse or return to the
 * program, and compare the folder lines, the listed files and the current directory. Some also
 * count the kernel's reports of folder openings, to show that a folder is read just once.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>

#include "gui/DirListBox.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiMenuAction.h"

namespace {

// Counts how often a folder itself is opened (its files' openings aside), as the kernel tells.
class TFolderOpens {
public:
    // The queue must not block: Take reads until nothing is left, and on a blocking queue that
    // last read would wait for the next event.
    explicit TFolderOpens(const std::string& dir) : Queue(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // With the closings the kernel can't fold two openings in a row into one report.
        Watched =
            Queue >= 0 && inotify_add_watch(Queue, dir.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) >= 0;
    }
    ~TFolderOpens() {
        if (Queue >= 0)
            close(Queue);
    }
    // A copy would close the same descriptor a second time.
    TFolderOpens(const TFolderOpens&) = delete;
    TFolderOpens& operator=(const TFolderOpens&) = delete;
    // To be checked before counting, because without a watch Take returns 0 just as if the folder
    // had not been opened.
    bool Watched = false;

    // The openings since the last call.
    int Take() {
        // Each call empties the queue, so the next one starts again from zero.
        int opens = 0;
        // Several records of different lengths can arrive in one read, and the alignment lets them
        // be read in place through the cast below.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(Queue, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The name after the header has its own length, padding included, so the step
                // differs from record to record.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // An event on the watched folder itself carries no name, while one on an entry
                // inside it does. Closings are watched too but not counted.
                opens += event->len == 0 && (event->mask & IN_OPEN) ? 1 : 0;
            }
        return opens;
    }

private:
    int Queue;
};

// Sets up the folders and drives but leaves StartForm to each test, so that a test can still write
// settings, change the current directory or place watches beforehand.
class NavTest : public TMainFormFixture {
protected:
    void SetUp() override {
        TMainFormFixture::SetUp();
        Temp.MakeDir("d");
        Temp.MakeDir("memo/sub");
        Temp.MakeDir("memo/Zeta");
        Temp.MakeDir("memo/.hidden");
        Temp.Write("memo/sub/in.txt", "inside");
        Temp.Write("d/root.txt", "on d");
        // D: is a subfolder of what C: stands for, and E: points to a folder that doesn't exist,
        // so it must get no tab.
        SetDriveTable({{'C', Temp.Path(), dtFixed},
                       {'D', Temp.Path() + "/d", dtRemovable},
                       {'E', Temp.Path() + "/missing", dtFixed}});
        // Needs both the drive table and the folder, so it comes last.
        ASSERT_TRUE(SetCurrentDir(TDosPath("C:\\memo")));
    }
    std::vector<std::string> Tabs() const {
        std::vector<std::string> tabs;
        for (int i = 0; i < Probe().DrvTabs()->count(); ++i)
            tabs.push_back(Probe().DrvTabs()->tabText(i).toStdString());
        return tabs;
    }
    std::vector<std::string> DirLines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < Probe().DirList()->count(); ++i)
            lines.push_back(Probe().DirList()->item(i)->text().toStdString());
        return lines;
    }
    // Qt signals a change only when the index differs, so choosing the current tab again does
    // nothing.
    void ChooseTab(int index) { Probe().DrvTabs()->setCurrentIndex(index); }
    // The user coming back from another program.
    void Activate() const { emit qApp->applicationStateChanged(Qt::ApplicationActive); }
    std::string CurrentLine() const {
        QListWidgetItem* item = Probe().DirList()->currentItem();
        return item ? item->text().toStdString() : std::string();
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    void DoubleClickLine(const std::string& text) const {
        TDirListBox* list = Probe().DirList();
        const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text;
        // The click goes to a point in the viewport, so the line has to be scrolled into view
        // before its rectangle is taken.
        list->scrollToItem(found[0]);
        const QPoint at = list->visualItemRect(found[0]).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(NavTest, TabsInLetterOrderAndTheStartDrivesTabSelected) {
    StartForm();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"C:", "D:"}));
    EXPECT_EQ(Probe().DrvTabs()->currentIndex(), 0);
    // The tab is found by the drive letter in either case, and the rest of the path doesn't
    // matter.
    EXPECT_EQ(Probe().Nav().FindDriveTab("d:\\x"), 1);
    EXPECT_EQ(Probe().Nav().FindDriveTab("E:\\"), -1);
    // The lines run from the drive's root down to the listed folder and then through its
    // subfolders. Hidden ones are left out, and "sub" comes before "Zeta" because case doesn't
    // count in the order.
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "sub", "Zeta"}));
}

// The listing's read of a folder also gives the folder list's subdirectories: at start-up, on
// entering a line and on switching drives.
TEST_F(NavTest, EachFolderShownIsReadOnce) {
    // The watches are placed before the form starts, so that the openings at start-up are counted
    // as well.
    TFolderOpens memo(Temp.Path() + "/memo"), sub(Temp.Path() + "/memo/sub"), d(Temp.Path() + "/d");
    ASSERT_TRUE(memo.Watched && sub.Watched && d.Watched);
    StartForm();
    EXPECT_EQ(memo.Take(), 1);
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "sub", "Zeta"}));

    Probe().DirList()->setCurrentRow(2); // "sub"
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent returns only after the event has been handled, so the results can be checked at
    // once.
    QCoreApplication::sendEvent(Probe().DirList(), &enter);
    EXPECT_EQ(sub.Take(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.txt"}));

    ChooseTab(1);
    EXPECT_EQ(d.Take(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"root.txt"}));
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"D:\\"}));
    ChooseTab(0);
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "sub"}));
    // The return to C: goes to "sub", the last folder shown there, and reads it once more. The
    // earlier opening was already taken from the count.
    EXPECT_EQ(sub.Take(), 1);
}

// Subfolders made, removed or renamed behind the program's back show at the next activation, as
// files do, and can be entered with the mouse; the line the user made current stays current.
TEST_F(NavTest, TheFolderListFollowsTheFolderAtActivation) {
    Temp.MakeDir("memo/Old");
    StartForm();
    ASSERT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "Old", "sub", "Zeta"}));
    // Goes through the keyboard so that the line becomes current as it would for a user.
    QTest::keyClick(Probe().DirList(), Qt::Key_End);
    ASSERT_EQ(CurrentLine(), "Zeta");
    Temp.MakeDir("memo/New");
    // The hidden folder and the plain file must not turn up among the folder lines, while the link
    // to a folder, made below, must.
    Temp.MakeDir("memo/.dot");
    Temp.Write("memo/file.txt", "a file");
    ASSERT_EQ(::rmdir(Temp.Join("memo/Old").c_str()), 0);
    ASSERT_EQ(::rename(Temp.Join("memo/sub").c_str(), Temp.Join("memo/sub2").c_str()), 0);
    ASSERT_EQ(::symlink("sub2", Temp.Join("memo/link").c_str()), 0);
    Activate();
    EXPECT_EQ(DirLines(),
              (std::vector<std::string>{"C:\\", "memo", "link", "New", "sub2", "Zeta"}));
    EXPECT_EQ(CurrentLine(), "Zeta");
    EXPECT_EQ(Names(), (std::vector<std::string>{"file.txt"}));

    // A folder that goes away while it is the current line: the listed folder's line is current.
    ASSERT_EQ(::rmdir(Temp.Join("memo/Zeta").c_str()), 0);
    Activate();
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "link", "New", "sub2"}));
    EXPECT_EQ(CurrentLine(), "memo");
    // A new folder shifts the lines below it, so this checks that the root line stays current too.
    QTest::keyClick(Probe().DirList(), Qt::Key_Home);
    Temp.MakeDir("memo/Alpha");
    Activate();
    EXPECT_EQ(DirLines(),
              (std::vector<std::string>{"C:\\", "memo", "Alpha", "link", "New", "sub2"}));
    EXPECT_EQ(CurrentLine(), "C:\\");

    DoubleClickLine("sub2");
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\sub2\\");
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.txt"}));
    // Made after "sub2" was listed, so its line appears only with the next activation.
    Temp.MakeDir("memo/sub2/deeper");
    Activate();
    DoubleClickLine("deeper");
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\sub2\\deeper\\");
    EXPECT_TRUE(Dialogs.Calls.empty());
}

// A mask that can't be listed reads no file, but the folder's subdirectories still show.
TEST_F(NavTest, AMaskThatListsNothingLeavesTheSubdirectoriesShown) {
    // The mask names a folder as well as a pattern, and start-up reads it, so it is written before
    // StartForm.
    Temp.Write("app/vellitor.INI", "[ViewType]\r\nFindMask=sub\\*.*\r\n");
    Temp.Write("memo/a.txt", "a");
    StartForm();
    // Neither "a.txt" in the listed folder nor "in.txt" in "sub" counts as listed.
    EXPECT_EQ(Probe().List().FileCount(), 0);
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "sub", "Zeta"}));
}

TEST_F(NavTest, SwitchingDrivesListsTheDriveAndRemembersEachDrivesDirectory) {
    StartForm();
    ChooseTab(1);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "D:\\");
    EXPECT_EQ(Names(), (std::vector<std::string>{"root.txt"}));
    // The program's current directory moves along with the tab.
    EXPECT_EQ(GetCurrentDir().Str(), "D:\\");
    ChooseTab(0);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\");
    EXPECT_TRUE(Dialogs.Calls.empty());
}

// The folder the program was started in is its drive's until another one there is listed.
TEST_F(NavTest, EachDrivesTabReturnsToItsLastFolderTheStartFolderIncluded) {
    // Started in C:\memo by whoever started the program, not by the program.
    SetDriveTable({{'C', Temp.Path(), dtFixed}, {'D', Temp.Path() + "/d", dtRemovable}});
    ASSERT_EQ(chdir((Temp.Path() + "/memo").c_str()), 0);
    StartForm();
    ASSERT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\");
    ChooseTab(1);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "D:\\");
    ChooseTab(0);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\");
    // Moves C: on to "sub" through the folder list. From then on the tab must return there and no
    // longer to the start folder.
    Probe().DirList()->SetDirectory(TDosPath("C:\\memo\\sub"));
    ChooseTab(1);
    ChooseTab(0);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\sub\\");
}

TEST_F(NavTest, ADriveThatVanishedIsReportedAndThePreviousDriveStays) {
    StartForm();
    // The tab for D: was made at start-up and is still there to be chosen.
    std::filesystem::remove_all(Temp.Path() + "/d");
    ChooseTab(1);
    auto messages = Dialogs.Of("errormessage");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, Sjis("ドライブを変更できません。\r\rカレントドライブに移します。"));
    // The tab goes back as well, so that it agrees with the folder still listed.
    EXPECT_EQ(Probe().DrvTabs()->currentIndex(), 0);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\");
    // The folder list gives its directory without the closing backslash that CurDir carries.
    EXPECT_EQ(Probe().DirList()->Directory().Str(), "C:\\memo");
}

TEST_F(NavTest, EnteringALineWithEnterListsItOnce) {
    StartForm();
    int changes = 0;
    QObject::connect(Probe().DirList(), &TDirListBox::Changed, [&] { ++changes; });
    Probe().DirList()->setCurrentRow(2); // "sub"
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Probe().DirList(), &enter);
    // One key press must give one change. The count reaches 2 further down only because a second
    // line is entered.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\sub\\");
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.txt"}));
    // Inside "sub" its sibling "Zeta" is gone, since only the folders on the path and the
    // subfolders of the listed one are shown.
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "sub"}));

    Probe().DirList()->setCurrentRow(0); // the root
    QCoreApplication::sendEvent(Probe().DirList(), &enter);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\");
    EXPECT_EQ(changes, 2);
}

// A line whose folder vanished: the error, and the list shows the folder still listed.
TEST_F(NavTest, AFailedEntryLeavesTheListedFolderCurrentInTheList) {
    StartForm();
    std::filesystem::remove_all(Temp.Path() + "/memo/sub");
    // The list has not been read again since the removal, so row 2 still shows the vanished
    // folder.
    Probe().DirList()->setCurrentRow(2); // "sub"
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Probe().DirList(), &enter);
    ASSERT_EQ(Dialogs.Of("error").size(), 1u);
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Of("error")[0].Text), "I/O エラー 2"); // file not found
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\");
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "Zeta"}));
    ASSERT_NE(Probe().DirList()->currentItem(), nullptr);
    EXPECT_EQ(Probe().DirList()->currentItem()->text().toStdString(), "memo");
    // Qt keeps the current line and the selection apart, so both are checked: exactly one line is
    // selected, and it is the current one.
    EXPECT_EQ(Probe().DirList()->selectedItems().size(), 1);
    EXPECT_TRUE(Probe().DirList()->currentItem()->isSelected());
}

TEST_F(NavTest, StartUpPathCommand) {
    StartForm();
    Dialogs.Inputs = {std::string("..")};
    TriggerAction(*Form, "MMCPath");
    EXPECT_EQ(Dialogs.Calls[0].Text, "C:\\memo\\");
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Calls[0].Caption), "検索パスの設定");
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Calls[0].Prompt), "標準検索パス");
    EXPECT_EQ(Probe().Nav().InitPath(), "C:\\");
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\");

    Dialogs.Inputs = {std::string("c:\\")}; // only the case differs
    TriggerAction(*Form, "MMCPath");
    EXPECT_EQ(Probe().Nav().InitPath(), "C:\\");
    // Neither an empty answer nor, below, no answer at all changes the path.
    Dialogs.Inputs = {std::string("")};
    TriggerAction(*Form, "MMCPath");
    EXPECT_EQ(Probe().Nav().InitPath(), "C:\\");
    Dialogs.Inputs = {std::nullopt};
    TriggerAction(*Form, "MMCPath");
    EXPECT_EQ(Probe().Nav().InitPath(), "C:\\");

    Dialogs.Inputs = {std::string("D:\\")};
    TriggerAction(*Form, "MMCPath");
    EXPECT_EQ(Probe().Nav().InitPath(), "D:\\");
    // A path on another drive also selects that drive's tab.
    EXPECT_EQ(Probe().DrvTabs()->currentIndex(), 1);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "D:\\");
}

TEST_F(NavTest, AStartUpPathIsListedOnce) {
    Temp.Write("app/vellitor.INI", "[Config]\r\nInitPath=C:\\memo\\sub\r\n");
    // Starting on D: shows that the tab and the listing follow the configured path and not the
    // current directory.
    ASSERT_TRUE(SetCurrentDir(TDosPath("D:\\")));
    StartForm();
    // The path is kept with a closing backslash, although the settings give none.
    EXPECT_EQ(Probe().Nav().InitPath(), "C:\\memo\\sub\\");
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\sub\\");
    EXPECT_EQ(Probe().DrvTabs()->currentIndex(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.txt"}));
    EXPECT_EQ(Probe().FormState(), TFormState::Running);
}

TEST_F(NavTest, AStartUpPathThatCantBeEnteredIsReportedAndTheCurrentDirectoryListed) {
    Temp.Write("app/vellitor.INI", "[Config]\r\nInitPath=C:\\gone\\\r\n");
    StartForm();
    ASSERT_EQ(Dialogs.Of("error").size(), 1u);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\");
    // The error doesn't cut start-up short: the form ends up running, follows activation and has
    // its help file set.
    EXPECT_EQ(Probe().FormState(), TFormState::Running);
    EXPECT_TRUE(Probe().ActivationHooked());
    EXPECT_EQ(Probe().HelpFile(), "C:\\app\\vellitor.hlp");
    EXPECT_EQ(Probe().DrvTabs()->currentIndex(), 0);
}

} // namespace
