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
