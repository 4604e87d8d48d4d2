#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unistd.h>

#include "gui/BusyWork.h"
#include "gui/FileGrid.h"
#include "gui/IdleHook.h"
#include "gui/QtDialogs.h"
#include "output/OutputCommands.h"
#include "output/PrintForm.h"
#include "platform/FileIo.h"
#include "support/Gate.h"
#include "support/GuiMainFormFixture.h"

namespace {

class BusyWorkTest : public TMainFormFixture {
protected:
    void TearDown() override {
        Pool.SetStartHook({});
        Pool.SetStepHook({});
        TMainFormFixture::TearDown();
    }
    void MakeFiles(int count) {
        for (int i = 0; i < count; ++i)
            Temp.Write("memo/f" + std::to_string(1000 + i) + ".txt", "memo " + std::to_string(i));
    }
    // Runs inside the next work off the GUI thread, once the loop waits for it.
    void WhileBusy(std::function<void()> inside) {
        auto* timer = new QTimer;
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, [timer, inside = std::move(inside)] {
            if (!IsBusy())
                return;
            timer->stop();
            timer->deleteLater();
            inside();
        });
        timer->start();
    }
    void ProcessEvents() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    int FileCountInCaption() const {
        const std::string& caption = Form->Caption();
        const size_t open = caption.rfind("  (");
        return std::stoi(caption.substr(open + 3));
    }
};

// Keys, a close and an activation that come while the folder is read, and the idle loader's turn,
// all wait for the listing: the key then moves over the listed rows, the refresh runs after the
// scan, not inside it, and the window closes last.
TEST_F(BusyWorkTest, WhatComesDuringAScanIsHandledAfterIt) {
    MakeFiles(50);
    StartForm();
    RunIdle();
    ASSERT_EQ(Probe().List().FileCount(), 50);

    TGate released;
    std::atomic<int> jobs{0};
    std::atomic<bool> nested{false};
    Pool.SetStartHook([&](const std::string& name) {
        if (name != "busy")
            return; // a memo read ahead
        if (jobs++ == 0)
            EXPECT_TRUE(released.Wait());
        else if (!nested)
            nested = !released.Wait() || jobs > 2; // one more job, and only after the scan
    });
    // A change while the folder is read, for the refresh after the scan to look at.
    std::atomic<bool> changed{false};
    Pool.SetStepHook([&](int) {
        if (!changed.exchange(true))
            Temp.Write("memo/f1000.txt", "memo 0, longer now");
    });
    const long idleCalls = Probe().Idle()->Calls();
    struct {
        bool Empty = false, Unmoved = false, Open = false;
        int Jobs = 0;
        long IdleCalls = 0;
    } inside;
    WhileBusy([&] {
        // The worker may not have reached its start yet.
        for (int i = 0; i < 10000 && jobs == 0; ++i)
            usleep(1000);
        TFileGrid* grid = Probe().FileGrid();
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, {}));
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyRelease, Qt::Key_End, {}));
        Temp.Write("memo/new.txt", "new"); // before the folder's reading starts: listed by it
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QCoreApplication::postEvent(Form.get(), new QCloseEvent);
        ProcessEvents();
        // Nothing of it ran: the cleared list, no refresh, the window open, no memo read.
        inside = {Probe().List().IsEmpty(), Probe().List().Selected() == 0,
                  Probe().FormState() == TFormState::Running, jobs, Probe().Idle()->Calls()};
        released.Open();
    });
    Probe().Memos().ScheduleMemos(); // the idle loader is due when the scan starts
    Probe().Listing().ScanDirectory();
    EXPECT_TRUE(inside.Empty);
    EXPECT_TRUE(inside.Unmoved);
    EXPECT_TRUE(inside.Open);
    EXPECT_EQ(inside.Jobs, 1);
    EXPECT_EQ(inside.IdleCalls, idleCalls);
    EXPECT_EQ(Probe().List().FileCount(), 51);
    EXPECT_EQ(Probe().List().Selected(), 0);

    ProcessEvents();
    EXPECT_EQ(Probe().List().Selected(), 50);
    EXPECT_EQ(jobs, 2);
    EXPECT_FALSE(nested);
    EXPECT_EQ(Probe().FormState(), TFormState::Closing);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Dialogs.Calls.empty());
}

// The caption counts the files while the scan runs: the worker waits at three counts until the
// caption has shown each of them.
TEST_F(BusyWorkTest, TheCaptionCountsTheFilesWhileTheScanRuns) {
    MakeFiles(400);
    StartForm();
    std::set<int> shown;
    std::mutex lock;
    std::condition_variable changed;
    QObject::connect(Form.get(), &QWidget::windowTitleChanged, [&] {
        std::lock_guard<std::mutex> hold(lock);
        shown.insert(FileCountInCaption());
        changed.notify_all();
    });
    std::atomic<bool> timedOut{false};
    Pool.SetStepHook([&](int count) {
        if (count % 100 != 0 || count == 400)
            return;
        std::unique_lock<std::mutex> hold(lock);
        if (!changed.wait_for(hold, std::chrono::seconds(10),
                              [&] { return shown.count(count) > 0; }))
            timedOut = true;
    });
    Probe().Listing().ScanDirectory();
    EXPECT_FALSE(timedOut);
    const std::set<int> paced{0, 100, 200, 300, 400};
    EXPECT_TRUE(std::includes(shown.begin(), shown.end(), paced.begin(), paced.end()));
    EXPECT_TRUE(Form->Caption().ends_with("  (400 Files)")) << Form->Caption();
}

// The folder vanishes while its listing waits for a worker: the list is empty, the caption says 0
// and no message is shown, as when the folder had gone before. An error the work raises reaches
// its caller.
TEST_F(BusyWorkTest, AFailureInAWorkerEndsAsItDidOnTheGuiThread) {
    MakeFiles(3);
    StartForm();
    ASSERT_EQ(Probe().List().FileCount(), 3);
    Pool.SetStartHook([&](const std::string& name) {
        if (name != "busy")
            return; // a memo read ahead
        for (int i = 0; i < 3; ++i)
            unlink(Memo("f" + std::to_string(1000 + i) + ".txt").c_str());
        EXPECT_EQ(rmdir(Memo("").c_str()), 0);
    });
    Probe().Listing().ScanDirectory();
    EXPECT_TRUE(Probe().List().IsEmpty());
    EXPECT_EQ(FileCountInCaption(), 0);
    EXPECT_TRUE(Dialogs.Calls.empty());

    Pool.SetStartHook({});
    EXPECT_THROW(RunBusy([] { throw std::runtime_error("read error"); }), std::runtime_error);
    EXPECT_FALSE(IsBusy());
}

// Copy, move, rename and delete do their file work on a worker: the window's loop runs while it
// does, and the outcome is as before.
TEST_F(BusyWorkTest, FileCommandsKeepTheWindowAnswering) {
    Temp.MakeDir("other");
    Temp.Write("memo/a.txt", std::string(100000, 'a'));
    Temp.Write("memo/b.txt", "b");
    StartForm();
    struct {
        const char* What;
        std::function<void()> Command;
        std::vector<std::string> Rows;
        const char* Made;
    } cases[] = {
        {"copy",
         [&] {
             Dialogs.Files = {std::string("C:\\other\\copy.txt")};
             Probe().Commands().MMFCopyClick();
         },
         {"a.txt", "b.txt"},
         "other/copy.txt"},
        {"move",
         [&] {
             Dialogs.Files = {std::string("C:\\other\\moved.txt")};
             Probe().Commands().MMFMoveClick();
         },
         {"b.txt"},
         "other/moved.txt"},
        {"rename",
         [&] {
             Dialogs.Inputs = {std::string("c.txt")};
             Probe().Commands().MMFRenameClick();
         },
         {"c.txt"},
         "memo/c.txt"},
        {"delete",
         [&] {
             Dialogs.Confirms = {true};
             Probe().Commands().MMFDeleteClick();
         },
         {""},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Probe().List().Select(0);
        // The work waits until the window's loop has run while it was under way.
        TGate answered;
        std::atomic<int> jobs{0};
        Pool.SetStartHook([&](const std::string& name) {
            if (name != "busy")
                return; // a memo read ahead
            ++jobs;
            EXPECT_TRUE(answered.Wait());
        });
        WhileBusy([&] { answered.Open(); });
        c.Command();
        Pool.SetStartHook({});
        EXPECT_GE(jobs, 1);
        EXPECT_EQ(Names(), c.Rows);
        if (c.Made) {
            EXPECT_EQ(access(Temp.Join(c.Made).c_str(), F_OK), 0);
        }
    }
    EXPECT_TRUE(Dialogs.Of("message").empty());
}

// A copy of a large file shows its progress in a window whose cancel button stops it: the target
// is left byte for byte as it was, no temporary stays beside it, and no message is shown. The
// click comes to the button, or to its window as the window system hands it on.
TEST_F(BusyWorkTest, ACancelledCopyLeavesTheTargetAsItWas) {
    Temp.MakeDir("other");
    std::string big(64 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 23);
    Temp.Write("memo/big.txt", big);
    const std::string old = "old target\r\n\x82\xa0";
    StartForm();
    ASSERT_EQ(Names(), (std::vector<std::string>{"big.txt"}));
    const struct {
        const char* What;
        std::function<void(QProgressDialog&)> Click;
    } cases[] = {
        {"button",
         [](QProgressDialog& window) {
             QTest::mouseClick(window.findChild<QPushButton*>(), Qt::LeftButton);
         }},
        {"window system",
         [](QProgressDialog& window) {
             QElapsedTimer waited;
             waited.start();
             while (!(window.isVisible() && window.windowHandle()) && waited.elapsed() < 10000)
                 QApplication::processEvents(QEventLoop::AllEvents, 5);
             ASSERT_TRUE(window.windowHandle()) << "the progress window never showed";
             auto* button = window.findChild<QPushButton*>();
             QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                               button->mapTo(&window, button->rect().center()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Temp.Write("other/target.txt", old);
        // The copy waits after its first block until the window's cancel button was clicked.
        TGate clicked;
        Pool.SetStepHook([&](int count) {
            if (count == 1) {
                EXPECT_TRUE(clicked.Wait());
            }
        });
        bool shown = false;
        WhileBusy([&] {
            auto* window = Form->findChild<QProgressDialog*>("copyProgress");
            shown = window != nullptr;
            if (window)
                c.Click(*window);
            clicked.Open();
        });
        Dialogs.Files = {std::string("C:\\other\\target.txt")};
        Probe().Commands().MMFCopyClick();
        Pool.SetStepHook({});
        EXPECT_TRUE(shown);
        std::string now;
        ASSERT_TRUE(ReadWholeFile(TNativePath(Temp.Join("other/target.txt")), now));
        EXPECT_TRUE(now == old) << "the target changed";
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(Temp.Join("other")))
            beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, (std::vector<std::string>{"target.txt"}));
        EXPECT_TRUE(Dialogs.Of("message").empty());
        EXPECT_EQ(Names(), (std::vector<std::string>{"big.txt"}));
    }
}

// A change of the list planted in the window's loop while a scan or a refresh works on it is
// refused, and the listing ends as it would have without it.
TEST_F(BusyWorkTest, TheListCannotBeChangedWhileWorkReadsIt) {
    MakeFiles(20);
    StartForm();
    const struct {
        const char* What;
        std::function<void()> Work;
    } cases[] = {
        {"scan", [&] { Probe().Listing().ScanDirectory(); }},
        {"refresh",
         [&] {
             Temp.Write("memo/new.txt", "new");
             Probe().Listing().RefreshList();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        int refused = 0;
        // The work waits until the changes have been tried.
        TGate tried;
        Pool.SetStartHook([&](const std::string& name) {
            if (name == "busy") {
                EXPECT_TRUE(tried.Wait());
            }
        });
        WhileBusy([&] {
            for (const auto& change : std::vector<std::function<void()>>{
                     [&] { Probe().List().SetCell(fcMemo, 0, "planted"); },
                     [&] { Probe().List().ClearList(); }, [&] { Probe().List().ReverseRows(); }}) {
                try {
                    change();
                } catch (const std::logic_error&) {
                    ++refused;
                }
            }
            tried.Open();
        });
        c.Work();
        Pool.SetStartHook({});
        EXPECT_EQ(refused, 3);
        EXPECT_FALSE(Probe().List().Leased());
        EXPECT_EQ(Names().front(), "f1000.txt");
        EXPECT_NE(Probe().List().Cell(fcMemo, 0), "planted");
    }
    EXPECT_EQ(Probe().List().FileCount(), 21);
}

// A drop target that notes what it was handed and whether work was under way then.
class TDropTarget : public QWidget {
public:
    TDropTarget() { setAcceptDrops(true); }
    std::vector<std::string> Seen;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { Note("enter", e); }
    void dragMoveEvent(QDragMoveEvent* e) override { Note("move", e); }
    void dropEvent(QDropEvent* e) override {
        Note("drop " + e->mimeData()->text().toStdString(), e);
    }

private:
    void Note(const std::string& what, QDropEvent* e) {
        Seen.push_back(what + (IsBusy() ? " inside" : ""));
        e->acceptProposedAction();
    }
};

// A drag and drop that comes while the folder is read is handled after the scan, not inside it,
// with what the drop carried though the drag is gone.
TEST_F(BusyWorkTest, ADropDuringAScanIsHandledAfterIt) {
    MakeFiles(20);
    StartForm();
    TDropTarget target;
    target.show();
    std::vector<std::string> inside;
    bool taken = false;
    // The folder's reading waits until the drop has come.
    TGate dropped;
    Pool.SetStartHook([&](const std::string& name) {
        if (name == "busy") {
            EXPECT_TRUE(dropped.Wait());
        }
    });
    WhileBusy([&] {
        auto data = std::make_unique<QMimeData>();
        data->setText("dropped");
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&target, &move);
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&target, &drop);
        taken = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
        data.reset(); // the drag ends
        ProcessEvents();
        inside = target.Seen;
        dropped.Open();
    });
    Probe().Listing().ScanDirectory();
    EXPECT_TRUE(inside.empty());
    EXPECT_TRUE(taken) << "the drop was refused while the folder was read";
    ProcessEvents();
    EXPECT_EQ(target.Seen, (std::vector<std::string>{"enter", "move", "drop dropped"}));
    EXPECT_EQ(Probe().List().FileCount(), 20);
}

// A command chosen while work runs waits for it, and the keys typed after it go, in order, to the
// box the command opens: the rename box gets the new name and its Return. The command comes from
// the menu's action with the keys posted to the list, or from the keyboard (Alt+F R) as the window
// system delivers it.
TEST_F(BusyWorkTest, KeysTypedAheadOfACommandGoToTheBoxItOpens) {
    auto postTo = [](QWidget* to, const std::string& name) {
        for (const char c : name) {
            const QString text(QChar::fromLatin1(c));
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, 0, {}, text));
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, 0, {}, text));
        }
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, {}));
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, {}));
    };
    const struct {
        const char* What;
        std::function<void(TMainForm&, QWidget* grid)> Type;
    } cases[] = {
        {"action, keys posted",
         [&](TMainForm& form, QWidget* grid) {
             form.findChild<QAction*>("MMFRename")->trigger();
             postTo(grid, "new.txt");
         }},
        {"keyboard",
         [](TMainForm& form, QWidget*) {
             QWindow* window = form.windowHandle();
             QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
             QTest::keyClick(window, Qt::Key_R);
             for (const char c : std::string("new.txt"))
                 QTest::keyClick(window, c);
             QTest::keyClick(window, Qt::Key_Return);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Temp.Write("memo/a.txt", "a");
        TQtDialogs real;
        Form = std::make_unique<TMainForm>(TMainFormEnv{&real, TDosPath("C:\\app\\vellitor.exe")});
        real.SetOwner(Form.get());
        Form->Start();
        ASSERT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
        TFileGrid* grid = Probe().FileGrid();
        Form->activateWindow();
        grid->setFocus();
        TGate typed;
        WhileBusy([&] {
            c.Type(*Form, grid);
            ProcessEvents();
            typed.Open();
        });
        // A box the keys never reach is closed, so that the test ends.
        std::vector<QString> closed;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                auto* edit = box->findChild<QLineEdit*>();
                closed.push_back(edit ? edit->text() : box->windowTitle());
                box->close();
            }
        });
        closer.start(3000);
        RunBusy([&] { EXPECT_TRUE(typed.Wait()); }); // the long work the command waits for
        QElapsedTimer waited;
        waited.start();
        while (Names() != std::vector<std::string>{"new.txt"} && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        closer.stop();
        EXPECT_TRUE(closed.empty()) << "a box was left open: " << closed.front().toStdString();
        EXPECT_EQ(Names(), (std::vector<std::string>{"new.txt"}));
        EXPECT_EQ(access(Memo("new.txt").c_str(), F_OK), 0);
        Form.reset();
        unlink(Memo("new.txt").c_str());
    }
}

// The export's cancel in its progress window leaves the old file byte for byte and nothing beside
// it, and tells nothing; the window goes without waiting for OK.
TEST_F(BusyWorkTest, ACancelledExportLeavesTheTargetAsItWas) {
    MakeFiles(300);
    Temp.MakeDir("other");
    const std::string old = "old list\r\n\x82\xa0";
    Temp.Write("other/list.txt", old);
    StartForm();
    TPrintForm printForm(Form.get());
    int modals = 0;
    printForm.ExecModal = [&modals] { ++modals; };
    Probe().Output().SetPrintForm(&printForm);
    // The lines wait at the tenth until the cancel button was clicked.
    TGate clicked;
    Pool.SetStepHook([&](int count) {
        if (count == 10) {
            EXPECT_TRUE(clicked.Wait());
        }
    });
    QString status;
    QTimer clicker;
    clicker.setInterval(10);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* cancel = printForm.findChild<QPushButton*>("PrintCancel");
        if (!IsBusy() || !cancel || !cancel->isVisible())
            return;
        clicker.stop();
        status = printForm.PrintStat->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
        clicked.Open();
    });
    clicker.start();
    Dialogs.Files = {std::string("C:\\other\\list.txt")};
    Probe().MMLFile()->trigger();
    clicker.stop();
    EXPECT_EQ(status, QString::fromUtf8("一覧出力中"));
    std::string now;
    ASSERT_TRUE(ReadWholeFile(TNativePath(Temp.Join("other/list.txt")), now));
    EXPECT_TRUE(now == old) << "the target changed";
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(Temp.Join("other")))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, (std::vector<std::string>{"list.txt"}));
    EXPECT_TRUE(Dialogs.Of("error").empty());
    EXPECT_EQ(modals, 0);
    EXPECT_FALSE(printForm.isVisible());
}

} // namespace
