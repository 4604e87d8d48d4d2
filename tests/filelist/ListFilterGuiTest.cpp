#include <QAction>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "support/GuiEditorFormFixture.h"
#include "support/GuiMenuAction.h"

namespace {

// Find in memos through the view menu's command, chosen by its action.
class ListFilterTest : public TEditorFormFixture {
protected:
    void SetUp() override {
        TEditorFormFixture::SetUp();
        Temp.Write("memo/a.txt", Sjis("今日の買い物\r\n牛乳"));
        Temp.Write("memo/b.txt", "Shopping list: milk");
        Temp.Write("memo/c.txt", "明日の予定"); // UTF-8
        Temp.Write("memo/d.htm", Sjis("<b>買</b>い物"));
        Temp.Write("memo/e.txt", "nothing here");
        Temp.Write("memo/kaimono.txt", "");
    }
    QAction* Find() const { return Form->findChild<QAction*>("MMVFind"); }
    void Filter(const std::string& utf8) {
        Dialogs.Inputs = {Sjis(utf8)};
        TriggerAction(*Form, "MMVFind");
    }
    std::string Caption() const { return Cp932ToUtf8(Form->Caption()); }
    // The caption without a filter, with the filter's part and count in place of the count.
    static std::string Filtered(const std::string& plain, const std::string& part) {
        return plain.substr(0, plain.rfind("  (")) + "  [検索: " + part;
    }
    std::string Exported(const std::string& rel) {
        Dialogs.Files = {TFileAnswer::Native(Temp.Join(rel))};
        TriggerAction(*Form, "MMLFile");
        return Content(rel);
    }
};

TEST_F(ListFilterTest, TheCommandFiltersTheListAndAChoiceAgainEndsIt) {
    StartForm();
    const std::string plain = Caption();
    ASSERT_EQ(Names().size(), 6u);
    ASSERT_FALSE(Find()->isChecked());

    Filter("買い物");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "d.htm"}));
    EXPECT_TRUE(Find()->isChecked());
    EXPECT_EQ(Caption(), Filtered(plain, "買い物]  (2 Files)"));
    ASSERT_EQ(Dialogs.Of("input").size(), 1u);

    TriggerAction(*Form, "MMVFind");
    EXPECT_EQ(Names().size(), 6u);
    EXPECT_FALSE(Find()->isChecked());
    EXPECT_EQ(Caption(), plain);
    EXPECT_EQ(Dialogs.Of("input").size(), 1u) << "ending the filter asks nothing";

    // An empty text leaves the filter off.
    Filter("");
    EXPECT_EQ(Names().size(), 6u);
    EXPECT_FALSE(Find()->isChecked());
    EXPECT_EQ(Caption(), plain);

    // The text is not kept in the settings file.
    Filter("買い物");
    ASSERT_TRUE(Find()->isChecked());
    CloseForm();
    EXPECT_EQ(IniText().find(Sjis("買い物")), std::string::npos) << IniText();
}

TEST_F(ListFilterTest, NamesTextsAndTheLogicalView) {
    StartForm();
    Filter("MILK");
    EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt"}));
    TriggerAction(*Form, "MMVFind");
    Filter("予定");
    EXPECT_EQ(Names(), (std::vector<std::string>{"c.txt"}));
    TriggerAction(*Form, "MMVFind");
    Filter("KAI");
    EXPECT_EQ(Names(), (std::vector<std::string>{"kaimono.txt"}));
    // With the logical view the tags of an HTML file are left out; without it, they are searched
    // too, and the filter searches again when it changes.
    TriggerAction(*Form, "MMVFind");
    Filter("買い物");
    ASSERT_EQ(Names(), (std::vector<std::string>{"a.txt", "d.htm"}));
    TriggerAction(*Form, "MMVLogical");
    RunIdle();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
    EXPECT_TRUE(Find()->isChecked());
}

// The filter holds through a refresh and through other folders: a new file shows only when it
// holds the text; the command's own box still comes.
TEST_F(ListFilterTest, TheFilterHoldsThroughRefreshesAndFileCommands) {
    StartForm();
    const std::string plain = Caption();
    Filter("買い物");
    ASSERT_EQ(Names(), (std::vector<std::string>{"a.txt", "d.htm"}));
    Dialogs.Confirms = {true};
    TriggerAction(*Form, "MMFCreate");
    EXPECT_EQ(Cp932ToUtf8(Dialogs.Of("confirm").at(0).Text), "作成ファイル：980315_a.txt");
    EditorArgs();
    Temp.Write("memo/980315_a.txt", "a new memo");
    Temp.Write("memo/f.txt", Sjis("明日も買い物"));
    Temp.Write("memo/e.txt", Sjis("now 買い物 too"));
    Temp.Write("memo/a.txt", "changed");
    Form->AppActivate();
    EXPECT_EQ(Names(), (std::vector<std::string>{"d.htm", "e.txt", "f.txt"}));
    EXPECT_EQ(Caption(), Filtered(plain, "買い物]  (3 Files)"));
}

// The export writes the rows shown: the same bytes as the export of a folder holding only them.
TEST_F(ListFilterTest, TheExportOfAFilteredListIsThatOfItsRows) {
    StartForm();
    Filter("買い物");
    ASSERT_EQ(Names(), (std::vector<std::string>{"a.txt", "d.htm"}));
    const std::string filtered = Exported("filtered.txt");
    ASSERT_NE(filtered.find("d.htm"), std::string::npos);

    TriggerAction(*Form, "MMVFind");
    for (const char* other : {"b.txt", "c.txt", "e.txt", "kaimono.txt"})
        ASSERT_EQ(std::remove(Memo(other).c_str()), 0);
    Form->AppActivate();
    ASSERT_EQ(Names(), (std::vector<std::string>{"a.txt", "d.htm"}));
    EXPECT_EQ(filtered, Exported("plain.txt"));
}

} // namespace
