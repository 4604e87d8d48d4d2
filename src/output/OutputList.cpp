#include "output/OutputList.h"

#include <algorithm>
#include <deque>

#include "filelist/FileList.h"
#include "memo/MemoReader.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "platform/OrderedCalls.h"
#include "platform/Task.h"

namespace {

// The export reads its memos many at once, relative to the folder, and writes the lines in order.
void ExportRows(const TListSource& source, TListOutput& output, TTaskContext* task) {
    const TFileList& list = *source.List;
    if (source.ListedMemos) {
        // The lines are made many at once, a block of rows each, and written in order.
        struct TLines {
            int First = 0, Last = 0;
            std::vector<std::string> Text;
        };
        TOrderedCalls<TLines> calls(
            [&](TLines& block) {
                for (int i = block.First; i < block.Last; ++i) {
                    const TFileRow row = list.Row(i);
                    block.Text.push_back(
                        output.ExportText(row.Name, row.Info, row.Name.empty() ? " " : row.Memo));
                }
            },
            [&](TLines& block) {
                for (const std::string& line : block.Text) {
                    output.WriteExported(line);
                    if (task)
                        task->Step();
                }
            },
            list.Workers());
        for (int i = 0; i < list.RowCount(); i += 256)
            calls.Add({i, std::min(i + 256, list.RowCount()), {}});
        calls.Finish();
        return;
    }
    // A folder that can't be opened gives every row the memo of a file that can't be: " ".
    const TFolder folder(source.NativeDir);
    // The rows whose memos are on their way, oldest first: done takes them in the order file gave.
    std::deque<TFileRow> waiting;
    ReadMemos(
        list.Workers(), folder, static_cast<size_t>(list.RowCount()),
        std::max(output.MemoWidth(), 0),
        [&](size_t i) {
            waiting.push_back(list.Row(static_cast<int>(i)));
            TFileRow& row = waiting.back();
            // The empty list's row is no file, and its memo is that of one that can't be read.
            const int64_t size = row.Name.empty() ? -1 : row.Size;
            return TMemoFile{std::move(row.Native), source.Logical && IsHtmlFile(row.Name), size};
        },
        [&](size_t, std::string&& memo) {
            output.ExportLine(waiting.front().Name, waiting.front().Info, memo);
            waiting.pop_front();
            if (task)
                task->Step();
        });
}

} // namespace

void OutputList(const TListSource& source, const TOutputSettings& settings,
                const TOutputTarget& target, TPrinter* printer, TOutputListener* listener,
                TTaskContext* task) {
    TListOutput output(listener);
    output.BeginOutput(settings, target, source.Dir, source.MemoLength, printer);
    try {
        if (output.Exports()) {
            ExportRows(source, output, task);
        } else {
            const TFileList& list = *source.List;
            for (int i = 0; i < list.RowCount(); ++i) {
                if (task)
                    task->Step();
                const TFileRow& row = list.Row(i);
                // The native name reaches files whose names CP932 can't hold.
                output.OutputLine(row.Name, row.Info, source.Logical && IsHtmlFile(row.Name),
                                  NativeJoin(source.NativeDir, row.Native));
            }
        }
        output.EndOutput();
    } catch (...) {
        output.AbortOutput();
        throw;
    }
}
