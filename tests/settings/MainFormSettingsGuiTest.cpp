#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "app/FileGrid.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/FileOps.h"
#include "platform/FileSearch.h"
#include "support/FaultTools.h"
#include "support/GuiMainFormFixture.h"

namespace {

class MainFormSettingsTest : public TMainFormFixture {
protected:
    std::vector<std::string> Errors() const {
        std::vector<std::string> texts;
        for (const auto& call : Dialogs.Of("error"))
            texts.push_back(Cp932ToUtf8(call.Text));
        return texts;
    }
    bool IniHas(const std::string& text) const { return IniText().find(text) != std::string::npos; }
    // Hovers over the panel and drags each border as far as the limits let it go.
    void HoverAndDragEveryBorder() {
        for (int x : {0, 100, 118, 400})
            Probe().Layout().BasePanelMouseMove(Probe().FileGrid(), x, 5);
        for (int k = 1; k <= 3; ++k) {
            Probe().SetDragBorder(k);
            Probe().Layout().BasePanelMouseDown(Probe().FileGrid(), Qt::LeftButton, 10, 5);
            for (int x : {12, 14, 300, -300})
                Probe().Layout().BasePanelMouseMove(Probe().BasePanel(), x, 5);
            Probe().Layout().BasePanelMouseUp(Probe().BasePanel(), Qt::LeftButton);
        }
    }
};

// A value the file can't take (a start-up path holding a line break) costs that value only: one
// report, and every other setting reaches the file.
TEST_F(MainFormSettingsTest, AValueThatCantBeWrittenIsReportedOnceAndTheOthersAreWritten) {
    Temp.Write("app/vellitor.INI", "[Config]\r\nInitPath=C:\\memo\\\r\n");
    StartForm();
    Probe().Nav().SetInitPath("C:\\a\r\nb\\");
    Probe().Commands().SetNewName("n$.txt");
    Probe().Commands().SetEditor("C:\\bin\\ed");
    CloseForm();
    EXPECT_EQ(Errors(), std::vector<std::string>{"C:\\app\\vellitor.INI に書き込めません"});
    EXPECT_TRUE(IniHas("[Config]\r\nInitPath=C:\\memo\\\r\n")) << IniText();
    EXPECT_TRUE(IniHas("NewName=n$.txt\r\nEditor=C:\\bin\\ed\r\n")) << IniText();
    EXPECT_TRUE(IniHas("[Window]\r\nLeft=")) << IniText();
    EXPECT_TRUE(IniHas("Border=120\r\nBorder1=95\r\nBorder2=95\r\n")) << IniText();
    EXPECT_EQ(Probe().Ini(), nullptr);
}

// Positions and widths at the limits of int are used without an overflow while the window loads
// them, lays itself out, is hovered and dragged, and saves them. Qt keeps a widget's edges as ints,
// so a widget lies at most 16777215 (its largest size) from the origin; the borders keep the values
// read.
TEST_F(MainFormSettingsTest, WindowValuesAtTheIntegerLimitsAreUsedWithoutOverflow) {
    const struct {
        std::string Window;
        std::array<int, 4> Borders;
        int GridLeft; // also the Border written back
    } cases[] = {
        {"Left=2147483647\r\nTop=2147483647\r\n", {0, 120, 215, 310}, 120},
        {"Left=-2147483648\r\nRight=2147483647\r\nTop=-2147483648\r\nBottom=2147483647\r\n",
         {0, 120, 215, 310},
         120},
        {"Border=2147483647\r\n", {0, INT_MAX, INT_MAX, INT_MAX}, 16777215},
        {"Border=-2147483648\r\n", {0, INT_MIN, INT_MIN + 95, INT_MIN + 190}, -16777215},
        {"Border=2147483000\r\nBorder1=1000000\r\n", {0, 2147483000, INT_MAX, INT_MAX}, 16777215},
        {"Border=-5000\r\n", {0, -5000, -4905, -4810}, -5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Window);
        Dialogs.Calls.clear();
        ASSERT_TRUE(Temp.Write("app/vellitor.INI", "[Window]\r\n" + c.Window));
        StartForm();
        EXPECT_EQ(Probe().Borders(), c.Borders);
        // No window outgrows the screens together.
        const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
        EXPECT_LE(Form->width(), std::max(desktop.width(), 421));
        EXPECT_LE(Form->height(), std::max(desktop.height(), 295));
        Probe().Layout().FormResize();
        EXPECT_EQ(Probe().FileGrid()->x(), c.GridLeft);
        CloseForm();
        EXPECT_TRUE(IniHas("Border=" + std::to_string(c.GridLeft) + "\r\n")) << IniText();
        Form.reset();
        StartForm();
        HoverAndDragEveryBorder();
        CloseForm();
        EXPECT_EQ(Errors(), std::vector<std::string>{});
        Form.reset();
    }
}

// The memo length read is kept, and written back, as it is; a memo is never longer than a cell
// can draw.
TEST_F(MainFormSettingsTest, AHugeMemoLengthIsKeptButAMemoHoldsAtMost4096Bytes) {
    Temp.Write("memo/long.txt", std::string(5000, 'a'));
    for (const int length : {1000, INT_MAX}) {
        SCOPED_TRACE(length);
        const std::string line = "Length=" + std::to_string(length) + "\r\n";
        ASSERT_TRUE(Temp.Write("app/vellitor.INI", "[Config]\r\n" + line));
        StartForm();
        RunIdle();
        EXPECT_EQ(Probe().Memos().MemoLength(), length);
        EXPECT_EQ(Probe().List().Cell(2, 0), std::string(std::min(length, 4096), 'a'));
        CloseForm();
        EXPECT_TRUE(IniHas(line)) << IniText();
        Form.reset();
    }
}

TEST_F(MainFormSettingsTest, AFontSizeQtCantDrawFallsBackToTheDefault) {
    const struct {
        const char* Value;
        int Size;
    } cases[] = {{"12", 12}, {"1000", 1000}, {"1001", 9}, {"2147483647", 9}, {"0", 9}, {"-12", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        ASSERT_TRUE(Temp.Write("app/vellitor.INI", std::string("[Config]\r\nFontSize=") + c.Value));
        StartForm();
        EXPECT_EQ(Form->font().pointSize(), c.Size);
        CloseForm();
        EXPECT_TRUE(IniHas("FontSize=" + std::to_string(c.Size) + "\r\n")) << IniText();
        Form.reset();
    }
}

// A program in a folder the user can't write (a system-wide install) keeps its settings in the
// user's configuration folder: made at the first closing, read at the next start, named in the
// message when even that can't be written. Its help is found in the prefix's data folder.
TEST_F(MainFormSettingsTest, AProgramInAnUnwritableFolderKeepsItsSettingsInTheConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ASSERT_TRUE(Temp.MakeDir("user"));
    ASSERT_TRUE(Temp.MakeDir("share"));
    ASSERT_TRUE(Temp.MakeDir("share/vellitor"));
    ASSERT_TRUE(Temp.Write("share/vellitor/vellitor.hlp", "<html></html>"));
    ASSERT_EQ(chmod(Temp.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Temp.Join("user").c_str(), 0777), 0);
    ASSERT_EQ(chmod(Temp.Join("app").c_str(), 0555), 0);
    setenv("XDG_CONFIG_HOME", Temp.Join("user/config").c_str(), 1);
    const std::string ini = Temp.Join("user/config/vellitor/vellitor.INI");
    {
        TOtherUser user;
        StartForm();
        EXPECT_FALSE(DirectoryExistsNative(TNativePath(Temp.Join("user/config"))))
            << "made at the start";
        EXPECT_EQ(Probe().HelpFile(), "C:\\share\\vellitor\\vellitor.hlp");
        Probe().Memos().SetMemoLength(40);
        Probe().Listing().MMVOrderClick();
        Form->MMFExitClick();
        EXPECT_FALSE(Form->isVisible());
        std::string text;
        ASSERT_TRUE(ReadWholeFile(TNativePath(ini), text));
        EXPECT_NE(text.find("Descend=1\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Length=40\r\n"), std::string::npos) << text;
        EXPECT_FALSE(FileExistsNative(TNativePath(Temp.Join("app/vellitor.INI"))));
        struct stat st;
        ASSERT_EQ(stat(Temp.Join("user/config/vellitor").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        Form.reset();
        StartForm();
        EXPECT_EQ(Probe().Memos().MemoLength(), 40);
        EXPECT_TRUE(Probe().MMVOrder()->isChecked());
        Form->MMFExitClick();
        Form.reset();
    }
    EXPECT_TRUE(Errors().empty());

    ASSERT_EQ(unlink(ini.c_str()), 0);
    ASSERT_EQ(rmdir(Temp.Join("user/config/vellitor").c_str()), 0);
    ASSERT_EQ(rmdir(Temp.Join("user/config").c_str()), 0);
    ASSERT_TRUE(Temp.Write("user/config", "not a folder"));
    {
        TOtherUser user;
        StartForm();
        Form->MMFExitClick();
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "C:\\user\\config\\vellitor\\vellitor.INI に書き込めません"});
    chmod(Temp.Join("app").c_str(), 0755);
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// A settings folder that is not the user's own (here another user's, where a link would lead) is
// neither read nor written: the window starts with the defaults and says why.
TEST_F(MainFormSettingsTest, SettingsInAFolderNotTheUsersOwnAreNeitherReadNorWritten) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's folder";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ASSERT_EQ(chmod(Temp.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Temp.Join("app").c_str(), 0555), 0);
    ASSERT_TRUE(Temp.MakeDir("config"));
    ASSERT_TRUE(Temp.MakeDir("config/vellitor")); // root's, 0755
    const std::string foreign = "[Config]\r\nLength=40\r\nEditor=/tmp/theirs\r\n";
    ASSERT_TRUE(Temp.Write("config/vellitor/vellitor.INI", foreign));
    setenv("XDG_CONFIG_HOME", Temp.Join("config").c_str(), 1);
    {
        TOtherUser user;
        StartForm();
        EXPECT_EQ(Probe().Memos().MemoLength(), 64);
        Probe().Memos().SetMemoLength(50);
        Form->MMFExitClick();
        Form.reset();
    }
    std::string text;
    ASSERT_TRUE(ReadWholeFile(TNativePath(Temp.Join("config/vellitor/vellitor.INI")), text));
    EXPECT_EQ(text, foreign);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].find("C:\\config\\vellitor\\vellitor.INI は自分のものでないフォルダー"),
              0u)
        << Errors()[0];
    chmod(Temp.Join("app").c_str(), 0755);
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
