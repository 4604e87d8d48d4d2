#include <QCoreApplication>
#include <QTest>
#include <unistd.h>

#include "gui/DirListBox.h"
#include "platform/Cp932.h"
#include "support/GuiMainFormFixture.h"
#include "support/SshfsMount.h"

namespace {

// The listed folder behind a real FUSE file system (sshfs over SFTP to an sshd on this machine):
// what changes on the server side sends no change report here.
class NetworkFolderTest : public TMainFormFixture {
protected:
    void SetUp() override {
        TMainFormFixture::SetUp();
        if (const std::string why = TSshfsMount::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        Temp.MakeDir("server");
        Temp.MakeDir("server/sub");
        Temp.Write("server/a.txt", "first");
        Mount = std::make_unique<TSshfsMount>(Temp.Join("server"), Temp.Join("memo"));
        ASSERT_TRUE(Mount->Mounted());
    }
    void TearDown() override {
        // The window and the process stand in the mounted folder until they go.
        Form.reset();
        if (chdir("/") != 0)
            ADD_FAILURE() << "chdir /";
        Mount.reset();
        TMainFormFixture::TearDown();
    }
    void Activate() const { emit qApp->applicationStateChanged(Qt::ApplicationActive); }
    std::vector<std::string> DirLines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < Probe().DirList()->count(); ++i)
            lines.push_back(Probe().DirList()->item(i)->text().toStdString());
        return lines;
    }

    std::unique_ptr<TSshfsMount> Mount;
};

TEST_F(NetworkFolderTest, ActivationListsWhatChangedOnTheServer) {
    StartForm();
    ASSERT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
    ASSERT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "sub"}));
    for (int i = 0; i < 10; ++i)
        Temp.Write("server/n" + std::to_string(i) + ".txt", "new");
    Temp.Write("server/a.txt", "changed on the server");
    Temp.MakeDir("server/made");
    ASSERT_EQ(::rmdir(Temp.Join("server/sub").c_str()), 0);
    Activate();
    EXPECT_EQ(Cp932ToUtf8(Form->Caption()), "ヴェリトル Skardel - C:\\memo\\*.*  (11 Files)");
    EXPECT_EQ(Names().size(), 11u);
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "made"}));

    // Nothing changed since: the same again, and the new folder can be entered with the keys.
    Activate();
    EXPECT_EQ(Names().size(), 11u);
    EXPECT_EQ(DirLines(), (std::vector<std::string>{"C:\\", "memo", "made"}));
    TDirListBox* list = Probe().DirList();
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(Probe().CurDir().Dos.Str(), "C:\\memo\\made\\");
    EXPECT_TRUE(Dialogs.Calls.empty());
}

} // namespace
