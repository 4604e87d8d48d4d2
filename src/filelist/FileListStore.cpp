// How a file list keeps its rows: small plain records over one block of name bytes, and memo
// texts apart, since most rows have none. A large folder then costs a few dozen bytes a row.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "filelist/FileList.h"
#include "platform/Cp932.h"

namespace {

// Offsets into the byte block are 32 bits wide.
constexpr std::size_t MaxBytes = UINT32_MAX;

// Room for what is needed and an eighth more, so that growing one row at a time stays cheap
// without keeping half the room unused.
std::size_t Grown(std::size_t need) {
    return need + need / 8;
}

} // namespace

std::string_view TFileList::NameOf(std::size_t row) const {
    const TStoredRow& r = Rows[row];
    return {Bytes.data() + r.NameAt, r.NameLength};
}

std::string_view TFileList::NativeOf(std::size_t row) const {
    const TStoredRow& r = Rows[row];
    return {Bytes.data() + r.NativeAt, r.NativeLength};
}

std::string_view TFileList::MemoOf(std::size_t row) const {
    const uint32_t memo = Rows[row].Memo;
    if (memo == 0)
        return {};
    const std::string_view text = Memos[memo - 1];
    return text.substr(0, text.find('\0'));
}

// A row always carries a native name; a hand-made record without one is taken as UTF-8 of its
// name. bulk leaves the growth of the byte block to doubling, for a listing that trims it once.
TFileList::TStoredRow TFileList::MakeRow(const TFoundFile& found, bool bulk) {
    TStoredRow row;
    row.Size = found.Size;
    row.Time = found.Time;
    if (found.Native.empty())
        StoreName(row, found.Name, Cp932ToUtf8(found.Name), bulk);
    else
        StoreName(row, found.Name, found.Native, bulk);
    return row;
}

void TFileList::AppendFound(TFoundBatch& batch, bool memos) {
    if (batch.Files.empty())
        return;
    if (Bytes.size() + batch.Bytes.size() > MaxBytes) {
        CompactBytes();
        if (Bytes.size() + batch.Bytes.size() > MaxBytes)
            throw std::length_error("the names of the file list exceed 4 GiB");
    }
    const auto base = static_cast<uint32_t>(Bytes.size());
    Bytes.insert(Bytes.end(), batch.Bytes.begin(), batch.Bytes.end());
    if (IsEmpty())
        Rows.clear();
    for (TFoundBatch::TFile& file : batch.Files) {
        TStoredRow row;
        row.NameAt = base + file.NameAt;
        row.NameLength = file.NameLength;
        row.NativeAt = base + file.NativeAt;
        row.NativeLength = file.NativeLength;
        row.Size = file.Size;
        row.Time = file.Time;
        if (memos)
            SetMemo(row, std::move(file.Read));
        Rows.push_back(row);
    }
}

// The native name shares the name's bytes when it is the same, as it is for every ASCII name.
void TFileList::StoreName(TStoredRow& row, std::string_view name, std::string_view native,
                          bool bulk) {
    const bool shared = native == name;
    const uint32_t at = AddBytes(name, shared ? std::string_view() : native, bulk);
    ForgetBytes(row);
    row.NameAt = at;
    row.NameLength = static_cast<uint32_t>(name.size());
    row.NativeAt = shared ? at : at + row.NameLength;
    row.NativeLength = static_cast<uint32_t>(native.size());
}

// Appends both, the second right after the first; returns where the first begins.
uint32_t TFileList::AddBytes(std::string_view first, std::string_view second, bool bulk) {
    const std::size_t need = Bytes.size() + first.size() + second.size();
    if (need > MaxBytes) {
        CompactBytes();
        if (Bytes.size() + first.size() + second.size() > MaxBytes)
            throw std::length_error("the names of the file list exceed 4 GiB");
    }
    if (!bulk && Bytes.size() + first.size() + second.size() > Bytes.capacity())
        Bytes.reserve(Grown(Bytes.size() + first.size() + second.size()));
    const auto at = static_cast<uint32_t>(Bytes.size());
    Bytes.insert(Bytes.end(), first.begin(), first.end());
    Bytes.insert(Bytes.end(), second.begin(), second.end());
    return at;
}

void TFileList::ForgetBytes(const TStoredRow& row) {
    const bool shared = row.NativeAt == row.NameAt && row.NativeLength == row.NameLength;
    Garbage += row.NameLength + (shared ? 0 : row.NativeLength);
}

// Copies the bytes rows refer to into a block of their own, in row order.
void TFileList::CompactBytes() {
    std::vector<char> kept;
    kept.reserve(Grown(Bytes.size() - Garbage));
    for (TStoredRow& r : Rows) {
        const bool shared = r.NativeAt == r.NameAt && r.NativeLength == r.NameLength;
        const auto at = static_cast<uint32_t>(kept.size());
        kept.insert(kept.end(), Bytes.begin() + r.NameAt, Bytes.begin() + r.NameAt + r.NameLength);
        if (!shared)
            kept.insert(kept.end(), Bytes.begin() + r.NativeAt,
                        Bytes.begin() + r.NativeAt + r.NativeLength);
        r.NameAt = at;
        r.NativeAt = shared ? at : at + r.NameLength;
    }
    Bytes.swap(kept);
    Garbage = 0;
}

// After rows went: bytes and rooms are given back once they are more than half unused, which
// keeps removing rows cheap over any run of removals.
void TFileList::TrimStorage() {
    if (Garbage > Bytes.size() / 2)
        CompactBytes();
    if (Rows.size() < Rows.capacity() / 2)
        Rows.shrink_to_fit();
}

void TFileList::ReserveRows(std::size_t more) {
    if (Rows.size() + more > Rows.capacity())
        Rows.reserve(Grown(Rows.size() + more));
}

// Room for a folder's rows and names taken once, from its size: growing a large list step by step
// would copy it each time and hold both copies at once. Room never written holds no memory.
void TFileList::ReserveForFolder(uint64_t folderSize) {
    // A folder's entries take some 32 bytes each, their names less than that.
    constexpr uint64_t EntryBytes = 32, MostRows = uint64_t(1) << 24;
    Rows.reserve(static_cast<std::size_t>(std::min(folderSize / EntryBytes, MostRows)));
    Bytes.reserve(static_cast<std::size_t>(std::min<uint64_t>(folderSize, MaxBytes / 8)));
}

// A large list's storage is given back on a worker: unmapping tens of megabytes takes the system
// milliseconds, which the thread that lets go of them (the window's) does not wait for.
void TFileList::FreeAside(std::vector<TStoredRow> rows, std::vector<char> bytes,
                          std::vector<std::string> memos) {
    constexpr std::size_t Large = std::size_t(1) << 20;
    if (rows.capacity() * sizeof(TStoredRow) + bytes.capacity() +
            memos.size() * sizeof(std::string) <
        Large)
        return;
    struct TOld {
        std::vector<TStoredRow> Rows;
        std::vector<char> Bytes;
        std::vector<std::string> Memos;
    };
    auto old = std::make_shared<TOld>(TOld{std::move(rows), std::move(bytes), std::move(memos)});
    Pool->Post([old = std::move(old)] {});
}

void TFileList::SetMemo(TStoredRow& row, std::string text, std::string_view written) {
    if (text.empty()) {
        if (row.Memo != 0) {
            // Swapped out, as assigning an empty text would keep its room.
            std::string().swap(Memos[row.Memo - 1]);
            FreeMemos.push_back(row.Memo - 1);
            row.Memo = 0;
        }
        return;
    }
    if (row.Memo == 0) {
        if (FreeMemos.empty()) {
            Memos.emplace_back();
            row.Memo = static_cast<uint32_t>(Memos.size());
        } else {
            row.Memo = FreeMemos.back() + 1;
            FreeMemos.pop_back();
        }
    }
    if (!written.empty()) {
        text += '\0';
        text.append(written);
    }
    Memos[row.Memo - 1] = std::move(text);
}

void TFileList::ForgetRow(TStoredRow& row) {
    ForgetBytes(row);
    SetMemo(row, {});
}
