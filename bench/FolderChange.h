#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "FolderMaker.h"
#include "filelist/FileList.h"

// 1% of the files of a generated folder each removed, added and changed; Undo puts the folder
// back as it was.
class TFolderChange {
public:
    // stash: a folder on the same file system where the removed files wait.
    TFolderChange(TFolderMaker& maker, const std::string& dir, const std::string& stash, int count);

    bool Apply();
    bool Undo();
    // Removed rows gone, added rows in with empty memos, changed rows with a new info text and an
    // empty memo, every other row as it was (its memo the Marker).
    bool Verify(const TFileList& list, const std::unordered_map<std::string, std::string>& infos,
                int count) const;

private:
    static bool Append(const std::string& path);

    TFolderMaker& Maker;
    std::string Dir, Stash;
    std::vector<std::string> Removed, Changed, Added;
    std::vector<int> ChangedIndex;
};

bool IsSorted(const TFileList& list);
// The memo a benchmark puts in a row to see whether a refresh keeps it.
std::string Marker(const TFileRow& row);
