/*
 * Drives a file chooser with simulated keys, clicks and input method events and checks what it
 * lists, shows and returns. The fixture builds a small tree in a temporary folder and maps drive
 * C: to it, so a file has a native and a DOS path and both can be compared. Folders are read in
 * the background, so a test acts, waits for the listing to settle and then looks. Steps in a table
 * share one dialog and depend on their order, while cases get a dialog each. Two tests install a
 * task pool whose start hook holds reads back.
 */
#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>

#include "gui/Application.h"
#include "gui/ChooserListModel.h"
#include "gui/FileChooser.h"
#include "gui/GuiTasks.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "support/GuiChooserTools.h"
#include "support/TempDir.h"

namespace {

using TNames = std::set<std::string>;

// Counts what Qt's model tester finds wrong while it lives.
class TModelFaults {
public:
    // Qt has one message handler for the whole process, so the one found here is kept and put back
    // by the destructor. No two instances may live at once: the second would store Handle itself
    // as Previous, and a message passed on would then call Handle without end.
    TModelFaults() { Previous = qInstallMessageHandler(Handle); }
    ~TModelFaults() { qInstallMessageHandler(Previous); }
    int Count() const { return Faults; }

private:
    // Static, as Qt takes a plain function pointer, which is why the fields are static too.
    // Messages of the model tester above debug level are counted and printed; the rest goes on to
    // the earlier handler, so other output is not lost.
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
    // Atomic because Qt calls the handler on whichever thread logs. Nothing sets it back to 0, so
    // the count carries over from one instance to the next.
    static inline std::atomic<int> Faults{0};
};

// Runs act each time watched gets an event of the type, while it lives.
class TEventProbe : public QObject {
public:
    // A filter sees the event before watched does, so act finds the state from just before the
    // event is handled. Qt drops the filter by itself when the probe is destroyed.
    TEventProbe(QObject* watched, QEvent::Type type, std::function<void()> act)
        : Type(type), Act(std::move(act)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == Type)
            Act();
        return false;
    }

private:
    QEvent::Type Type;
    std::function<void()> Act;
};

// The chooser shown over a temporary folder f on drive C:.
class FileChooserTest : public ::testing::Test {
protected:
    // a.txt and B.TXT differ in case, and c.text has an extension that also starts with t, so the
    // filter tests can tell *.txt, *.text and ?.t* apart. sub holds a single file, so its listing
    // can't be mistaken for that of f.
    void SetUp() override {
        SetUpApplication();
        ASSERT_TRUE(Temp.MakeDir("f"));
        ASSERT_TRUE(Temp.MakeDir("f/sub"));
        for (const char* name : {"f/a.txt", "f/B.TXT", "f/c.text", "f/d.htm", "f/sub/inner.txt"})
            ASSERT_TRUE(Temp.Write(name, "x"));
        Folder = Temp.Join("f");
        // C: stands for the temporary folder itself, not for f: a.txt in Folder is C:\f\a.txt, and
        // .. from f leads to the root of the drive.
        SetDriveTable({{'C', Temp.Path(), dtFixed}});
    }
    // The drive table is set through a free function and outlives the test, so it is put back
    // before another test can meet a C: whose folder is gone.
    void TearDown() override { ResetDriveTable(); }

    // FilterIndex counts from 1, so 2 picks *.* and lists all four files; the type combo box
    // counts from 0, so its index 0 is *.txt. With no default extension, a typed name is taken as
    // it stands.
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
    // The folder of this file wins over InitialDir, which Setup pointed at f: the list holds
    // inner.txt and none of f's own files.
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
    // Finds a line by the text it shows. It is asked anew in each step, since an index goes stale
    // once another folder fills the list; a name not listed gives an invalid index.
    auto row = [&](const char* name) {
        for (int i = 0; i < folders->model()->rowCount(); ++i)
            if (folders->model()->index(i, 0).data().toString() == name)
                return folders->model()->index(i, 0);
        return QModelIndex();
    };
    // Each step starts in the folder the one before it left: into sub, back to f, into sub by its
    // whole path, back to f, into sub again.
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
         [&] { TypeAndEnter(dialog, "C:\\f\\sub\\"); },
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
             // A line scrolled out of view has its rectangle outside the viewport, and clicks at
             // its centre would miss it.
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
    // The label shows the DOS path, while Folder() gives the native path of the same folder.
    EXPECT_EQ(path->text().toStdString(), "C:\\f\\sub");
    // A typed name or path that led into a folder does not stay in the edit, where the next Enter
    // would read it again.
    EXPECT_TRUE(NameEdit(dialog)->text().isEmpty());
}

// Patterns ignore case, and several may be given with semicolons and spaces between them: *.text;
// *.HTM finds c.text and d.htm. A ? stands for one character, so ?.t* finds a.txt, B.TXT and
// c.text but not d.htm.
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
        {"folder \\", [&] { TypeAndEnter(dialog, "sub\\*.txt"); }, {"inner.txt"}},
        {"back \\", [&] { TypeAndEnter(dialog, "..\\*.htm"); }, {"d.htm"}},
        {"drive", [&] { TypeAndEnter(dialog, "C:\\f\\*.text"); }, {"c.text"}},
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
    // A file that exists without an extension: editor must be taken as it is, while neweditor,
    // which names no file, becomes neweditor.exe.
    ASSERT_TRUE(Temp.Write("f/editor", "x"));
    TTempDir outside;
    SetDriveTable({{'C', Temp.Path(), dtFixed}, {'D', outside.Path(), dtFixed}});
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
        {"D:\\o.txt", outside.Path() + "/o.txt", "D:\\o.txt"},
    };
    for (const auto& c : cases) {
        // A dialog that took a name has closed, so each case needs a new one.
        TFileChooser dialog(Setup("exe"), nullptr);
        dialog.show();
        WaitForFiles(dialog);
        TypeAndEnter(dialog, QString::fromStdString(c.Typed));
        // An empty Native turns both checks round: the dialog must still be open and not accepted,
        // as for nowhere/x.txt, whose folder is missing.
        EXPECT_EQ(dialog.isVisible(), c.Native.empty()) << c.Typed;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, !c.Native.empty()) << c.Typed;
        if (!c.Native.empty()) {
            EXPECT_EQ(dialog.Chosen().Native.Str(), c.Native) << c.Typed;
            EXPECT_EQ(dialog.Chosen().Dos.Str(), c.Dos) << c.Typed;
        }
    }
}

// What the dialog shows of its folder can be typed: a path is read as the rename box reads it, and
// a text that is the whole name of an entry of the folder is that entry.
TEST_F(FileChooserTest, ATypedPathIsReadAsTheRenameBoxReadsIt) {
    TTempDir other;
    SetDriveTable({{'C', Temp.Path(), dtFixed}, {'D', other.Path(), dtFixed}});
    // Both lie beside f at the root of C:, so C:\tmp\x is reached from the root and ..\memo
    // through the parent of f.
    ASSERT_TRUE(Temp.MakeDir("tmp"));
    ASSERT_TRUE(Temp.MakeDir("memo"));
    // Linux allows a backslash in a name, so this is one file in f and not b.txt in a folder a.
    // Typed as a\b.txt, it must match as a whole name before the text is split as a path;
    // sub\copy.txt matches no entry and is split.
    ASSERT_TRUE(Temp.Write("f/a\\b.txt", "x"));
    ASSERT_TRUE(Temp.MakeDir("f/s\\t"));
    // c:/tmp/../f/z.txt mixes a small drive letter, forward slashes and a step up, and still ends
    // at z.txt in f. Q: is not in the drive table and the folder nowhere does not exist, so both
    // leave the dialog in f.
    struct {
        const char* Typed;
        std::string Chosen; // the file chosen, else
        std::string Folder; // the folder entered; neither: the dialog stays where it was
    } cases[] = {
        {"C:\\tmp\\x", Temp.Join("tmp/x"), ""},
        {"D:\\", "", other.Path()},
        {"..\\memo", "", Temp.Join("memo")},
        {"sub\\copy.txt", Folder + "/sub/copy.txt", ""},
        {"\\f\\sub\\y.txt", Folder + "/sub/y.txt", ""},
        {"c:/tmp/../f/z.txt", Folder + "/z.txt", ""},
        {"a\\b.txt", Folder + "/a\\b.txt", ""},
        {"s\\t", "", Folder + "/s\\t"},
        {"Q:\\x", "", Folder},
        {"nowhere\\x.txt", "", Folder},
    };
    for (const auto& c : cases) {
        TFileChooser dialog(Setup(), nullptr);
        dialog.show();
        WaitForFiles(dialog);
        TypeAndEnter(dialog, c.Typed);
        // A typed folder starts another listing, so the dialog is given time to settle again
        // before it is checked.
        WaitForFiles(dialog);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, !c.Chosen.empty()) << c.Typed;
        if (!c.Chosen.empty()) {
            EXPECT_EQ(dialog.Chosen().Native.Str(), c.Chosen) << c.Typed;
        } else {
            EXPECT_EQ(dialog.Folder(), c.Folder) << c.Typed;
        }
        // True for Q:\x and nowhere\x.txt: input that leads nowhere keeps the folder but must
        // leave a message in the status line.
        if (c.Chosen.empty() && c.Folder == Folder) {
            EXPECT_FALSE(dialog.findChild<QLabel*>("status")->text().isEmpty()) << c.Typed;
        }
    }
}

// Enter takes the typed name, also when a list has the focus but no line chosen in it (after a
// folder was entered from the list, after Alt+D); else the line chosen.
TEST_F(FileChooserTest, EnterActsOnTheTypedNameElseOnTheListsLine) {
    // Takes the list as an argument because each case below has a dialog of its own.
    auto folderRow = [](QListView* folders, const char* name) {
        for (int i = 0; i < folders->model()->rowCount(); ++i)
            if (folders->model()->index(i, 0).data().toString() == name)
                return folders->model()->index(i, 0);
        return QModelIndex();
    };
    struct {
        const char* Step;
        std::function<void(TFileChooser&, QListView*)> Act;
        std::string Chosen, Folder;
    } cases[] = {
        {"double-click",
         [&](TFileChooser& dialog, QListView* folders) {
             // Typed before the folder is entered: the text survives the double-click and is then
             // read against the new folder, so Enter gives new.txt in sub and not in f.
             TypeKeys(NameEdit(dialog), "new.txt");
             const QPoint at = folders->visualRect(folderRow(folders, "sub")).center();
             QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, at);
             WaitForFiles(dialog);
         },
         Folder + "/sub/new.txt", ""},
        {"Alt+D",
         [&](TFileChooser& dialog, QListView*) {
             TypeKeys(NameEdit(dialog), "new.txt");
             // The shortcut moves the focus to the folder list but chooses no line there, so Enter
             // still takes new.txt.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
         },
         Folder + "/new.txt", ""},
        {"Alt+D, a line chosen",
         [&](TFileChooser& dialog, QListView* folders) {
             TypeKeys(NameEdit(dialog), "new.txt");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
             // Down from .. goes to sub, and a line chosen with the keys outranks the typed
             // new.txt: Enter goes into sub and accepts nothing.
             folders->setCurrentIndex(folderRow(folders, ".."));
             QTest::keyClick(folders, Qt::Key_Down);
         },
         "", Folder + "/sub"},
        {"file line, nothing typed",
         [&](TFileChooser& dialog, QListView*) {
             auto* files = dialog.findChild<QListView*>("fileList");
             files->setFocus();
             // Emptied after the focus has moved, so nothing typed is left and Enter falls to the
             // line of the file list, a.txt.
             NameEdit(dialog)->clear();
         },
         Folder + "/a.txt", ""},
    };
    for (const auto& c : cases) {
        TFileChooser dialog(Setup(), nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        WaitForFiles(dialog);
        auto* folders = dialog.findChild<QListView*>("folderList");
        c.Act(dialog, folders);
        // The other three cases must end with the focus in the folder list; otherwise Enter would
        // go elsewhere and prove nothing about that list.
        if (c.Step != std::string("file line, nothing typed")) {
            EXPECT_EQ(QApplication::focusWidget(), folders) << c.Step;
        }
        PressEnter(QApplication::focusWidget());
        WaitForFiles(dialog);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, !c.Chosen.empty()) << c.Step;
        if (!c.Chosen.empty())
            EXPECT_EQ(dialog.Chosen().Native.Str(), c.Chosen) << c.Step;
        else
            EXPECT_EQ(dialog.Folder(), c.Folder) << c.Step;
    }
}

// Goes up twice from C:\f\sub, once from either list: first to f with its four files, then to the
// root of C:, which is Temp itself.
TEST_F(FileChooserTest, BackspaceInAListGoesToTheParentFolder) {
    TOpenDialogSetup setup = Setup();
    setup.InitialDir = TDosPath("C:\\f\\sub");
    TFileChooser dialog(setup, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    WaitForFiles(dialog);
    auto* files = dialog.findChild<QListView*>("fileList");
    auto* folders = dialog.findChild<QListView*>("folderList");
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualRect(files->model()->index(0, 0)).center());
    QTest::keyClick(files, Qt::Key_Backspace);
    EXPECT_EQ(WaitForFiles(dialog).size(), 4u);
    EXPECT_EQ(dialog.Folder(), Folder);
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {},
                      folders->visualRect(folders->model()->index(0, 0)).center());
    QTest::keyClick(folders, Qt::Key_Backspace);
    WaitForFiles(dialog);
    EXPECT_EQ(dialog.Folder(), Temp.Path());
    QLineEdit* edit = NameEdit(dialog); // in the name, Backspace is a key like another
    edit->setFocus();
    // A file clicked in the list puts its name here, so the edit is emptied to start from a known
    // text.
    edit->clear();
    TypeKeys(edit, "ab");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "a");
    EXPECT_EQ(dialog.Folder(), Temp.Path());
}

TEST_F(FileChooserTest, ALongFolderPathIsShortenedInItsMiddleWithTheWholePathAsItsTip) {
    std::string rel = "f", dos = "C:\\f";
    // Each name has 27 characters and adds 28 with its backslash: six of them after C:\f make 4 +
    // 168 = 172 characters, more than the label has room for.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "a_rather_long_folder_name_" + std::to_string(i);
        rel += "/" + name;
        dos += "\\" + name;
        ASSERT_TRUE(Temp.MakeDir(rel));
    }
    TOpenDialogSetup setup = Setup();
    setup.InitialDir = TDosPath(dos);
    TFileChooser dialog(setup, nullptr);
    // Taken before the path is shown, to see below that a long path does not widen the dialog.
    const int width = dialog.width();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    WaitForFiles(dialog);
    auto* path = dialog.findChild<QLabel*>("folderPath");
    const QString shown = path->text();
    EXPECT_EQ(path->toolTip().toStdString(), dos);
    // The ellipsis must stand between two whole ends: the drive and first folder at the start, the
    // end of the deepest folder's name at the other.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("C:\\f")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("name_5")) << shown.toStdString();
    EXPECT_LE(path->fontMetrics().horizontalAdvance(shown), path->width());
    EXPECT_EQ(dialog.width(), width);
    dialog.resize(dialog.width() + 300, dialog.height()); // a wider label shows more of the path
    WaitUntil([&] { return path->text().size() > shown.size(); });
    EXPECT_GT(path->text().size(), shown.size());
}

TEST_F(FileChooserTest, TheHiddenBoxListsHiddenFilesAndFolders) {
    // .hidden.txt matches the *.txt chosen below and .profile does not, so the box is seen to add
    // to the type filter and not to replace it. .git shows that folders follow the box but not the
    // filter.
    ASSERT_TRUE(Temp.Write("f/.hidden.txt", "x"));
    ASSERT_TRUE(Temp.Write("f/.profile", "x"));
    ASSERT_TRUE(Temp.MakeDir("f/.git"));
    TOpenDialogSetup setup = Setup();
    setup.FilterIndex = 1; // *.txt
    TFileChooser dialog(setup, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(WaitForFiles(dialog), (TNames{"B.TXT", "a.txt"}));
    auto* box = dialog.findChild<QAbstractButton*>("showHidden");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(WaitForFiles(dialog), (TNames{".hidden.txt", "B.TXT", "a.txt"}));
    EXPECT_EQ(Shown(dialog, "folderList"), (TNames{"..", ".git", "sub"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return !box->isChecked(); })); // the button's short animation
    EXPECT_EQ(WaitForFiles(dialog), (TNames{"B.TXT", "a.txt"}));
    EXPECT_EQ(Shown(dialog, "folderList"), (TNames{"..", "sub"}));
}

// A read held back while another folder is entered must never show its names.
TEST_F(FileChooserTest, AnAbandonedReadNeverShowsItsNames) {
    std::atomic<bool> held{false}, release{false};
    std::atomic<int> reads{0};
    // Two workers are needed: one is held in the hook while the other must be free to read sub.
    TTaskPool pool(2);
    SetTaskPool(&pool);
    // Declared after the pool and so destroyed before it, also when an assertion leaves the test
    // early: the pool is taken out of use while it still lives.
    struct TUninstall {
        ~TUninstall() { SetTaskPool(nullptr); }
    } uninstall;
    // The first task to start, the read of f, waits here for release; the counter has moved on
    // when the read of sub comes, so that one passes.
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
        // Collects each name as it is inserted, since the final list would not betray names that
        // came and went. Connected before the dialog is shown, so the first insertion counts too.
        QObject::connect(files, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) {
                             for (int i = first; i <= last; ++i)
                                 ever.insert(files->index(i, 0).data().toString().toStdString());
                         });
        dialog.show();
        // Events must keep running, or the dialog would not get as far as starting its read.
        // Typing before the read is held could let it end as an ordinary one.
        while (!held)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        TypeAndEnter(dialog, "sub");
        EXPECT_EQ(WaitForFiles(dialog), (TNames{"inner.txt"}));
        release = true;
        // Gives the freed read time to deliver its stale names, if it were to do so.
        QTest::qWait(100);
        EXPECT_EQ(WaitForFiles(dialog), (TNames{"inner.txt"}));
        EXPECT_EQ(ever, (TNames{"inner.txt"}));
        EXPECT_EQ(dialog.Folder(), Folder + "/sub");
    }
    // The hook refers to locals of this test, so it is taken out before they go.
    pool.SetStartHook({});
}

TEST_F(FileChooserTest, AFolderThatCantBeReadShowsAnEmptyListThatSaysSo) {
    TOpenDialogSetup setup = Setup();
    // C: is known but has no such folder. The dialog opens all the same, and its message goes away
    // once a folder that can be read is entered.
    setup.InitialDir = TDosPath("C:\\gone");
    TFileChooser dialog(setup, nullptr);
    dialog.show();
    EXPECT_TRUE(WaitForFiles(dialog).empty());
    EXPECT_FALSE(dialog.findChild<QLabel*>("status")->text().isEmpty());
    TypeAndEnter(dialog, "C:\\f");
    EXPECT_EQ(WaitForFiles(dialog).size(), 4u);
    EXPECT_TRUE(dialog.findChild<QLabel*>("status")->text().isEmpty());
}

// Qt's model contract on both lists, over folder changes, filters and names shown in steps.
TEST_F(FileChooserTest, TheListsKeepTheModelContract) {
    // Installed before the testers, whose Warning mode reports to the log instead of stopping the
    // program. The count at the end covers both the bare model and the dialog's two lists.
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
        // SetNames shows nothing yet; Grow reveals up to the given number of lines and tells
        // whether more are left. With 26 names the calls give 10 lines and true, 20 and true, 26
        // and false.
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_TRUE(model.Grow(10));
        EXPECT_TRUE(model.Grow(10));
        EXPECT_FALSE(model.Grow(10));
        ASSERT_EQ(model.rowCount(), 26);
        EXPECT_EQ(model.index(25, 0).data().toString(), QString::fromUtf8("メモ.txt"));
        // The shown text is decoded, but this role keeps the bytes of the name as they were added.
        EXPECT_EQ(model.index(25, 0).data(TChooserListModel::NativeRole).toByteArray(),
                  "\x83\x81\x83\x82.txt");
        model.Clear();
        EXPECT_EQ(model.rowCount(), 0);
    }
    TFileChooser dialog(Setup(), nullptr);
    // Attached before the dialog is shown, so the first filling of both lists is watched too.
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

// The name typed stays until a file is chosen in the list: the list taking the focus, or its
// lines coming and going, leave it alone.
TEST_F(FileChooserTest, OnlyAFileChosenInTheListReplacesTheTypedName) {
    TFileChooser dialog(Setup(), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    WaitForFiles(dialog);
    QLineEdit* edit = NameEdit(dialog);
    auto* files = dialog.findChild<QListView*>("fileList");
    TypeKeys(edit, "mine");
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), files);
    EXPECT_EQ(edit->text(), "mine");
    QTest::keyClick(files, Qt::Key_Down); // a line chosen with the keys
    EXPECT_EQ(edit->text(), files->currentIndex().data().toString());
    EXPECT_FALSE(edit->text().isEmpty());
    QTest::keyClick(files, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    TypeKeys(edit, "x");
    // Read back and not assumed, as the x may replace a selected name or be added to it.
    const QString typed = edit->text();
    dialog.findChild<QComboBox*>("fileTypeCombo")->setCurrentIndex(0); // the list read anew
    WaitForFiles(dialog);
    EXPECT_EQ(edit->text(), typed);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualRect(files->model()->index(1, 0)).center());
    EXPECT_EQ(edit->text(), files->model()->index(1, 0).data().toString());
}

// Keys typed the moment the dialog shows go into its name edit as typed, through the input method
// too, while a big folder is still read and then shown in steps. The read waits until the dialog
// is active with the focus in the edit (on the window system's side, a read of a big folder at the
// opening kept the first key from the input method), and no step takes the focus from the edit or
// sets its text, its cursor or its composition.
TEST_F(FileChooserTest, KeysTypedAtShowGoIntoTheNameEditWhileABigFolderIsListed) {
    ASSERT_TRUE(Temp.MakeDir("big"));
    // Enough names that they have to be shown in several steps; with a handful, the checks made at
    // each step would see too little.
    for (int i = 0; i < 25000; ++i)
        ASSERT_TRUE(Temp.Write("big/n" + std::to_string(i) + ".txt", ""));
    std::atomic<bool> release{false};
    std::atomic<int> reads{0};
    TTaskPool pool(2);
    SetTaskPool(&pool);
    struct TUninstall {
        ~TUninstall() { SetTaskPool(nullptr); }
    } uninstall;
    // Holds each read until release, so the keys below are sure to arrive while the folder is
    // still being listed.
    pool.SetStartHook([&](const std::string&) {
        ++reads;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    TOpenDialogSetup setup = Setup();
    setup.InitialDir = TDosPath("C:\\big");
    setup.FilterIndex = 1;
    TFileChooser dialog(setup, nullptr);
    QLineEdit* edit = NameEdit(dialog);
    // Waits 300 ms for something that must not happen: building the dialog may not start a read.
    WaitUntil([&] { return reads > 0; }, 300);
    EXPECT_EQ(reads, 0) << "the folder is read before the dialog is shown";
    // -1 means not activated yet, so later activations leave the first value alone; 0 then says
    // that no read had begun when the dialog became active.
    int readsAtActivation = -1;
    TEventProbe activation(&dialog, QEvent::WindowActivate, [&] {
        if (readsAtActivation < 0)
            readsAtActivation = reads;
    });
    int focusMoves = 0, edits = 0, changes = 0, cursorMoves = 0;
    QObject::connect(qApp, &QApplication::focusChanged, &dialog, [&] { ++focusMoves; });
    QObject::connect(edit, &QLineEdit::textEdited, [&] { ++edits; });
    QObject::connect(edit, &QLineEdit::textChanged, [&] { ++changes; });
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, [&] { ++cursorMoves; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(readsAtActivation, 0);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    ASSERT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(WaitUntil([&] { return reads > 0; })) << "the read never started";
    // Showing the dialog moves the focus into the edit, which is expected, so the count starts
    // anew for what follows.
    focusMoves = 0;
    // Sent to whatever has the focus and not straight to edit, so a focus gone astray would show
    // as missing text.
    TypeKeys(static_cast<QLineEdit*>(QApplication::focusWidget()), "ab");
    // A composition in progress is drawn in the edit but is not part of text(), which stays ab
    // with the cursor at 2.
    QInputMethodEvent compose(QString::fromUtf8("ｋ"), {});
    QApplication::sendEvent(QGuiApplication::focusObject(), &compose);
    // Taken after the typing and the composition, which may move these counters themselves; from
    // here on the listing must not.
    const int seenEdits = edits, seenChanges = changes, seenCursor = cursorMoves;
    EXPECT_TRUE(dialog.Listing());
    release = true;
    int steps = 0, stepsIntact = 0;
    QObject::connect(dialog.findChild<QListView*>("fileList")->model(),
                     &QAbstractItemModel::rowsInserted, [&] {
                         ++steps;
                         // Checked inside the signal, at each batch of lines, since a focus lost
                         // and regained between two steps would not show at the end. It adds 1
                         // when all four conditions hold, so a total equal to steps means that no
                         // step failed.
                         stepsIntact += QGuiApplication::focusObject() == edit &&
                                        edit->inputMethodQuery(Qt::ImEnabled).toBool() &&
                                        edit->text() == "ab" && edit->cursorPosition() == 2;
                     });
    WaitUntil([&] { return !dialog.Listing(); }, 30000);
    pool.SetStartHook({});
    EXPECT_EQ(dialog.FilesListed(), 25000);
    EXPECT_GT(steps, 1) << "the names were shown in one step";
    EXPECT_EQ(stepsIntact, steps);
    EXPECT_EQ(focusMoves, 0);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edits, seenEdits);
    EXPECT_EQ(changes, seenChanges) << edit->text().toStdString();
    EXPECT_EQ(cursorMoves, seenCursor);
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(edit->cursorPosition(), 2);
    // The commit ends the composition begun before the names were shown: か takes the place of ｋ
    // after ab, as one edit and one change.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("か"));
    QApplication::sendEvent(QGuiApplication::focusObject(), &commit);
    EXPECT_EQ(edit->text().toStdString(), "abか");
    EXPECT_EQ(edits, seenEdits + 1);
    EXPECT_EQ(changes, seenChanges + 1);
}

} // namespace
