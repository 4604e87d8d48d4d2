#include "memo/MemoSearch.h"

#include <algorithm>

#include "memo/FindText.h"
#include "memo/MemoReader.h"
#include "platform/OrderedCalls.h"

namespace {

// A file's first bytes in a buffer each thread keeps: reads are many and small.
thread_local std::string Start;

// The file's first MiB; false when it can't be read or is no regular file.
bool ReadStart(const TFolder& folder, const TSearchFile& file) {
    TReadOnlyFile reader;
    if (!reader.OpenIn(folder, file.Native))
        return false;
    // One byte more than the listed size: the short read that ends the file then ends the first.
    const size_t wanted = file.Size >= 0
                              ? std::min(static_cast<size_t>(file.Size) + 1, MemoTextBytes)
                              : MemoTextBytes;
    Start.resize(std::max(wanted, size_t{1}));
    size_t size = 0;
    while (size < MemoTextBytes) {
        if (size == Start.size())
            Start.resize(std::min(2 * Start.size(), MemoTextBytes));
        const size_t want = Start.size() - size;
        const long n = reader.Read(Start.data() + size, want);
        if (n <= 0) {
            if (n < 0 || reader.IsNoFile())
                return false;
            break;
        }
        size += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < want)
            break; // a regular file's short read is its end
    }
    Start.resize(size);
    return !reader.IsNoFile();
}

struct TLookedAt {
    size_t Index = 0;
    TSearchFile File;
    bool Holds = false;
};

} // namespace

bool FileHoldsText(const TFolder& folder, const TSearchFile& file, const TFindText& text,
                   bool logical) {
    if (text.InCp932(file.Name))
        return true;
    if (file.Size == 0 || !ReadStart(folder, file))
        return false;
    return text.InFileText(Start, logical && IsHtmlFile(file.Name));
}

void FindInFiles(const TFolder& folder, size_t count, const TFindText& text, bool logical,
                 const std::function<TSearchFile(size_t)>& file,
                 const std::function<void(size_t)>& found, const std::function<void()>& step) {
    TOrderedCalls<TLookedAt> calls(
        [&folder, &text, logical](TLookedAt& item) {
            item.Holds = FileHoldsText(folder, item.File, text, logical);
        },
        [&found](TLookedAt& item) {
            if (item.Holds)
                found(item.Index);
        });
    for (size_t i = 0; i < count; ++i) {
        calls.Add(TLookedAt{i, file(i), false});
        if (step)
            step();
    }
    calls.Finish();
}
