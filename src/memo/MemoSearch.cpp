#include "memo/MemoSearch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "memo/FindText.h"
#include "memo/MemoReader.h"
#include "platform/OrderedCalls.h"

namespace {

// A file's first bytes in a buffer each thread keeps: reads are many and small, and the buffer
// is not cleared before each.
struct TStartBuffer {
    std::unique_ptr<char[]> Data;
    size_t Capacity = 0;
    size_t Size = 0;

    char* Reserve(size_t capacity) {
        if (capacity > Capacity) {
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (Size > 0)
                std::memcpy(grown.get(), Data.get(), Size);
            Data = std::move(grown);
            Capacity = capacity;
        }
        return Data.get();
    }
    std::string_view Text() const { return {Data.get(), Size}; }
};
thread_local TStartBuffer Start;

// The file's first MiB; false when it can't be read or is no regular file.
bool ReadStart(const TFolder& folder, const TSearchFile& file) {
    TReadOnlyFile reader;
    if (!reader.OpenIn(folder, file.Native))
        return false;
    // One byte more than the listed size: the short read that ends the file then ends the first.
    size_t capacity = file.Size >= 0 ? std::min(static_cast<size_t>(file.Size) + 1, MemoTextBytes)
                                     : MemoTextBytes;
    Start.Size = 0;
    Start.Reserve(capacity);
    while (Start.Size < MemoTextBytes) {
        if (Start.Size == capacity)
            capacity = std::min(2 * capacity, MemoTextBytes);
        char* buffer = Start.Reserve(capacity);
        const size_t want = capacity - Start.Size;
        const long n = reader.Read(buffer + Start.Size, want);
        if (n <= 0) {
            if (n < 0 || reader.IsNoFile())
                return false;
            break;
        }
        Start.Size += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < want)
            break; // a regular file's short read is its end
    }
    return !reader.IsNoFile();
}

struct TLookedAt {
    size_t Index = 0;
    bool Holds = false;
};

} // namespace

bool FileHoldsText(const TFolder& folder, const TSearchFile& file, const TFindText& text,
                   bool logical) {
    if (text.InCp932(file.Name))
        return true;
    if (file.Size == 0 || !ReadStart(folder, file))
        return false;
    return text.InFileText(Start.Text(), logical && IsHtmlFile(file.Name));
}

void FindInFiles(TWorkerPool& workers, const TFolder& folder, size_t count, const TFindText& text,
                 bool logical, const std::function<TSearchFile(size_t)>& file,
                 const std::function<void(size_t)>& found, const std::function<void()>& step) {
    TOrderedCalls<TLookedAt> calls(
        [&folder, &text, logical, &file](TLookedAt& item) {
            item.Holds = FileHoldsText(folder, file(item.Index), text, logical);
        },
        [&found](TLookedAt& item) {
            if (item.Holds)
                found(item.Index);
        },
        workers);
    for (size_t i = 0; i < count; ++i) {
        calls.Add(TLookedAt{i, false});
        if (step)
            step();
    }
    calls.Finish();
}
