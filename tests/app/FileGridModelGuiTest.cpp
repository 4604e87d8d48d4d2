/*
 * Changes a file list and checks what the Qt model over it tells its views. Qt's model tester
 * complains through log messages, which are collected; a spy compares row counts at each signal;
 * signal spies look at the ranges sent. The last test does this through the whole form, whose
 * memos are filled in when the program is idle. The watchers must be attached before the changes
 * they are to judge.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <cstdio>
#include <string>
#include <vector>

#include "filelist/FileList.h"
#include "gui/FileGrid.h"
#include "gui/FileGridModel.h"
#include "support/GuiMainFormFixture.h"
#include "support/TempDir.h"
#include "support/TestWorkers.h"

namespace {

// Qt's model tester reports a broken contract as a warning; the test fails on any.
class TModelWarnings {
public:
    // The messages are static, as the handler is a plain function without an object, and so
    // outlive an instance; hence the clearing. Anything above debug and info is kept, whatever its
    // category, and nothing is passed on to the previous handler.
    TModelWarnings() {
        Messages().clear();
        Previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type != QtDebugMsg && type != QtInfoMsg)
                    Messages().push_back(text.toStdString());
            });
    }
    ~TModelWarnings() { qInstallMessageHandler(Previous); }
    static std::vector<std::string>& Messages() {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    QtMessageHandler Previous;
};

// The contract the tester can't see: the rows a view knows change only between the begin and end
// of a change, so at every "about to" signal the model still has the rows it had at the last end.
class TContractSpy {
public:
    // Known is the row count at the last finished change. The connections hold this and last as
    // long as the model, so the model must not signal a change once the spy is gone.
    explicit TContractSpy(QAbstractItemModel& model) : Model(model), Known(model.rowCount()) {
        auto before = [this] { Check("an announcement"); };
        auto after = [this] { Known = Model.rowCount(); };
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, before);
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, before);
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, before);
        // Changed data brings no rows, so the count must match here as well.
        QObject::connect(&model, &QAbstractItemModel::dataChanged, before);
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, after);
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, after);
        QObject::connect(&model, &QAbstractItemModel::modelReset, after);
    }
    // After a change of the list, the view must have heard of every row that came or went.
    void Check(const char* when) {
        EXPECT_EQ(Model.rowCount(), Known) << "rows changed unannounced, seen at " << when;
    }

private:
    QAbstractItemModel& Model;
    int Known;
};

TFoundFile Found(const std::string& name, int64_t size = 1) {
    TFoundFile f;
    f.Name = name;
    f.Size = size;
    f.Native = name;
    return f;
}

TEST(FileGridModelTest, EveryListChangeKeepsQtsModelContract) {
    TModelWarnings warnings;
    TTempDir dir;
    for (const char* name : {"b.txt", "d.txt", "f.txt"})
        ASSERT_TRUE(dir.Write(name, "x"));
    TFileList list(TestWorkers());
    TFileGridModel model(list);
    QTableView view;
    view.setModel(&model);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    TContractSpy spy(model);

    list.ScanDirectory(TNativePath(dir.Path()), "*.*", false, false);
    spy.Check("the scan");
    ASSERT_EQ(list.FileCount(), 3);
    list.MergeEntry(Found("c.txt"), false, false);
    // b.txt is in the list already, so this merge meets a row of the same name, while c.txt was
    // new.
    list.MergeEntry(Found("b.txt", 5), false, false);
    list.AppendEntry(Found("z.txt"), false);
    list.SetCell(fcMemo, 1, "memo");
    list.SortRows(true);
    list.ReverseRows();
    list.DeleteRow(2);
    spy.Check("the single changes");
    list.ReorderInfo(true);
    list.ClearMemos();
    // The folder gains one file and loses another, so the refresh meets changes of both kinds.
    ASSERT_TRUE(dir.Write("e.txt", "y"));
    ASSERT_EQ(std::remove(dir.Join("d.txt").c_str()), 0);
    list.RefreshList(TNativePath(dir.Path()), "*.*", true, false);
    spy.Check("the refresh");
    // Goes down to nothing row by row, so ClearList then runs on a list that is already empty.
    while (!list.IsEmpty())
        list.DeleteRow(0);
    list.ClearList();
    spy.Check("the end");
    // An empty list still gives the view one row.
    EXPECT_EQ(model.rowCount(), 1);
    // gtest evaluates the streamed part only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(TModelWarnings::Messages().empty()) << TModelWarnings::Messages().front();
}

TEST(FileGridModelTest, RowsInsertedAndRemovedReachTheViewAsRanges) {
    TFileList list(TestWorkers());
    TFileGridModel model(list);
    list.AppendEntry(Found("a"), false);
    list.AppendEntry(Found("c"), false);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // b goes between a and c, so the range is row 1 to row 1. The signal's arguments are the
    // parent, the first row and the last.
    list.MergeEntry(Found("b"), false, false);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    list.DeleteRow(0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(resets.count(), 0);
}

class FileGridViewTest : public TMainFormFixture {};

// The idle loader's memos reach the view as changed rows, not as a reset that loses its place.
TEST_F(FileGridViewTest, AMemoFilledOnIdleReachesTheViewAsDataChanged) {
    Temp.Write("memo/a.txt", "first memo");
    Temp.Write("memo/b.txt", "second memo");
    StartForm();
    QAbstractItemModel* model = Probe().FileGrid()->model();
    // Attached after the form has started, so the signals of its first filling don't count.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    RunIdle();
    // One signal for each row, in list order; column 2 holds the memo, as the last check reads it.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[1][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().column(), 2);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), "second memo");
}

} // namespace
