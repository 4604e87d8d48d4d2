#pragma once
#include <string>

#include "output/ListOutput.h"
#include "platform/Paths.h"

class TFileList;
class TTaskContext;

// The list to output and how its memos are read.
struct TListSource {
    const TFileList* List = nullptr;
    TDosPath Dir;          // with its final backslash: the first line and the page header
    TNativePath NativeDir; // the same directory, to read the files from
    bool Logical = true;   // HTML files without their tags
    int MemoLength = 64;   // memo width of an export
    // The rows hold the export's memos already, read with the listing.
    bool ListedMemos = false;
};

// Prints (printer given) or exports every row of the list, from row 0 to the last; an empty list
// still gives its one line. Errors are raised after the output is closed and the listener told.
// With a task, each row is one step of it and a cancel stops the output as an error does
// (TTaskCancelled): no export replaces its target, no page goes to a printer.
void OutputList(const TListSource& source, const TOutputSettings& settings,
                const TOutputTarget& target, TPrinter* printer, TOutputListener* listener,
                TTaskContext* task = nullptr);
