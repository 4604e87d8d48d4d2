#include <QApplication>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "fault/FaultFormFixture.h"
#include "platform/ErrorText.h"
#include "support/FileCensus.h"
#include "support/GuiWait.h"

namespace {

constexpr uid_t Nobody = 65534;

// Every thread of the process acts as an ordinary user for as long as this lives (the commands
// work on a worker thread), so that a folder's permission bits count also when the tests run as
// root.
class TOrdinaryUser {
public:
    TOrdinaryUser() : Switched(geteuid() == 0 && seteuid(Nobody) == 0) {}
    ~TOrdinaryUser() {
        if (Switched && seteuid(0) != 0)
            ADD_FAILURE() << "seteuid back to root";
    }
    TOrdinaryUser(const TOrdinaryUser&) = delete;
    TOrdinaryUser& operator=(const TOrdinaryUser&) = delete;

private:
    bool Switched;
};

// The window driven through its menus by keys, as the user does.
class CommandMessagesTest : public TFaultFormFixture {
protected:
    void TearDown() override {
        if (!OldPath.empty())
            setenv("PATH", OldPath.c_str(), 1);
        TFaultFormFixture::TearDown();
    }

    void StartActiveForm() {
        StartForm();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    // Alt and the menu's letter, then the item's letter in the menu that opened.
    void MenuKeys(Qt::Key menu, Qt::Key item) {
        QTest::keyClick(QApplication::focusWidget(), menu, Qt::AltModifier);
        ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }))
            << "the menu did not open";
        QTest::keyClick(QApplication::activePopupWidget(), item);
    }

    // PATH holds only the folder path/ of the temporary root and what the editor scripts need.
    void UseOwnPath() {
        OldPath = getenv("PATH") ? getenv("PATH") : "";
        ASSERT_TRUE(Temp.MakeDir("path"));
        ASSERT_TRUE(Temp.MakeDir("tools"));
        ASSERT_EQ(symlink("/bin/mv", Temp.Join("tools/mv").c_str()), 0);
        setenv("PATH", (Temp.Join("path") + ":" + Temp.Join("tools")).c_str(), 1);
    }

    static std::string Failure(const std::string& what, const std::string& files, int error) {
        return what + "\r" + files + "\r" + Cp932ToUtf8(SystemErrorText(error));
    }

    std::string OldPath;
};

const char* const NoEditor =
    "エディタを起動できません\r"
    "テキストエディタが見つかりません。テキストエディタをインストールするか、\r"
    "設定 → 起動エディタ でエディタを選んでください";

// No editor chosen and none installed: the message says what to do, and no editor is written into
// the settings. One installed afterwards is found, while the window runs and after a restart; an
// editor the user chose stays chosen. The bare fallback an earlier version wrote counts as none.
TEST_F(CommandMessagesTest, AnEditorInstalledLaterIsFoundAndAChosenOneStays) {
    UseOwnPath();
    for (const char* settings : {"[Config]\r\nLength=40\r\n", "[Config]\r\nEditor=xdg-open\r\n"}) {
        SCOPED_TRACE(settings);
        ::unlink(Temp.Join("path/mousepad").c_str());
        ASSERT_TRUE(Temp.Write("app/vellitor.INI", settings));
        StartActiveForm();
        Dialogs.Calls.clear();
        Dialogs.Confirms = {true};
        MenuKeys(Qt::Key_F, Qt::Key_N);
        EXPECT_EQ(Texts("message"), std::vector<std::string>{NoEditor});

        MakeEditorScript(Temp, "path/mousepad", Temp.Join("found-args"));
        Dialogs.Calls.clear();
        Dialogs.Confirms = {true};
        MenuKeys(Qt::Key_F, Qt::Key_N);
        EXPECT_TRUE(Texts("message").empty());
        EXPECT_EQ(RecordedEditorArgs(Temp.Join("found-args")),
                  std::vector<std::string>{Memo("980315_a.txt")});
        CloseForm();
        Form.reset();
        EXPECT_EQ(IniText().find("mousepad"), std::string::npos) << IniText();
        EXPECT_EQ(IniText().find("xdg-open"), std::string::npos) << IniText();
    }

    // Found again after a restart, and a text editor higher in the list is preferred.
    MakeEditorScript(Temp, "path/gedit", Temp.Join("gedit-args"));
    StartActiveForm();
    Dialogs.Confirms = {true};
    MenuKeys(Qt::Key_F, Qt::Key_N);
    EXPECT_EQ(RecordedEditorArgs(Temp.Join("gedit-args")).size(), 1u);

    // The user's choice is written and kept.
    MakeEditorScript(Temp, "bin/mine", Temp.Join("mine-args"));
    Dialogs.Files = {std::string("C:\\bin\\mine")};
    MenuKeys(Qt::Key_C, Qt::Key_E);
    CloseForm();
    EXPECT_NE(IniText().find("Editor=C:\\bin\\mine\r\n"), std::string::npos) << IniText();
    StartActiveForm();
    Dialogs.Confirms = {true};
    MenuKeys(Qt::Key_F, Qt::Key_N);
    EXPECT_EQ(RecordedEditorArgs(Temp.Join("mine-args")).size(), 1u);
    EXPECT_TRUE(RecordedEditorArgs(Temp.Join("gedit-args"), false).empty());
}

// With xdg-open alone, a memo that exists opens with it; a new one, which it can't make, gets the
// message that says what to do.
TEST_F(CommandMessagesTest, XdgOpenAloneOpensOnlyAMemoThatExists) {
    UseOwnPath();
    MakeEditorScript(Temp, "path/xdg-open", Temp.Join("opener-args"));
    ASSERT_TRUE(Temp.Write("memo/a.txt", "the memo"));
    ASSERT_TRUE(Temp.Write("app/vellitor.INI", "[Config]\r\nLength=40\r\n"));
    StartActiveForm();
    Dialogs.Confirms = {true, true};
    MenuKeys(Qt::Key_F, Qt::Key_N);
    EXPECT_EQ(Texts("message"), std::vector<std::string>{NoEditor});
    EXPECT_TRUE(RecordedEditorArgs(Temp.Join("opener-args"), false).empty());
    Dialogs.Calls.clear();
    MenuKeys(Qt::Key_F, Qt::Key_E);
    EXPECT_TRUE(Texts("message").empty());
    EXPECT_EQ(RecordedEditorArgs(Temp.Join("opener-args")),
              std::vector<std::string>{Memo("a.txt")});
}

struct TFailingCommand {
    const char* Name;
    Qt::Key Item; // its letter in the File menu
    std::function<void(TScriptedDialogs&)> Answer;
    bool RemovedMeanwhile; // else the folder is one the user may not write
    std::string What;
    std::string Files;
};

// A command that fails keeps its text and tells which file and why; the duplicate opens no editor
// on the copy it could not make. Each is tried as an ordinary user in a folder of another's, or on
// a file another program removed while the command's box was open.
TEST_F(CommandMessagesTest, AFailedCommandNamesTheFileAndTheReason) {
    const auto confirm = [](TScriptedDialogs& d) { d.Confirms = {true}; };
    const TFailingCommand cases[] = {
        {"duplicate", Qt::Key_U, confirm, false, "コピーできません",
         "C:\\memo\\a.txt → C:\\memo\\980315_a.txt"},
        {"duplicate", Qt::Key_U, confirm, true, "コピーできません",
         "C:\\memo\\a.txt → C:\\memo\\980315_a.txt"},
        {"delete", Qt::Key_D, confirm, false, "削除できません", "C:\\memo\\a.txt"},
        {"delete", Qt::Key_D, confirm, true, "削除できません", "C:\\memo\\a.txt"},
        {"rename", Qt::Key_R, [](TScriptedDialogs& d) { d.Inputs = {std::string("b.txt")}; }, false,
         "リネームできません", "C:\\memo\\a.txt → b.txt"},
        {"rename", Qt::Key_R, [](TScriptedDialogs& d) { d.Inputs = {std::string("b.txt")}; }, true,
         "リネームできません", "C:\\memo\\a.txt → b.txt"},
        {"copy", Qt::Key_C, [](TScriptedDialogs& d) { d.Files = {std::string("C:\\memo\\c.txt")}; },
         false, "コピーできません", "C:\\memo\\a.txt → C:\\memo\\c.txt"},
        {"move", Qt::Key_M, [](TScriptedDialogs& d) { d.Files = {std::string("C:\\memo\\m.txt")}; },
         false, "移動できません", "C:\\memo\\a.txt → C:\\memo\\m.txt"},
    };
    // The user may read everything and write only rec/, where the editor records its arguments.
    ASSERT_TRUE(Temp.MakeDir("rec"));
    ASSERT_EQ(chmod(Temp.Join("rec").c_str(), 0777), 0);
    for (const char* dir : {"", "/memo", "/app", "/bin"})
        ASSERT_EQ(chmod((Temp.Path() + dir).c_str(), 0755), 0);
    ASSERT_TRUE(Temp.Write("app/vellitor.INI", "[Config]\r\nEditor=C:\\bin\\ed C:\\rec\\args\r\n"));
    for (const TFailingCommand& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.RemovedMeanwhile ? ", removed meanwhile" : ""));
        ASSERT_TRUE(Temp.Write("memo/a.txt", "the memo"));
        ASSERT_EQ(chmod(Temp.Join("memo").c_str(), c.RemovedMeanwhile ? 0777 : 0755), 0);
        StartActiveForm();
        Dialogs.Calls.clear();
        c.Answer(Dialogs);
        if (c.RemovedMeanwhile)
            Dialogs.WhileOpen = [&] { ASSERT_EQ(::unlink(Memo("a.txt").c_str()), 0); };
        TFileCensus census({Temp.Join("memo")});
        {
            TOrdinaryUser user;
            MenuKeys(Qt::Key_F, c.Item);
        }
        EXPECT_EQ(Texts("message"), std::vector<std::string>{Failure(
                                        c.What, c.Files, c.RemovedMeanwhile ? ENOENT : EACCES)});
        EXPECT_TRUE(RecordedEditorArgs(Temp.Join("rec/args"), false).empty()) << "an editor ran";
        EXPECT_TRUE(census.Added().empty()) << "a file was made";
        EXPECT_EQ(Probe().List().FileCount(), 1) << "the row stays";
        Form.reset();
        Dialogs.WhileOpen = nullptr;
    }

    // Where the user may write, the same duplicate copies and opens the copy.
    ASSERT_EQ(chmod(Temp.Join("memo").c_str(), 0777), 0);
    StartActiveForm();
    Dialogs.Calls.clear();
    Dialogs.Confirms = {true};
    {
        TOrdinaryUser user;
        MenuKeys(Qt::Key_F, Qt::Key_U);
    }
    EXPECT_TRUE(Texts("message").empty());
    EXPECT_EQ(RecordedEditorArgs(Temp.Join("rec/args")),
              std::vector<std::string>{Memo("980315_a.txt")});
    EXPECT_EQ(Content("memo/980315_a.txt"), "the memo");
}

} // namespace
