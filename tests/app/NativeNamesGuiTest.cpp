/*
 * Checks files and folders whose names CP932 cannot hold, or whose DOS paths are the same. The
 * grid and the directory list show the real names, while the list behind them and the export use
 * CP932, where different names can become equal. The tests therefore compare what the widgets show
 * with what Names returns, and tell folders apart by native path or by the files in them.
 * EnterLine moves between folders by the text of a line.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTabBar>
#include <algorithm>

#include "gui/DirListBox.h"
#include "gui/FileGrid.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "support/EditorScript.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiMenuAction.h"

namespace {

class NativeNamesTest : public TMainFormFixture {
protected:
    // Reads the text the grid shows in its name column, not the list behind it that Names reads.
    // The result is sorted by bytes, so expected names must be given in that order.
    std::vector<std::string> GridNames() const {
        std::vector<std::string> names;
        QAbstractItemModel* model = Probe().FileGrid()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            names.push_back(model->index(r, 0).data().toString().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Left in the order shown: first the path down to the current folder, then the folders inside
    // it.
    std::vector<std::string> DirLines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < Probe().DirList()->count(); ++i)
            lines.push_back(Probe().DirList()->item(i)->text().toStdString());
        return lines;
    }
    // Enters the directory line showing text, with the Enter key.
    void EnterLine(const std::string& text) {
        // The lines are kept in a local because begin and end must come from the same vector, and
        // each call of DirLines returns a new one.
        const std::vector<std::string> lines = DirLines();
        auto it = std::find(lines.begin(), lines.end(), text);
        // ASSERT_NE leaves the function with a plain return, so this helper must stay void.
        ASSERT_NE(it, lines.end()) << text;
        Probe().DirList()->setCurrentRow(static_cast<int>(it - lines.begin()));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(Probe().DirList(), &enter);
    }
};

// Three names that all read "caf・.txt" in CP932 are shown as they are; a name that is not UTF-8
// reads as CP932; control characters show as "・". The list itself and the export keep CP932.
TEST_F(NativeNamesTest, TheGridAndTheDirectoryListShowNamesAsTheyAre) {
    // The fourth name is written in CP932 bytes, which are not valid UTF-8, and is expected in the
    // grid as メモ.txt.
    const char* files[] = {"café.txt", "cafè.txt", "caf😀.txt", "\x83\x81\x83\x82.txt",
                           "tab\tname.txt"};
    // Not every file system accepts such names, so a failed write stops the test here instead of
    // showing up as a missing line later.
    for (const char* name : files)
        ASSERT_TRUE(Temp.Write(std::string("memo/") + name, "x"));
    for (const char* dir : {"café", "a\\b", "a・b", "new\nline"})
        ASSERT_TRUE(Temp.MakeDir(std::string("memo/") + dir));
    StartForm();
    EXPECT_EQ(GridNames(), (std::vector<std::string>{"cafè.txt", "café.txt", "caf😀.txt",
                                                     "tab・name.txt", "メモ.txt"}));
    const std::string lossy = Sjis("caf・.txt");
    const std::vector<std::string> listed = Names();
    // In the list the é, the è and the emoji have all become "・", so one name stands there three
    // times.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), lossy), 3);

    std::vector<std::string> lines = DirLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "C:\\");
    EXPECT_EQ(lines[1], "memo");
    // The first two lines are the path and keep their places. The four folders after them are
    // sorted, as their order is not tested here.
    std::sort(lines.begin() + 2, lines.end());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"a\\b", "a・b", "café", "new・line"}));

    Dialogs.Files = {TFileAnswer::Native(Temp.Join("list.txt"))};
    TriggerAction(*Form, "MMLFile");
    std::string exported;
    ASSERT_TRUE(ReadWholeFile(TNativePath(Temp.Join("list.txt")), exported));
    // The export must hold the CP932 form of the name, and no UTF-8 form may slip in.
    EXPECT_NE(exported.find(lossy), std::string::npos);
    EXPECT_EQ(exported.find("café"), std::string::npos);
}

// Two folders with one DOS path: each line enters its own, also when its drive is left and
// chosen again.
TEST_F(NativeNamesTest, EachDirectoryLineEntersItsOwnFolder) {
    Temp.MakeDir("d");
    Temp.MakeDir("memo/a\\b");
    Temp.MakeDir("memo/a・b");
    Temp.Write("memo/a\\b/backslash.txt", "x");
    Temp.Write("memo/a・b/dot.txt", "x");
    SetDriveTable({{'C', Temp.Path(), dtFixed}, {'D', Temp.Join("d"), dtFixed}});
    // The drive table has to be set first, since it says which real folder C: stands for.
    ASSERT_TRUE(SetCurrentDir(TDosPath("C:\\memo")));
    StartForm();

    EnterLine("a\\b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"backslash.txt"}));
    // The native path is compared because the DOS path is the same for both folders and could not
    // show which one was entered.
    EXPECT_EQ(Probe().CurDir().Native.Str(), Memo("a\\b"));
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "a\\b"}));
    // Tab 1 is D and tab 0 is C, in the order of the drive table. Coming back to C must lead to
    // the folder that was left, not to its twin.
    Probe().DrvTabs()->setCurrentIndex(1);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "D:\\");
    Probe().DrvTabs()->setCurrentIndex(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"backslash.txt"}));

    // The line of the parent folder leads back up, from where the other twin can be entered. The
    // file in each folder has its own name, so the list shows which one was opened.
    EnterLine("memo");
    EnterLine("a・b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"dot.txt"}));
    EnterLine("memo");
    EnterLine("a\\b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"backslash.txt"}));
    EXPECT_TRUE(Dialogs.Calls.empty());
}

// In a folder with a twin, new names are made, and written, in the folder listed.
TEST_F(NativeNamesTest, NewFilesGoToTheFolderListedNotItsTwin) {
    Temp.MakeDir("bin");
    MakeEditorScript(Temp, "bin/ed", Temp.Join("args"));
    Temp.Write("app/vellitor.INI", "[Config]\r\nEditor=C:\\bin\\ed\r\nNewName=new$.txt\r\n");
    Temp.MakeDir("memo/a\\b");
    Temp.MakeDir("memo/a・b");
    Temp.Write("memo/a\\b/backslash.txt", "source");
    // The template new$.txt gives newa.txt first. That name is taken in the twin but free in the
    // folder listed, so looking in the wrong folder would lead to another name.
    Temp.Write("memo/a・b/newa.txt", "taken in the twin");
    StartForm();
    EnterLine("a\\b");
    Dialogs.Confirms = {true, true};
    TriggerAction(*Form, "MMFCreate");
    EXPECT_EQ(RecordedEditorArgs(Temp.Join("args")),
              std::vector<std::string>{Memo("a\\b/newa.txt")});
    TriggerAction(*Form, "MMFDuplicate");
    // The duplicate is expected under newa.txt as well, again in the folder listed.
    EXPECT_EQ(RecordedEditorArgs(Temp.Join("args")),
              std::vector<std::string>{Memo("a\\b/newa.txt")});
    std::string text;
    ASSERT_TRUE(ReadWholeFile(TNativePath(Memo("a\\b/newa.txt")), text));
    // The text comes from backslash.txt, the file that was selected, and the twin's newa.txt must
    // still have its own, so nothing was written there.
    EXPECT_EQ(text, "source");
    ASSERT_TRUE(ReadWholeFile(TNativePath(Memo("a・b/newa.txt")), text));
    EXPECT_EQ(text, "taken in the twin");
    EXPECT_TRUE(Dialogs.Of("message").empty());
}

} // namespace
