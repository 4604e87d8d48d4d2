#include <QAction>
#include <QPrinter>
#include <cerrno>
#include <functional>
#include <optional>

#include "fault/FaultFormFixture.h"
#include "platform/DosPath.h"
#include "platform/ErrorText.h"
#include "support/FaultTools.h"
#include "support/FileCensus.h"

namespace {

class FaultCommandsTest : public TFaultFormFixture {
protected:
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < Probe().List().FileCount(); ++i)
            rows.push_back(Probe().List().Row(i).Native);
        return rows;
    }
};

// A failure's message: the command's text, the file or files, the system's reason (UTF-8).
std::string Failure(const std::string& what, const std::string& files, int error) {
    return what + "\r" + files + "\r" + Cp932ToUtf8(SystemErrorText(error));
}

struct TCommandCase {
    const char* Name;
    std::function<void(TScriptedDialogs&)> Answer;
    void (TFileCommands::*Command)();
    std::string Message; // empty: none
    bool EditorRuns;
};

// Every command on a file another program removed while the command's box was open: the fixed
// message where there is one, no file made, nothing else touched, the list as it was.
TEST_F(FaultCommandsTest, EveryCommandOnAFileAnotherProgramRemoved) {
    const TCommandCase cases[] = {
        {"duplicate", [](TScriptedDialogs& d) { d.Confirms = {true}; },
         &TFileCommands::MMFDuplicateClick,
         Failure("コピーできません", "C:\\memo\\a.txt → C:\\memo\\980315_a.txt", ENOENT), false},
        {"edit", [](TScriptedDialogs& d) { d.Confirms = {true}; }, &TFileCommands::MMFEditClick, "",
         true},
        {"rename", [](TScriptedDialogs& d) { d.Inputs = {std::string("renamed.txt")}; },
         &TFileCommands::MMFRenameClick,
         Failure("リネームできません", "C:\\memo\\a.txt → renamed.txt", ENOENT), false},
        {"delete", [](TScriptedDialogs& d) { d.Confirms = {true}; }, &TFileCommands::MMFDeleteClick,
         Failure("削除できません", "C:\\memo\\a.txt", ENOENT), false},
        {"copy", [](TScriptedDialogs& d) { d.Files = {std::string("C:\\memo\\copy.txt")}; },
         &TFileCommands::MMFCopyClick,
         Failure("コピーできません", "C:\\memo\\a.txt → C:\\memo\\copy.txt", ENOENT), false},
        {"move", [](TScriptedDialogs& d) { d.Files = {std::string("C:\\other\\moved.txt")}; },
         &TFileCommands::MMFMoveClick,
         Failure("移動できません", "C:\\memo\\a.txt → C:\\other\\moved.txt", ENOENT), false},
        {"double-click", [](TScriptedDialogs&) {}, &TFileCommands::FileGridDblClick, "", true},
    };
    ASSERT_TRUE(Temp.MakeDir("other"));
    for (const TCommandCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Temp.Write("memo/a.txt", "to be removed"));
        ASSERT_TRUE(Temp.Write("memo/b.txt", "bystander"));
        StartForm();
        SelectNative("a.txt");
        const std::vector<std::string> rows = Rows();
        // What is there once the other program is done must stay.
        std::optional<TFileCensus> census;
        auto remove = [&] {
            ::unlink(Memo("a.txt").c_str());
            census.emplace(std::vector<std::string>{Temp.Join("memo"), Temp.Join("other")});
        };
        if (c.Command == &TFileCommands::FileGridDblClick)
            remove();
        else
            Dialogs.WhileOpen = remove;
        c.Answer(Dialogs);
        (Probe().Commands().*c.Command)();
        ASSERT_TRUE(census) << "no box was open";

        EXPECT_EQ(Texts("message"), c.Message.empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{c.Message});
        EXPECT_EQ(Rows(), rows);
        EXPECT_TRUE(census->Lost().empty());
        EXPECT_TRUE(census->Added().empty()) << "a file was made";
        // The editor is handed the path as usual; what it does with a missing file is its
        // business.
        EXPECT_EQ(EditorArgs(c.EditorRuns).size(), c.EditorRuns ? 1u : 0u);
        Form.reset();
        Dialogs.Calls.clear();
    }
}

// A file-size limit cut the copy or the move across file systems short: nothing half-written is
// left, the source stays whole, and the command reports its failure. Without the limit both work.
TEST_F(FaultCommandsTest, CopyAndMoveAcrossFileSystemsCutShortLeaveNoPartialTarget) {
    TOtherFsDir other(Temp.Path());
    if (other.Path().empty())
        GTEST_SKIP() << "no other file system at /dev/shm";
    SetDriveTable({{'C', Temp.Path(), dtFixed}, {'D', other.Path(), dtFixed}});
    const std::string big(300000, 'b');
    ASSERT_TRUE(Temp.Write("memo/big.txt", big));
    ASSERT_TRUE(Temp.Write("memo/old.txt", "old content"));
    StartForm();
    const struct {
        const char* Name;
        void (TFileCommands::*Command)();
        std::string Target;
        const char* Message;
    } cases[] = {
        {"copy to a new file", &TFileCommands::MMFCopyClick, "C:\\memo\\copy.txt",
         "コピーできません"},
        {"copy over a file", &TFileCommands::MMFCopyClick, "C:\\memo\\old.txt", "コピーできません"},
        {"copy to another file system", &TFileCommands::MMFCopyClick, "D:\\copy.txt",
         "コピーできません"},
        {"move to another file system", &TFileCommands::MMFMoveClick, "D:\\moved.txt",
         "移動できません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.Calls.clear();
        SelectNative("big.txt");
        TFileCensus census({Temp.Join("memo"), other.Path()});
        Dialogs.Files = {c.Target};
        {
            TFileSizeLimit limit(100000);
            ASSERT_TRUE(limit.Ok());
            (Probe().Commands().*c.Command)();
        }
        EXPECT_EQ(Texts("message"), std::vector<std::string>{Failure(
                                        c.Message, "C:\\memo\\big.txt → " + c.Target, EFBIG)});
        EXPECT_TRUE(census.Lost().empty());
        EXPECT_TRUE(census.Added().empty()) << "a partial target or a temporary file was left";
        EXPECT_EQ(Rows(), (std::vector<std::string>{"big.txt", "old.txt"}));
    }

    // Without the limit the move across file systems is whole and takes the row out.
    SelectNative("big.txt");
    TFileCensus census({Temp.Join("memo"), other.Path()});
    Dialogs.Files = {std::string("D:\\moved.txt")};
    Probe().Commands().MMFMoveClick();
    EXPECT_TRUE(census.Lost({{Memo("big.txt"), other.Path() + "/moved.txt"}}).empty());
    EXPECT_FALSE(FileExists(TDosPath("C:\\memo\\big.txt")));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"old.txt"}));
}

// An export that fails part way (a file-size limit, a full device) reports the error once;
// every listed file stays as it was, a file it was to replace keeps its old content, and no new
// or temporary file is left.
TEST_F(FaultCommandsTest, AnExportThatFailsPartWayReportsItAndTouchesNoListedFile) {
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(Temp.Write("memo/memo" + std::to_string(100 + i) + ".txt",
                               "memo number " + std::to_string(i)));
    ASSERT_TRUE(Temp.MakeDir("out"));
    SetDriveTable({{'C', Temp.Path(), dtFixed}, {'E', "/dev", dtFixed}});
    StartForm();
    Dialogs.Files = {std::string("C:\\out\\whole.txt")};
    Probe().MMLFile()->trigger();
    const std::string whole = Content("out/whole.txt");
    ASSERT_GT(whole.size(), 10000u);

    const struct {
        const char* Name;
        std::string Target;
        size_t Limit; // 0: none
        std::string Error;
    } cases[] = {
        {"a file-size limit, a new file", "C:\\out\\cut.txt", 5000,
         "C:\\out\\cut.txt に書き込めません"},
        {"a file-size limit over the last export", "C:\\out\\whole.txt", 5000,
         "C:\\out\\whole.txt に書き込めません"},
        {"a full device", "E:\\full", 0, "E:\\full に書き込めません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.Calls.clear();
        TFileCensus census({Temp.Join("memo"), Temp.Join("out")});
        Dialogs.Files = {c.Target};
        {
            TFileSizeLimit limit(c.Limit ? c.Limit : RLIM_INFINITY);
            Probe().MMLFile()->trigger();
        }
        EXPECT_EQ(Texts("error"), std::vector<std::string>{c.Error});
        EXPECT_TRUE(census.Lost().empty());
        EXPECT_TRUE(census.Added().empty()) << "a cut file or a temporary file was left";
        EXPECT_EQ(Content("out/whole.txt"), whole);
    }
}

// A print to a PDF file that can't be written whole (a file-size limit stands in for a full disk)
// is reported with the file and the reason; a new file is not made, an old one keeps its content,
// and no temporary file is left. Without the limit the same print makes the file.
TEST_F(FaultCommandsTest, APrintToAFileThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(Temp.Write("memo/memo" + std::to_string(100 + i) + ".txt",
                               "memo number " + std::to_string(i)));
    ASSERT_TRUE(Temp.MakeDir("out"));
    ASSERT_TRUE(Temp.Write("out/old.pdf", "the last print"));
    StartForm();
    std::string pdf;
    Dialogs.PrinterSetup = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(Temp.Join(pdf)));
    };
    const struct {
        const char* Native;
        const char* Shown;
    } cases[] = {{"out/new.pdf", "C:\\out\\new.pdf"}, {"out/old.pdf", "C:\\out\\old.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Native);
        pdf = c.Native;
        Dialogs.Calls.clear();
        TFileCensus census({Temp.Join("memo"), Temp.Join("out")});
        Dialogs.Printers = {true};
        {
            TFileSizeLimit limit(4096);
            ASSERT_TRUE(limit.Ok());
            Probe().MMLPrint()->trigger();
        }
        EXPECT_EQ(Texts("error"),
                  std::vector<std::string>{Failure("ファイルに印刷できません", c.Shown, EFBIG)});
        EXPECT_TRUE(census.Lost().empty());
        EXPECT_TRUE(census.Added().empty()) << "a cut file or a temporary file was left";
    }
    EXPECT_EQ(Content("out/old.pdf"), "the last print");

    Dialogs.Calls.clear();
    Dialogs.Printers = {true};
    Probe().MMLPrint()->trigger();
    EXPECT_TRUE(Texts("error").empty());
    EXPECT_EQ(Content("out/old.pdf").rfind("%PDF-", 0), 0u);
}

} // namespace
