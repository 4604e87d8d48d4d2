#pragma once
#include <string>
#include <vector>

#include "platform/Paths.h"

// The non-hidden subdirectories of a native directory (links to directories included), as CP932
// names paired with their native names, in no particular order. False when it can't be read.
struct TSubDir {
    std::string Name;
    std::string Native;
};
bool SearchSubDirs(const TNativePath& nativeDir, std::vector<TSubDir>& dirs);
// Brings dirs, the subdirectories of nativeDir as SearchSubDirs found them, up to date after a
// change of the entries of these native names alone: each is looked up again. New ones come at
// the end, unsorted. True when dirs changed.
bool UpdateSubDirs(const TNativePath& nativeDir, const std::vector<std::string>& changed,
                   std::vector<TSubDir>& dirs);
