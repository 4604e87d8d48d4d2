/*
 * Changes a generated folder on disk by a fixed pattern, puts it back, and checks that a list read
 * after the change shows it while untouched rows keep their memos. The constructor settles the
 * names once; Apply, Verify and Undo all work from them, so Verify belongs between the other two.
 * Undo relies on the maker giving the same bytes and time for the same index and tag.
 */
#include "FolderChange.h"

#include <cstdio>
#include <unistd.h>
#include <unordered_set>

#include "filelist/CompareNames.h"

namespace {

constexpr int Step = 100;

} // namespace

// Equal neighbours pass, and so does a list of no rows or one.
bool IsSorted(const TFileList& list) {
    for (int i = 1; i < list.RowCount(); ++i)
        if (CompareNames(list.Row(i - 1).Name, list.Row(i).Name) > 0)
            return false;
    return true;
}

std::string Marker(const TFileRow& row) {
    return "memo of " + row.Native;
}

TFolderChange::TFolderChange(TFolderMaker& maker, const std::string& dir, const std::string& stash,
                             int count)
    : Maker(maker), Dir(dir), Stash(stash) {
    // With count 1000, files 0, 100 .. 900 go, 50, 150 .. 950 change and "new" files 0 .. 9 come.
    // The last changed index is the last i plus 50 and must stay below count: 120 would name file
    // 150.
    for (int i = 0; i < count; i += Step) {
        Removed.push_back(TFolderMaker::Name(i, ""));
        Changed.push_back(TFolderMaker::Name(i + Step / 2, ""));
        ChangedIndex.push_back(i + Step / 2);
        Added.push_back(TFolderMaker::Name(i / Step, "new"));
    }
}

bool TFolderChange::Apply() {
    // Each call stands before "&& ok", so a failure is remembered but the remaining files are
    // still handled.
    bool ok = true;
    for (const std::string& name : Removed)
        ok = rename((Dir + "/" + name).c_str(), (Stash + "/" + name).c_str()) == 0 && ok;
    for (const std::string& name : Changed)
        ok = Append(Dir + "/" + name) && ok;
    for (size_t i = 0; i < Added.size(); ++i)
        ok = Maker.Make(Dir + "/" + Added[i], static_cast<int>(i), "new") && ok;
    return ok;
}

bool TFolderChange::Undo() {
    bool ok = true;
    for (const std::string& name : Removed)
        ok = rename((Stash + "/" + name).c_str(), (Dir + "/" + name).c_str()) == 0 && ok;
    // Make truncates the file, which drops the appended line, and sets the old time again.
    for (size_t i = 0; i < Changed.size(); ++i)
        ok = Maker.Make(Dir + "/" + Changed[i], ChangedIndex[i], "") && ok;
    for (const std::string& name : Added)
        ok = unlink((Dir + "/" + name).c_str()) == 0 && ok;
    return ok;
}

bool TFolderChange::Verify(const TFileList& list,
                           const std::unordered_map<std::string, std::string>& infos,
                           int count) const {
    // As many files come as go, so the count is the same as before the change.
    if (list.FileCount() != count || !IsSorted(list))
        return false;
    const std::unordered_set<std::string> added(Added.begin(), Added.end());
    const std::unordered_set<std::string> changed(Changed.begin(), Changed.end());
    size_t seenAdded = 0;
    for (int i = 0; i < list.RowCount(); ++i) {
        const TFileRow& row = list.Row(i);
        // infos holds the info texts from before the change, keyed by native name.
        const auto old = infos.find(row.Native);
        if (added.count(row.Native)) {
            ++seenAdded;
            if (!row.Memo.empty() || old != infos.end())
                return false;
        } else if (old == infos.end()) {
            return false;
        } else if (changed.count(row.Native)) {
            if (!row.Memo.empty() || row.Info == old->second)
                return false;
        } else if (row.Memo != Marker(row) || row.Info != old->second) {
            return false;
        }
    }
    return seenAdded == Added.size();
}

bool TFolderChange::Append(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        return false;
    const bool ok = std::fputs("\r\nappended line", f) >= 0;
    // fclose runs even after a failed fputs, and its result counts because buffered text may fail
    // only when flushed.
    return std::fclose(f) == 0 && ok;
}
