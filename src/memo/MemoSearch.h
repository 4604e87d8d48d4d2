#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/FileIo.h"
#include "platform/WorkerPool.h"

class TFindText;

// One listed file of a folder, looked at for a text.
struct TSearchFile {
    std::string Name;   // as listed (CP932)
    std::string Native; // its native name in the folder
    int64_t Size = -1;  // as listed, -1 for not known: a file listed as empty is not opened
};

// True when the file's name holds the text, or its text as the memo reads it (an HTML file's
// without its tags when logical); from any thread.
bool FileHoldsText(const TFolder& folder, const TSearchFile& file, const TFindText& text,
                   bool logical);

// Looks at count files of one folder: file(i) names the i-th, on any thread, many at once (it
// must only read what does not change meanwhile); found(i) is called for each that holds the
// text, and step() after each file is handed out (it may throw to end the search), both on the
// calling thread, found in the order of i. The files are read on workers, many at once.
void FindInFiles(TWorkerPool& workers, const TFolder& folder, size_t count, const TFindText& text,
                 bool logical, const std::function<TSearchFile(size_t)>& file,
                 const std::function<void(size_t)>& found, const std::function<void()>& step = {});
