/*
 * Triggers the form's file and settings commands and checks three things afterwards: the boxes
 * shown, the files on disk and the rows of the list. A test writes its memo files and any INI
 * before StartForm, queues answers in Dialogs, triggers an action and then reads the recorded
 * calls. A box with no queued answer counts as cancelled. DOS paths on C: name files below the
 * temporary root, so C:\other\a.txt is other/a.txt there. Editor launches are seen through
 * EditorArgs, the arguments that the test's editor recorded.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <cerrno>
#include <unistd.h>

#include "gui/FileGrid.h"
#include "platform/Cp932.h"
#include "platform/ErrorText.h"
#include "support/GuiEditorFormFixture.h"
#include "support/GuiMenuAction.h"

namespace {

class CommandsTest : public TEditorFormFixture {
protected:
    // Asks the file system and not the list, so a test can tell a file that is gone from a row
    // that is gone. F_OK tests for existence alone, not for permissions.
    bool Exists(const std::string& rel) const {
        return ::access(Temp.Join(rel).c_str(), F_OK) == 0;
    }
    // FindRow gives a negative row for a name that is not listed. The assertion then leaves only
    // this helper: the test is marked failed but runs on with the old selection.
    void SelectName(const std::string& name) {
        int row = Probe().Listing().FindRow(name);
        ASSERT_GE(row, 0);
        Probe().List().Select(row);
    }
    // A failure's message: the command's text, the file or files, the system's reason (UTF-8).
    static std::string Failure(const std::string& what, const std::string& files, int error) {
        // Only the system's text is CP932 and needs converting; the literals passed in are already
        // UTF-8.
        return what + "\r" + files + "\r" + Cp932ToUtf8(SystemErrorText(error));
    }
};

TEST_F(CommandsTest, NewFileOpensTheEditorAndTheFileShowsUpOnActivation) {
    StartForm();
    Dialogs.Confirms = {true};
    TriggerAction(*Form, "MMFCreate");
    ASSERT_EQ(Dialogs.Of("confirm").size(), 1u);
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Calls[0].Text), "作成ファイル：980315_a.txt");
    EXPECT_EQ(EditorArgs(), std::vector<std::string>{Memo("980315_a.txt")});
    // Neither the command nor the recording editor creates the file, so the list stays empty until
    // the file is written below and AppActivate synchronises the list.
    EXPECT_TRUE(Probe().List().IsEmpty());
    Temp.Write("memo/980315_a.txt", "new memo");
    Form->AppActivate();
    EXPECT_EQ(Names(), (std::vector<std::string>{"980315_a.txt"}));
}

TEST_F(CommandsTest, ANewNameSortingLastBecomesCurrentOnceListed) {
    Temp.Write("memo/980101_a.txt", "old");
    Temp.Write("memo/980201_a.txt", "old");
    StartForm();
    Dialogs.Confirms = {true};
    TriggerAction(*Form, "MMFCreate");
    // Called for its wait alone: the editor has to have run before the file it would have saved
    // appears.
    EditorArgs();
    Temp.Write("memo/980315_a.txt", "new");
    Form->AppActivate();
    // 980315 sorts after 980101 and 980201, so the new file lands in the last row, and the
    // selection must follow it there.
    EXPECT_EQ(Probe().List().Cell(0, Probe().List().Selected()), "980315_a.txt");
}

TEST_F(CommandsTest, NewFileInDescendingOrderSelectsRowZero) {
    Temp.Write("memo/980101_a.txt", "old");
    Temp.Write("memo/980201_a.txt", "old");
    Temp.Write("app/vellitor.INI",
               "[ViewType]\r\nDescend=1\r\n[Config]\r\nEditor=C:\\bin\\ed C:\\args\r\n");
    StartForm();
    // Starting on row 1 makes the check below meaningful, since row 0 can then only come from the
    // command. The new file itself is never written here, so the two old files remain the only
    // rows.
    Probe().List().Select(1);
    Dialogs.Confirms = {true};
    TriggerAction(*Form, "MMFCreate");
    EditorArgs();
    EXPECT_EQ(Probe().List().Selected(), 0);
}

TEST_F(CommandsTest, CancelledBoxesChangeNothing) {
    Temp.Write("memo/a.txt", "a");
    StartForm();
    // No answers are queued, so each box is cancelled. The seven actions must give seven calls in
    // all, which also rules out an error message after a cancel.
    TriggerAction(*Form, "MMFCreate");
    TriggerAction(*Form, "MMFDuplicate");
    TriggerAction(*Form, "MMFEdit");
    TriggerAction(*Form, "MMFDelete");
    TriggerAction(*Form, "MMFRename");
    TriggerAction(*Form, "MMFCopy");
    TriggerAction(*Form, "MMFMove");
    EXPECT_EQ(Dialogs.Calls.size(), 7u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(Content("memo/a.txt"), "a");
    EXPECT_FALSE(Exists("memo/980315_a.txt"));
}

TEST_F(CommandsTest, OnAnEmptyListOnlyNewFileAsks) {
    StartForm();
    // Without a row there is no current file, so these commands and the double click must end
    // before any box opens. Calls records messages too, so an error report would also fail the
    // test.
    TriggerAction(*Form, "MMFDuplicate");
    TriggerAction(*Form, "MMFEdit");
    TriggerAction(*Form, "MMFDelete");
    TriggerAction(*Form, "MMFRename");
    TriggerAction(*Form, "MMFCopy");
    TriggerAction(*Form, "MMFMove");
    Probe().Commands().FileGridDblClick();
    EXPECT_TRUE(Dialogs.Calls.empty());
}

TEST_F(CommandsTest, DuplicateCopiesAndEdits) {
    Temp.Write("memo/a.txt", "original");
    StartForm();
    Dialogs.Confirms = {true};
    TriggerAction(*Form, "MMFDuplicate");
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Calls[0].Text),
              "参照ファイル：a.txt\r作成ファイル：980315_a.txt");
    EXPECT_EQ(EditorArgs(), std::vector<std::string>{Memo("980315_a.txt")});
    // The recording editor writes nothing to the memo, so this content can only come from the copy
    // made by the command.
    EXPECT_EQ(Content("memo/980315_a.txt"), "original");
    EXPECT_EQ(Content("memo/a.txt"), "original");
}

TEST_F(CommandsTest, DuplicateNeverCopiesOverAFileOfTheNewName) {
    Temp.Write("memo/a.txt", "source");
    Temp.Write("memo/same.txt", "keep me");
    // The template has no placeholder, so the generated name is the fixed same.txt, which already
    // exists. The copy must then fail with EEXIST instead of replacing the file.
    Temp.Write("app/vellitor.INI",
               "[Config]\r\nNewName=same.txt\r\nEditor=C:\\bin\\ed C:\\args\r\n");
    StartForm();
    SelectName("a.txt");
    Dialogs.Confirms = {true};
    TriggerAction(*Form, "MMFDuplicate");
    EXPECT_EQ(Content("memo/same.txt"), "keep me");
    auto messages = Dialogs.Of("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Cp932ToUtf8(messages[0].Text),
              Failure("コピーできません", "C:\\memo\\a.txt → C:\\memo\\same.txt", EEXIST));
}

TEST_F(CommandsTest, EditAndDoubleClickOpenTheCurrentFile) {
    // Blanks, quotes and Japanese letters in one name: the path must still reach the editor as a
    // single argument.
    Temp.Write("memo/a b \"q\" メモ.txt", "x");
    StartForm();
    Dialogs.Confirms = {true};
    TriggerAction(*Form, "MMFEdit");
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Calls[0].Text), "編集ファイル：a b \"q\" メモ.txt");
    EXPECT_EQ(EditorArgs(), std::vector<std::string>{Memo("a b \"q\" メモ.txt")});
    // The letter x must do nothing, while 13, the Enter key, opens the file. This way asks for no
    // confirmation, so the count of calls below stays at the one from MMFEdit.
    Probe().Commands().FileGridKeyPress('x');
    Probe().Commands().FileGridKeyPress(13);
    EXPECT_EQ(EditorArgs(), std::vector<std::string>{Memo("a b \"q\" メモ.txt")});
    EXPECT_EQ(Dialogs.Calls.size(), 1u);
}

TEST_F(CommandsTest, AMissingEditorIsReportedWithItsCode) {
    Temp.Write("memo/a.txt", "x");
    Temp.Write("app/vellitor.INI", "[Config]\r\nEditor=C:\\bin\\none\r\n");
    StartForm();
    EXPECT_FALSE(
        Probe().Commands().LaunchEditor(Probe().Commands().Editor(), TDosPath("C:\\memo\\a.txt")));
    auto messages = Dialogs.Of("message");
    ASSERT_EQ(messages.size(), 1u);
    // Code 2 is ENOENT: the program named in the settings does not exist.
    EXPECT_EQ(Cp932ToUtf8(messages[0].Text), "エディタを起動できません (Code:2)");
    // A failed launch must leave no override cursor behind, or the application would go on showing
    // it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CommandsTest, RenameWithinTheFolder) {
    // Each file holds its own original name, so reading d.txt from c.txt at the end proves that
    // this very file was renamed.
    for (const char* n : {"a.txt", "b.txt", "d.txt"})
        Temp.Write(std::string("memo/") + n, n);
    StartForm();
    SelectName("d.txt");
    Dialogs.Inputs = {std::string("c.txt")};
    TriggerAction(*Form, "MMFRename");
    auto inputs = Dialogs.Of("input");
    EXPECT_EQ(Cp932ToUtf8(inputs[0].Caption), "ファイル名の変更");
    EXPECT_EQ(Cp932ToUtf8(inputs[0].Prompt), "リネームファイル：");
    EXPECT_EQ(inputs[0].Text, "d.txt");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(Probe().List().Cell(0, Probe().List().Selected()), "c.txt");
    EXPECT_EQ(Content("memo/c.txt"), "d.txt");
}

TEST_F(CommandsTest, RenameFailuresAndNoOps) {
    Temp.Write("memo/a.txt", "a");
    Temp.Write("memo/b.txt", "b");
    StartForm();
    SelectName("a.txt");
    // The answers are used in order: b.txt is taken and gives EEXIST, the empty name gives EINVAL,
    // and A.TXT differs from the current name only in letter case and is silently ignored. Three
    // renames therefore give two messages.
    Dialogs.Inputs = {std::string("b.txt"), std::string(""), std::string("A.TXT")};
    TriggerAction(*Form, "MMFRename");
    TriggerAction(*Form, "MMFRename");
    TriggerAction(*Form, "MMFRename");
    auto messages = Dialogs.Of("message");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(Cp932ToUtf8(messages[0].Text),
              Failure("リネームできません", "C:\\memo\\a.txt → b.txt", EEXIST));
    EXPECT_EQ(Cp932ToUtf8(messages[1].Text),
              Failure("リネームできません", "C:\\memo\\a.txt → ", EINVAL));
    EXPECT_EQ(Content("memo/a.txt"), "a");
    EXPECT_EQ(Content("memo/b.txt"), "b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(CommandsTest, DeleteRemovesTheFileItAskedAbout) {
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        Temp.Write(std::string("memo/") + n, n);
    StartForm();
    SelectName("b.txt");
    // A file appears and the list is re-synchronised while the box is open.
    Dialogs.WhileOpen = [&] {
        // 0.txt sorts first and pushes b.txt from row 1 to row 2, leaving a.txt in row 1. A
        // command that kept the row number over the open box would delete a.txt.
        Temp.Write("memo/0.txt", "0");
        Form->AppActivate();
    };
    Dialogs.Confirms = {true};
    TriggerAction(*Form, "MMFDelete");
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Calls[0].Text), "削除ファイル：b.txt");
    EXPECT_FALSE(Exists("memo/b.txt"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"0.txt", "a.txt", "c.txt"}));
}

TEST_F(CommandsTest, DeletingAFileAnotherProgramRemovedIsReported) {
    Temp.Write("memo/a.txt", "a");
    StartForm();
    // Removed behind the form's back, with no AppActivate after it, so the row is still there to
    // be chosen. The failed delete must leave that row in place.
    ASSERT_EQ(::unlink(Temp.Join("memo/a.txt").c_str()), 0);
    Dialogs.Confirms = {true};
    TriggerAction(*Form, "MMFDelete");
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Of("message").at(0).Text),
              Failure("削除できません", "C:\\memo\\a.txt", ENOENT));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
}

TEST_F(CommandsTest, CopyAsksForATargetAndReplacesIt) {
    Temp.Write("memo/a.txt", "source");
    Temp.Write("memo/b.txt", "old");
    StartForm();
    SelectName("a.txt");
    Dialogs.Files = {std::string("C:\\memo\\b.txt"), std::string("c:\\MEMO\\A.TXT")};
    TriggerAction(*Form, "MMFCopy");
    // This refers to an element of Calls, so it is read before the next action adds a call, which
    // may move the elements.
    const TOpenDialogSetup& setup = Dialogs.Calls[0].Setup;
    EXPECT_EQ(Cp932ToUtf8(setup.Title), "コピー先");
    EXPECT_EQ(Cp932ToUtf8(setup.Filter), "全てのファイル(*.*)|*.*");
    EXPECT_EQ(setup.FilterIndex, 1);
    EXPECT_EQ(setup.DefaultExt, "");
    EXPECT_EQ(setup.InitialDir.Str(), "");
    EXPECT_EQ(setup.FileName.Str(), "a.txt");
    EXPECT_EQ(Content("memo/b.txt"), "source");
    TriggerAction(*Form, "MMFCopy"); // onto itself in other letter case: nothing, no message
    EXPECT_TRUE(Dialogs.Of("message").empty());
    EXPECT_EQ(Content("memo/a.txt"), "source");
}

TEST_F(CommandsTest, CopyOntoTheSameFileThroughAHardLinkIsRefused) {
    Temp.Write("memo/a.txt", "only copy");
    // Both names now lead to the same data, though the paths differ. Opening the target for
    // writing would empty the source as well, so comparing names is not enough and the copy must
    // be refused with EINVAL.
    ASSERT_EQ(::link(Temp.Join("memo/a.txt").c_str(), Temp.Join("memo/link.txt").c_str()), 0);
    StartForm();
    SelectName("a.txt");
    Dialogs.Files = {std::string("C:\\memo\\link.txt")};
    TriggerAction(*Form, "MMFCopy");
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Of("message").at(0).Text),
              Failure("コピーできません", "C:\\memo\\a.txt → C:\\memo\\link.txt", EINVAL));
    EXPECT_EQ(Content("memo/a.txt"), "only copy");
    EXPECT_EQ(Content("memo/link.txt"), "only copy");
}

TEST_F(CommandsTest, MoveNeverReplacesAndTakesTheRowOut) {
    Temp.Write("memo/a.txt", "a");
    Temp.Write("memo/b.txt", "b");
    Temp.MakeDir("other");
    StartForm();
    SelectName("a.txt");
    // The first target exists and must be refused with both files intact; the second is free.
    // After it the row is gone without any AppActivate, so the command itself updates the list.
    Dialogs.Files = {std::string("C:\\memo\\b.txt"), std::string("C:\\other\\a.txt")};
    TriggerAction(*Form, "MMFMove");
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Calls[0].Setup.Title), "移動先");
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Of("message").at(0).Text),
              Failure("移動できません", "C:\\memo\\a.txt → C:\\memo\\b.txt", EEXIST));
    EXPECT_EQ(Content("memo/a.txt"), "a");
    EXPECT_EQ(Content("memo/b.txt"), "b");
    TriggerAction(*Form, "MMFMove");
    EXPECT_EQ(Content("other/a.txt"), "a");
    EXPECT_FALSE(Exists("memo/a.txt"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt"}));
}

TEST_F(CommandsTest, EditorAndTemplateSettings) {
    StartForm();
    std::string editor = Probe().Commands().Editor();
    // The nullopt is a cancelled box, which must keep the old editor; the second answer replaces
    // it.
    Dialogs.Files = {std::nullopt, std::string("C:\\bin\\ed")};
    TriggerAction(*Form, "MMCEditor");
    EXPECT_EQ(Probe().Commands().Editor(), editor);
    const TOpenDialogSetup& setup = Dialogs.Calls[0].Setup;
    EXPECT_EQ(Cp932ToUtf8(setup.Title), "起動エディタ");
    EXPECT_EQ(Cp932ToUtf8(setup.Filter),
              "実行ファイル(*.exe)|*.exe|PIFファイル(*.PIF)|*.pif|全てのファイル(*.*)|*.*");
    EXPECT_EQ(setup.FilterIndex, 1);
    EXPECT_EQ(setup.DefaultExt, "exe");
    EXPECT_EQ(setup.FileName.Str(), editor);
    TriggerAction(*Form, "MMCEditor");
    EXPECT_EQ(Probe().Commands().Editor(), "C:\\bin\\ed");

    // An empty name and a cancelled box both leave the template as it was. The third answer is
    // stored exactly as typed, even without a $ in it.
    Dialogs.Inputs = {std::string(""), std::nullopt, std::string("memo%.txt")};
    TriggerAction(*Form, "MMCName");
    TriggerAction(*Form, "MMCName");
    EXPECT_EQ(Probe().Commands().NewName(), "?Y?M?D_$.txt");
    TriggerAction(*Form, "MMCName");
    EXPECT_EQ(Probe().Commands().NewName(), "memo%.txt");
    auto inputs = Dialogs.Of("input");
    EXPECT_EQ(Cp932ToUtf8(inputs[0].Caption), "ファイル名の設定");
    EXPECT_EQ(Cp932ToUtf8(inputs[0].Prompt), "新規ファイル名");
}

} // namespace
