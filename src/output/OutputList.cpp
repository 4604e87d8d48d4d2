#include "output/OutputList.h"

#include "filelist/FileList.h"
#include "memo/MemoReader.h"
#include "platform/DosPath.h"

void OutputList(const TListSource& source, const TOutputSettings& settings,
                const TOutputTarget& target, TPrinter* printer, TOutputListener* listener) {
    TListOutput output(listener);
    output.BeginOutput(settings, target, source.Dir, source.MemoLength, printer);
    try {
        const TFileList& list = *source.List;
        for (int i = 0; i < list.RowCount(); ++i) {
            const TFileRow& row = list.Row(i);
            // The native name reaches files whose names CP932 can't hold.
            output.OutputLine(row.Name, row.Info, source.Logical && IsHtmlFile(row.Name),
                              NativeJoin(source.NativeDir, row.Native));
        }
        output.EndOutput();
    } catch (...) {
        output.AbortOutput();
        throw;
    }
}
