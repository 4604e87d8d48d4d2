#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/Application.h"
#include "app/FileChooser.h"
#include "app/QtDialogs.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "support/GuiChooserTools.h"
#include "support/TempDir.h"

namespace {

// Runs act on the modal dialog of type T once it is shown, from the event loop; act must close it.
template <typename T> void WhenOpen(std::function<void(T&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

void Wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The names a Qt file dialog lists now.
std::set<std::string> Listed(QFileDialog& dialog) {
    auto* view = dialog.findChild<QListView*>("listView");
    std::set<std::string> names;
    if (!view)
        return names;
    const QModelIndex root = view->rootIndex();
    for (int i = 0; i < view->model()->rowCount(root); ++i)
        names.insert(view->model()->index(i, 0, root).data().toString().toStdString());
    return names;
}

// Waits a bounded time until a Qt file dialog lists at least these names. Qt's file model lists
// the folder on a thread of its own, which a loaded machine (a sanitized build, parallel tests)
// keeps waiting for seconds: the bound is generous, and a passing run never waits for it.
std::set<std::string> WaitForListed(QFileDialog& dialog, const std::set<std::string>& names) {
    QElapsedTimer timer;
    timer.start();
    std::set<std::string> listed;
    while (timer.elapsed() < 30000) {
        listed = Listed(dialog);
        if (std::includes(listed.begin(), listed.end(), names.begin(), names.end()))
            break;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return listed;
}

// Presses Enter in the chooser's name edit, which must close it.
void Accept(TFileChooser& dialog) {
    PressEnter(NameEdit(dialog));
    if (dialog.isVisible()) {
        ADD_FAILURE() << "the dialog stayed open on " << NameEdit(dialog)->text().toStdString();
        dialog.reject();
    }
}

void Choose(TFileChooser& dialog, const QString& typed) {
    TypeAndEnter(dialog, typed);
    if (dialog.isVisible()) {
        ADD_FAILURE() << "the dialog stayed open on " << typed.toStdString();
        dialog.reject();
    }
}

// The real dialogs on drive C: over a temporary folder.
class QtDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpApplication();
        ASSERT_TRUE(Temp.MakeDir("f"));
        Folder = Temp.Join("f");
        SetDriveTable({{'C', Temp.Path(), dtFixed}});
    }
    void TearDown() override { ResetDriveTable(); }

    TOpenDialogSetup Setup(const std::string& filter, int index) const {
        TOpenDialogSetup setup;
        setup.Title = "t";
        setup.Filter = Sjis(filter);
        setup.FilterIndex = index;
        setup.InitialDir = NativeToDos(TNativePath(Folder));
        return setup;
    }

    TTempDir Temp;
    std::string Folder;
    TQtDialogs Dialogs;
};

TEST_F(QtDialogsTest, EachFilterShowsItsLabelOnceAndStarDotStarListsEveryFile) {
    for (const char* name : {"README", "gedit", "notes.txt", ".hidden"})
        ASSERT_TRUE(Temp.Write(std::string("f/") + name, "x"));
    ASSERT_TRUE(Temp.MakeDir("f/sub"));
    std::vector<std::string> labels;
    std::set<std::string> listed, folders;
    WhenOpen<TFileChooser>([&](TFileChooser& dialog) {
        auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
        for (int i = 0; combo && i < combo->count(); ++i)
            labels.push_back(combo->itemText(i).toStdString());
        listed = WaitForFiles(dialog);
        folders = Shown(dialog, "folderList");
        Choose(dialog, "README");
    });
    TChosenFile chosen;
    TOpenDialogSetup setup =
        Setup("実行ファイル(*.exe)|*.exe|PIFファイル(*.PIF)|*.pif|全てのファイル(*.*)|*.*", 3);
    setup.DefaultExt = "exe";
    ASSERT_TRUE(Dialogs.OpenFile(setup, chosen));
    EXPECT_EQ(labels, (std::vector<std::string>{"実行ファイル(*.exe)", "PIFファイル(*.PIF)",
                                                "全てのファイル(*.*)"}));
    EXPECT_EQ(listed, (std::set<std::string>{"README", "gedit", "notes.txt"}));
    EXPECT_EQ(folders, (std::set<std::string>{"..", "sub"}));
    // A program named without an extension is taken as it is, without the default one.
    EXPECT_EQ(chosen.Native.Str(), Folder + "/README");
    EXPECT_EQ(chosen.Dos.Str(), "C:\\f\\README");
}

// Watches a folder while a dialog is open: the files opened in it (inotify), and a FIFO in it
// that a watchdog thread opens for writing after a while, which ends a read of it. When the dialog
// still hangs the watchdog ends the test program, so that the fault fails the test instead of
// hanging it.
class TReadWatch {
public:
    TReadWatch(const std::string& folder, const std::string& fifo)
        : Fifo(fifo), Watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
        EXPECT_GE(inotify_add_watch(Watch, folder.c_str(), IN_OPEN | IN_ACCESS), 0);
        Watchdog = std::thread([this] { Guard(); });
    }
    ~TReadWatch() {
        Stop();
        close(Watch);
    }
    void Stop() {
        Done = true;
        if (Watchdog.joinable())
            Watchdog.join();
    }
    bool Rescued() const { return RescuedFifo; }
    // The names of the files opened so far.
    std::set<std::string> Opened() const {
        std::set<std::string> opened;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(Watch, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    opened.insert(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opened;
    }

private:
    void Guard() {
        const auto start = std::chrono::steady_clock::now();
        while (!Done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const auto waited = std::chrono::steady_clock::now() - start;
            if (waited > std::chrono::seconds(8)) {
                int fd = open(Fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    RescuedFifo = true;
                    close(fd);
                }
            }
            if (waited > std::chrono::seconds(60)) {
                std::fprintf(stderr, "the file dialog hangs\n");
                std::_Exit(1);
            }
        }
    }

    std::string Fifo;
    int Watch;
    std::atomic<bool> Done{false}, RescuedFifo{false};
    std::thread Watchdog;
};

// Qt's own icon provider reads a file to guess its type: on a FIFO without a writer, or on
// /proc/kmsg, that read never ends.
TEST_F(QtDialogsTest, TheDialogReadsNoFileToDecorateItsList) {
    ASSERT_TRUE(Temp.Write("f/notes.txt", "x"));
    ASSERT_TRUE(Temp.Write("f/noext", "%PDF-1.4\n")); // no name pattern tells its type
    TReadWatch watch(Folder, Temp.Join("f/pipe"));
    SetDriveTable({{'C', Temp.Path(), dtFixed}, {'P', "/proc", dtFixed}});
    std::set<std::string> listed, inProc;
    WhenOpen<TFileChooser>([&](TFileChooser& dialog) {
        listed = WaitForFiles(dialog);
        TypeAndEnter(dialog, "P:\\"); // kmsg among its files
        inProc = WaitForFiles(dialog);
        Choose(dialog, "C:\\f\\pipe");
    });
    TChosenFile chosen;
    const bool ok = Dialogs.OpenFile(Setup("全てのファイル(*.*)|*.*", 1), chosen);
    watch.Stop();
    const std::set<std::string> opened = watch.Opened();
    EXPECT_FALSE(watch.Rescued()) << "the dialog read the FIFO";
    EXPECT_TRUE(opened.empty()) << "the dialog read " << *opened.begin();
    EXPECT_TRUE(ok);
    EXPECT_EQ(chosen.Native.Str(), Folder + "/pipe");
    EXPECT_EQ(listed, (std::set<std::string>{"noext", "notes.txt"}));
    EXPECT_EQ(inProc.count("kmsg"), 1u);
}

// The print dialog's own chooser of an output file is a file dialog too.
TEST_F(QtDialogsTest, ThePrintDialogsFileChooserReadsNoFileEither) {
    ASSERT_TRUE(Temp.Write("f/noext", "%PDF-1.4\n"));
    TReadWatch watch(Folder, Temp.Join("f/pipe"));
    std::set<std::string> listed;
    bool chooserOpened = false;
    WhenOpen<QPrintDialog>([&](QPrintDialog& print) {
        auto* file = print.findChild<QLineEdit*>("filename");
        auto* browse = print.findChild<QAbstractButton*>("fileBrowser");
        if (!file || !browse || !browse->isVisible()) {
            ADD_FAILURE() << "no output file to choose";
            print.reject();
            return;
        }
        file->setText(QString::fromStdString(Folder + "/out.pdf"));
        WhenOpen<QFileDialog>([&](QFileDialog& chooser) {
            chooserOpened = true;
            listed = WaitForListed(chooser, {"noext"});
            TypeKeys(chooser.findChild<QLineEdit*>("fileNameEdit"), "/proc/x.txt");
            Wait(500);
            chooser.reject();
        });
        browse->click();
        print.reject();
    });
    QPrinter printer;
    EXPECT_FALSE(Dialogs.ChoosePrinter(printer));
    watch.Stop();
    const std::set<std::string> opened = watch.Opened();
    EXPECT_TRUE(chooserOpened);
    EXPECT_FALSE(watch.Rescued()) << "the chooser read the FIFO";
    EXPECT_TRUE(opened.empty()) << "the chooser read " << *opened.begin();
    EXPECT_EQ(listed.count("noext"), 1u);
}

// Of two names with one CP932 form, the one chosen comes back, whether it was preselected, typed,
// clicked or double-clicked in the list.
TEST_F(QtDialogsTest, TheChosenFileComesBackByItsNativePath) {
    const char* names[] = {"a\\b.txt", "a・b.txt", "〜.txt", "～.txt"};
    for (const char* name : names)
        ASSERT_TRUE(Temp.Write(std::string("f/") + name, name));
    enum class TWay { Preset, Typed, Clicked, DoubleClicked };
    for (const char* name : names) {
        for (TWay way : {TWay::Preset, TWay::Typed, TWay::Clicked, TWay::DoubleClicked}) {
            WhenOpen<TFileChooser>([&](TFileChooser& dialog) {
                WaitForFiles(dialog);
                auto* view = dialog.findChild<QListView*>("fileList");
                QModelIndex row;
                for (int i = 0; i < view->model()->rowCount(); ++i)
                    if (view->model()->index(i, 0).data(Qt::UserRole).toByteArray() == name)
                        row = view->model()->index(i, 0);
                if (way == TWay::Typed) {
                    Choose(dialog, QString::fromUtf8(name));
                } else if (way == TWay::Preset) {
                    Accept(dialog);
                } else if (!row.isValid()) {
                    ADD_FAILURE() << name << " not listed";
                    dialog.reject();
                } else if (way == TWay::Clicked) {
                    view->setCurrentIndex(row);
                    Accept(dialog);
                } else {
                    view->scrollTo(row);
                    const QPoint at = view->visualRect(row).center();
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                    if (dialog.isVisible()) {
                        ADD_FAILURE() << "double-click left the dialog open";
                        dialog.reject();
                    }
                }
            });
            TOpenDialogSetup setup = Setup("全てのファイル(*.*)|*.*", 1);
            setup.FileName = TDosPath(NativeNameToCp932(name));
            setup.FileNameNative =
                TNativePath(way == TWay::Preset ? Folder + "/" + name : Folder + "/other.txt");
            TChosenFile chosen;
            ASSERT_TRUE(Dialogs.OpenFile(setup, chosen)) << name;
            EXPECT_EQ(chosen.Native.Str(), Folder + "/" + name)
                << name << " chosen " << static_cast<int>(way);
            EXPECT_EQ(chosen.Dos.Str(), "C:\\f\\" + NativeNameToCp932(name)) << name;
        }
    }
}

// The input box gives back what was typed, also characters CP932 lacks.
TEST_F(QtDialogsTest, TheUnicodeInputBoxKeepsWhatWasTyped) {
    WhenOpen<QDialog>([](QDialog& box) {
        auto* edit = box.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        TypeKeys(edit, QString::fromUtf8("café〜.txt"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
    });
    std::string value = "old.txt";
    ASSERT_TRUE(
        Dialogs.InputQueryUtf8(Sjis("ファイル名の変更"), Sjis("リネームファイル："), value));
    EXPECT_EQ(value, "café〜.txt");
}

} // namespace
