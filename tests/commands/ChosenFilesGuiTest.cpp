#include <filesystem>
#include <map>

#include "gui/FileGrid.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "support/EditorScript.h"
#include "support/FileCensus.h"
#include "support/GuiMainFormFixture.h"
#include "support/GuiMenuAction.h"

namespace {

class ChosenFilesTest : public TMainFormFixture {
protected:
    // Makes the row of the file with this native name current.
    void SelectNative(const std::string& native) {
        for (int r = 0; r < Probe().List().RowCount(); ++r)
            if (Probe().List().Row(r).Native == native) {
                Probe().List().Select(r);
                return;
            }
        ADD_FAILURE() << "no row for " << native;
    }
    void Restart(const std::map<std::string, std::string>& files) {
        Form.reset();
        std::filesystem::remove_all(Temp.Join("memo"));
        Temp.MakeDir("memo");
        for (const auto& [name, content] : files)
            Temp.Write("memo/" + name, content);
        StartForm();
    }
    // The arguments the recording editor got, once it has run (bounded wait).
    std::vector<std::string> EditorArgs() { return RecordedEditorArgs(Temp.Join("args")); }
    // An editor script at rel that records all its arguments in Temp/args.
    std::string MakeEditor(const std::string& rel) {
        return MakeEditorScript(Temp, rel, Temp.Join("args"));
    }
};

// Pairs of names with one CP932 form: whichever is chosen is the one written, and nothing else
// under the folder changes.
TEST_F(ChosenFilesTest, CopyMoveAndExportWriteTheFileChosen) {
    const std::pair<std::string, std::string> twins[] = {{"a\\b.txt", "a・b.txt"},
                                                         {"〜.txt", "～.txt"}};
    enum class TCommand { Copy, Move, Export };
    for (const auto& [first, second] : twins) {
        for (const auto& [chosen, other] : {std::pair(first, second), std::pair(second, first)}) {
            for (TCommand command : {TCommand::Copy, TCommand::Move, TCommand::Export}) {
                SCOPED_TRACE(chosen + " command " + std::to_string(static_cast<int>(command)));
                // A move never replaces, so its target is the twin that does not exist yet.
                std::map<std::string, std::string> files{{"src.txt", "source"}, {other, "other"}};
                if (command != TCommand::Move)
                    files[chosen] = "chosen";
                Restart(files);
                SelectNative("src.txt");
                const auto before = TakeCensus({Temp.Path()});
                Dialogs.Files = {TFileAnswer::Native(Memo(chosen))};
                if (command == TCommand::Copy)
                    TriggerAction(*Form, "MMFCopy");
                else if (command == TCommand::Move)
                    TriggerAction(*Form, "MMFMove");
                else
                    TriggerAction(*Form, "MMLFile");
                EXPECT_TRUE(Dialogs.Of("message").empty());
                auto after = TakeCensus({Temp.Path()});
                auto expected = before;
                expected[Memo(chosen)] = "source";
                if (command == TCommand::Move)
                    expected.erase(Memo("src.txt"));
                if (command == TCommand::Export) {
                    EXPECT_EQ(after[Memo(chosen)].rfind("C:\\memo\\\r\n", 0), 0u);
                    after[Memo(chosen)] = "source";
                }
                EXPECT_EQ(after, expected);
                Dialogs.Calls.clear();
            }
        }
    }
}

// The current file is one of two twins: the other twin is another file, the file itself is not.
TEST_F(ChosenFilesTest, ATwinOfTheCurrentFileIsAnotherFile) {
    Restart({{"a\\b.txt", "backslash"}, {"a・b.txt", "dot"}});
    SelectNative("a\\b.txt");
    Dialogs.Files = {TFileAnswer::Native(Memo("a\\b.txt")), TFileAnswer::Native(Memo("a・b.txt"))};
    TriggerAction(*Form, "MMFCopy"); // onto itself: nothing
    EXPECT_EQ(Dialogs.Calls.at(0).Setup.FileNameNative.Str(), Memo("a\\b.txt"));
    TriggerAction(*Form, "MMFCopy");
    EXPECT_TRUE(Dialogs.Of("message").empty());
    std::string text;
    ASSERT_TRUE(ReadWholeFile(TNativePath(Memo("a・b.txt")), text));
    EXPECT_EQ(text, "backslash");
    ASSERT_TRUE(ReadWholeFile(TNativePath(Memo("a\\b.txt")), text));
    EXPECT_EQ(text, "backslash");
}

// The rename box holds the name as the list shows it, and the new name is the one typed, also
// with characters CP932 lacks or shares between twins.
TEST_F(ChosenFilesTest, RenameTakesTheNameAsTyped) {
    Restart({{"x.txt", "x"}, {"～.txt", "fullwidth"}});
    SelectNative("x.txt");
    Dialogs.Inputs = {TInputAnswer::Utf8("〜.txt")};
    TriggerAction(*Form, "MMFRename");
    SelectNative("〜.txt");
    Dialogs.Inputs = {TInputAnswer::Utf8("café.txt")};
    TriggerAction(*Form, "MMFRename");
    EXPECT_TRUE(Dialogs.Of("message").empty());
    const auto inputs = Dialogs.Of("input");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].Utf8Text, "x.txt");
    EXPECT_EQ(inputs[1].Utf8Text, "〜.txt");
    EXPECT_EQ(TakeCensus({Temp.Join("memo")}),
              (std::map<std::string, std::string>{{Memo("café.txt"), "x"},
                                                  {Memo("～.txt"), "fullwidth"}}));
    EXPECT_EQ(Probe().List().Row(Probe().List().Selected()).Native, "café.txt");
}

// The template is CP932 text: a character it lacks is refused with a message, never replaced.
TEST_F(ChosenFilesTest, TheTemplateRefusesACharacterShiftJisLacks) {
    StartForm();
    const std::string old = Probe().Commands().NewName();
    Dialogs.Inputs = {TInputAnswer::Utf8("memo〜$.txt"), TInputAnswer::Utf8("café$.txt"),
                      TInputAnswer::Utf8("メモ・$.txt")};
    TriggerAction(*Form, "MMCName");
    TriggerAction(*Form, "MMCName");
    EXPECT_EQ(Probe().Commands().NewName(), old);
    TriggerAction(*Form, "MMCName");
    EXPECT_EQ(Probe().Commands().NewName(), Sjis("メモ・$.txt"));
    const auto messages = Dialogs.Of("message");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(Cp932ToUtf8(messages[0].Text),
              "新規ファイル名に Shift-JIS にない文字 (U+301C) は使えません");
    EXPECT_EQ(Cp932ToUtf8(messages[1].Text),
              "新規ファイル名に Shift-JIS にない文字 (U+00E9) は使えません");
}

// An editor chosen in the dialog starts whatever its path holds; hand-written values with
// options go on working.
TEST_F(ChosenFilesTest, AnEditorChosenInTheDialogStarts) {
    Temp.Write("memo/a.txt", "a");
    StartForm();
    for (const char* folder : {"plain", "my tools", "my \"quoted\" tools"}) {
        SCOPED_TRACE(folder);
        Temp.MakeDir(folder);
        const std::string script = MakeEditor(std::string(folder) + "/ed");
        Dialogs.Files = {TFileAnswer::Native(script)};
        TriggerAction(*Form, "MMCEditor");
        EXPECT_EQ(SplitCommandText(Probe().Commands().Editor()),
                  (std::vector<std::string>{NativeToDos(TNativePath(script)).Str()}));
        Probe().Commands().FileGridDblClick();
        EXPECT_EQ(EditorArgs(), std::vector<std::string>{Memo("a.txt")});
    }
    const std::string handWritten[] = {"C:\\plain\\ed --disable-server",
                                       "\"C:\\my tools\\ed\" -n \"two words\""};
    const std::vector<std::string> args[] = {{"--disable-server", Memo("a.txt")},
                                             {"-n", "two words", Memo("a.txt")}};
    for (int i = 0; i < 2; ++i) {
        Probe().Commands().SetEditor(handWritten[i]);
        Probe().Commands().FileGridDblClick();
        EXPECT_EQ(EditorArgs(), args[i]) << handWritten[i];
    }
    EXPECT_TRUE(Dialogs.Of("message").empty());
}

// A path whose CP932 form leads to another program can't be kept in the CP932 setting.
TEST_F(ChosenFilesTest, AnEditorPathCp932CannotTellApartIsRefused) {
    StartForm();
    Temp.MakeDir("x\\y");
    Temp.MakeDir("x・y");
    const std::string script = MakeEditor("x\\y/ed");
    MakeEditor("x・y/ed");
    const std::string old = Probe().Commands().Editor();
    Dialogs.Files = {TFileAnswer::Native(script)};
    TriggerAction(*Form, "MMCEditor");
    EXPECT_EQ(Probe().Commands().Editor(), old);
    ASSERT_EQ(Dialogs.Of("message").size(), 1u);
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Of("message")[0].Text),
              "このパスは Shift-JIS で表せないため、エディタに設定できません");
}

} // namespace
