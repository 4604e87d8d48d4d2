#pragma once
#include <vector>

#include "platform/Paths.h"
#include "platform/SubDirs.h"

// The hidden entries of a native directory, those whose names start with '.' ("." and ".." left
// out): its regular files and its subdirectories, links to either included, as CP932 names paired
// with their native names, in no particular order. False when it can't be read.
bool SearchHiddenEntries(const TNativePath& nativeDir, std::vector<TSubDir>& files,
                         std::vector<TSubDir>& dirs);
