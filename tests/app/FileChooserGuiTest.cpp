#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>

#include "app/Application.h"
#include "app/ChooserListModel.h"
#include "app/FileChooser.h"
#include "app/GuiTasks.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "support/GuiChooserTools.h"
#include "support/TempDir.h"

namespace {

using TNames = std::set<std::string>;

// Counts what Qt's model tester finds wrong while it lives.
class TModelFaults {
public:
    TModelFaults() { Previous = qInstallMessageHandler(Handle); }
    ~TModelFaults() { qInstallMessageHandler(Previous); }
    int Count() const { return Faults; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtDebugMsg && context.category &&
            std::string(context.category) == "qt.modeltest") {
            ++Faults;
            std::fprintf(stderr, "model fault: %s\n", text.toUtf8().constData());
            return;
        }
        Previous(type, context, text);
    }
    static inline QtMessageHandler Previous = nullptr;
    static inline std::atomic<int> Faults{0};
};

// The chooser shown over a temporary folder f on drive C:.
class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpApplication();
        ASSERT_TRUE(Temp.MakeDir("f"));
        ASSERT_TRUE(Temp.MakeDir("f/sub"));
        for (const char* name : {"f/a.txt", "f/B.TXT", "f/c.text", "f/d.htm", "f/sub/inner.txt"})
            ASSERT_TRUE(Temp.Write(name, "x"));
        Folder = Temp.Join("f");
        SetDriveTable({{'C', Temp.Path(), dtFixed}});
    }
    void TearDown() override { ResetDriveTable(); }

    TOpenDialogSetup Setup(const std::string& defaultExt = "") const {
        TOpenDialogSetup setup;
        setup.Title = "t";
        setup.Filter = Sjis("テキスト(*.txt)|*.txt|全てのファイル(*.*)|*.*");
        setup.FilterIndex = 2;
        setup.DefaultExt = defaultExt;
        setup.InitialDir = NativeToDos(TNativePath(Folder));
        return setup;
    }

    TTempDir Temp;
    std::string Folder;
};

TEST_F(FileChooserTest, OpensOnTheNameSelectedInItsEditAndEscapeCancels) {
    TOpenDialogSetup setup = Setup();
    setup.FileNameNative = TNativePath(Folder + "/sub/inner.txt"); // another folder: opened
    TFileChooser dialog(setup, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(WaitForFiles(dialog), (TNames{"inner.txt"}));
    EXPECT_EQ(QApplication::focusWidget(), NameEdit(dialog));
    EXPECT_EQ(NameEdit(dialog)->selectedText(), "inner.txt");
    QTest::keyClick(NameEdit(dialog), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(FileChooserTest, AFolderIsEnteredByItsTypedNameOrFromTheFolderList) {
    TFileChooser dialog(Setup(), nullptr);
    dialog.show();
    EXPECT_EQ(WaitForFiles(dialog), (TNames{"B.TXT", "a.txt", "c.text", "d.htm"}));
    auto* folders = dialog.findChild<QListView*>("folderList");
    auto* path = dialog.findChild<QLabel*>("folderPath");
    auto row = [&](const char* name) {
        for (int i = 0; i < folders->model()->rowCount(); ++i)
            if (folders->model()->index(i, 0).data().toString() == name)
                return folders->model()->index(i, 0);
        return QModelIndex();
    };
    struct {
        const char* Step;
        std::function<void()> Act;
        std::string Folder;
        TNames Files;
    } steps[] = {
        {"typed name", [&] { TypeAndEnter(dialog, "sub"); }, Folder + "/sub", {"inner.txt"}},
        {"typed ..",
         [&] { TypeAndEnter(dialog, ".."); },
         Folder,
         {"B.TXT", "a.txt", "c.text", "d.htm"}},
        {"typed path",
         [&] { TypeAndEnter(dialog, QString::fromStdString(Folder + "/sub/")); },
         Folder + "/sub",
         {"inner.txt"}},
        {"Enter on ..",
         [&] {
             folders->setFocus();
             folders->setCurrentIndex(row(".."));
             PressEnter(folders);
         },
         Folder,
         {"B.TXT", "a.txt", "c.text", "d.htm"}},
        {"double-click",
         [&] {
             folders->scrollTo(row("sub"));
             const QPoint at = folders->visualRect(row("sub")).center();
             QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, at);
         },
         Folder + "/sub",
         {"inner.txt"}},
    };
    for (const auto& step : steps) {
        step.Act();
        EXPECT_EQ(WaitForFiles(dialog), step.Files) << step.Step;
        EXPECT_EQ(dialog.Folder(), step.Folder) << step.Step;
        EXPECT_TRUE(dialog.isVisible()) << step.Step;
    }
    EXPECT_EQ(path->text().toStdString(), "C:\\f\\sub");
    EXPECT_TRUE(NameEdit(dialog)->text().isEmpty());
}

TEST_F(FileChooserTest, ATypedPatternOrTheChosenTypeFiltersTheList) {
    TFileChooser dialog(Setup(), nullptr);
    dialog.show();
    WaitForFiles(dialog);
    auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
    struct {
        const char* Step;
        std::function<void()> Act;
        TNames Files;
    } steps[] = {
        {"*.txt", [&] { TypeAndEnter(dialog, "*.txt"); }, {"B.TXT", "a.txt"}},
        {"two", [&] { TypeAndEnter(dialog, "*.text; *.HTM"); }, {"c.text", "d.htm"}},
        {"?", [&] { TypeAndEnter(dialog, "?.t*"); }, {"B.TXT", "a.txt", "c.text"}},
        {"folder", [&] { TypeAndEnter(dialog, "sub/*.txt"); }, {"inner.txt"}},
        {"type", [&] { combo->setCurrentIndex(1); }, {"inner.txt"}},
        {"back", [&] { TypeAndEnter(dialog, "../*.htm"); }, {"d.htm"}},
        {"type 1", [&] { combo->setCurrentIndex(0); }, {"B.TXT", "a.txt"}},
    };
    for (const auto& step : steps) {
        step.Act();
        EXPECT_EQ(WaitForFiles(dialog), step.Files) << step.Step;
        EXPECT_TRUE(dialog.isVisible()) << step.Step;
    }
}

// The default extension goes only to a name without one that names no file; the folder of the
// chosen name must exist, the file need not.
TEST_F(FileChooserTest, TheTypedNameIsTakenByTheDialogsRules) {
    ASSERT_TRUE(Temp.Write("f/editor", "x"));
    TTempDir outside;
    struct {
        std::string Typed;
        std::string Native; // empty: the dialog stays open
        std::string Dos;
    } cases[] = {
        {"editor", Folder + "/editor", "C:\\f\\editor"},
        {"neweditor", Folder + "/neweditor.exe", "C:\\f\\neweditor.exe"},
        {"new.txt", Folder + "/new.txt", "C:\\f\\new.txt"},
        {"sub/x", Folder + "/sub/x.exe", "C:\\f\\sub\\x.exe"},
        {"nowhere/x.txt", "", ""},
        {outside.Path() + "/o.txt", outside.Path() + "/o.txt", outside.Path() + "/o.txt"},
    };
    for (const auto& c : cases) {
        TFileChooser dialog(Setup("exe"), nullptr);
        dialog.show();
        WaitForFiles(dialog);
        TypeAndEnter(dialog, QString::fromStdString(c.Typed));
        EXPECT_EQ(dialog.isVisible(), c.Native.empty()) << c.Typed;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, !c.Native.empty()) << c.Typed;
        if (!c.Native.empty()) {
            EXPECT_EQ(dialog.Chosen().Native.Str(), c.Native) << c.Typed;
            EXPECT_EQ(dialog.Chosen().Dos.Str(), c.Dos) << c.Typed;
        }
    }
}

// A read held back while another folder is entered must never show its names.
TEST_F(FileChooserTest, AnAbandonedReadNeverShowsItsNames) {
    std::atomic<bool> held{false}, release{false};
    std::atomic<int> reads{0};
    TTaskPool pool(2);
    SetTaskPool(&pool);
    pool.SetStartHook([&](const std::string&) {
        if (reads++ == 0) {
            held = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    {
        TFileChooser dialog(Setup(), nullptr);
        TNames ever;
        auto* files = dialog.findChild<QListView*>("fileList")->model();
        QObject::connect(files, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) {
                             for (int i = first; i <= last; ++i)
                                 ever.insert(files->index(i, 0).data().toString().toStdString());
                         });
        dialog.show();
        while (!held)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        TypeAndEnter(dialog, "sub");
        EXPECT_EQ(WaitForFiles(dialog), (TNames{"inner.txt"}));
        release = true;
        QTest::qWait(100);
        EXPECT_EQ(WaitForFiles(dialog), (TNames{"inner.txt"}));
        EXPECT_EQ(ever, (TNames{"inner.txt"}));
        EXPECT_EQ(dialog.Folder(), Folder + "/sub");
    }
    pool.SetStartHook({});
    SetTaskPool(nullptr);
}

TEST_F(FileChooserTest, AFolderThatCantBeReadShowsAnEmptyListThatSaysSo) {
    TOpenDialogSetup setup = Setup();
    setup.InitialDir = TDosPath("C:\\gone");
    TFileChooser dialog(setup, nullptr);
    dialog.show();
    EXPECT_TRUE(WaitForFiles(dialog).empty());
    EXPECT_FALSE(dialog.findChild<QLabel*>("status")->text().isEmpty());
    TypeAndEnter(dialog, QString::fromStdString(Folder));
    EXPECT_EQ(WaitForFiles(dialog).size(), 4u);
    EXPECT_TRUE(dialog.findChild<QLabel*>("status")->text().isEmpty());
}

// Qt's model contract on both lists, over folder changes, filters and names shown in steps.
TEST_F(FileChooserTest, TheListsKeepTheModelContract) {
    TModelFaults faults;
    {
        TChooserListModel model(QIcon{});
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        TNameList names;
        for (int i = 0; i < 25; ++i)
            names.Add("n" + std::to_string(i));
        names.Add("\x83\x81\x83\x82.txt"); // raw CP932: shown as it reads
        model.SetNames(std::move(names));
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_TRUE(model.Grow(10));
        EXPECT_TRUE(model.Grow(10));
        EXPECT_FALSE(model.Grow(10));
        ASSERT_EQ(model.rowCount(), 26);
        EXPECT_EQ(model.index(25, 0).data().toString(), QString::fromUtf8("メモ.txt"));
        EXPECT_EQ(model.index(25, 0).data(TChooserListModel::NativeRole).toByteArray(),
                  "\x83\x81\x83\x82.txt");
        model.Clear();
        EXPECT_EQ(model.rowCount(), 0);
    }
    TFileChooser dialog(Setup(), nullptr);
    QAbstractItemModelTester files(dialog.findChild<QListView*>("fileList")->model(),
                                   QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester folders(dialog.findChild<QListView*>("folderList")->model(),
                                     QAbstractItemModelTester::FailureReportingMode::Warning);
    dialog.show();
    WaitForFiles(dialog);
    for (const char* typed : {"sub", "..", "*.txt"}) {
        TypeAndEnter(dialog, typed);
        WaitForFiles(dialog);
    }
    EXPECT_EQ(Shown(dialog, "fileList"), (TNames{"B.TXT", "a.txt"}));
    EXPECT_EQ(faults.Count(), 0);
}

} // namespace
