#include "fault/FaultFormFixture.h"
#include "memo/MemoReader.h"
#include "platform/DosPath.h"
#include "support/FileCensus.h"
#include "support/GuiMenuAction.h"

namespace {

class FaultEditorTest : public TFaultFormFixture {};

// The editor text is split into words without a shell: whatever a shell would make of it, only
// the editor runs, and it gets every word as it stands.
TEST_F(FaultEditorTest, ShellMetacharactersRunNothingButTheEditor) {
    const std::string odd = "$(touch pwned);'x'|y`touch pwned`.txt";
    ASSERT_TRUE(Temp.Write("memo/plain.txt", "plain"));
    ASSERT_TRUE(Temp.Write("memo/" + odd, "odd"));
    ASSERT_TRUE(Temp.MakeDir("b;touch pwned$(x)"));
    ASSERT_TRUE(Temp.Write("b;touch pwned$(x)/ed", Content("bin/ed")));
    ASSERT_EQ(::chmod(Temp.Join("b;touch pwned$(x)/ed").c_str(), 0755), 0);
    StartForm();
    const std::string pwned = Temp.Join("pwned");
    const struct {
        const char* Name;
        std::string Editor;
        std::string File;
        std::vector<std::string> Options; // the words after C:\args
    } cases[] = {
        {"a command after a semicolon",
         "C:\\bin\\ed C:\\args ; touch C:\\pwned",
         "plain.txt",
         {";", "touch", pwned}},
        {"substitutions, a pipe, a list and a redirection",
         "C:\\bin\\ed C:\\args $(touch C:\\pwned) `touch C:\\pwned` | touch C:\\pwned && touch "
         "C:\\pwned > C:\\pwned",
         "plain.txt",
         {"$(touch", pwned + ")", "`touch", pwned + "`", "|", "touch", pwned, "&&", "touch", pwned,
          ">", pwned}},
        {"an editor in a folder named like a command",
         "\"C:\\b;touch pwned$(x)\\ed\" C:\\args",
         "plain.txt",
         {}},
        {"a file named like a command", "C:\\bin\\ed C:\\args", odd, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFileCensus census({Temp.Path()});
        Probe().Commands().SetEditor(c.Editor);
        SelectNative(c.File);
        Probe().Commands().FileGridDblClick();
        std::vector<std::string> want = c.Options;
        want.push_back(Memo(c.File));
        EXPECT_EQ(EditorArgs(), want);
        EXPECT_TRUE(Texts("message").empty());
        EXPECT_TRUE(census.Added().empty()) << "something besides the editor ran";
        EXPECT_TRUE(census.Lost().empty());
    }
}

// Whatever bytes a name holds, the window reads the memo of that very file and hands that very
// file to the editor, also when two names show as the same CP932 text.
TEST_F(FaultEditorTest, OddNamesAreReadAndEditedAsTheirOwnFile) {
    const std::vector<std::string> names = {
        "new\nline.txt",
        "quote\"d'.txt",
        "back\\slash.txt",
        "a\xE3\x83\xBB"
        "b.txt",
        "a\\b.txt", // shows as "a・b.txt" too
        "bad\xFF\xFE.txt",
        "\x83\x5C\x95\x5C.txt",
        "caf\xE9.txt",
        "\xE9t\xE9",
        "tab\there.txt",
        " leading space.txt",
        "trailing dot.",
        "-dash.txt",
        "*star?.txt",
        "a:b.txt",
        "\xE3\x83\xA1\xE3\x83\xA2.txt",
    };
    for (const std::string& name : names)
        ASSERT_TRUE(Temp.Write("memo/" + name, "memo of " + name));
    StartForm();
    Form->resize(600, 900);
    RunIdle();
    ASSERT_EQ(Probe().List().FileCount(), static_cast<int>(names.size()));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SelectNative(name);
        const int row = Probe().List().Selected();
        EXPECT_EQ(Probe().List().Cell(2, row),
                  MemoOfText("memo of " + name, Probe().Memos().MemoLength(), false));
        Dialogs.Confirms = {true};
        TriggerAction(*Form, "MMFEdit");
        EXPECT_EQ(EditorArgs(), std::vector<std::string>{Memo(name)});
    }
}

} // namespace
