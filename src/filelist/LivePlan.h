#pragma once
#include <string>
#include <vector>

#include "filelist/FileList.h"
#include "platform/FileSearch.h"
#include "platform/Paths.h"

// A re-synchronisation from reported names in two steps that never share the list: the lookups
// on a worker, knowing nothing of the rows, and the plan made from them against the rows on the
// list's own thread, a binary search a name.
struct TLivePlan {
    struct TLookedAt {
        TEntryKind Kind = TEntryKind::Absent;
        TFoundFile Found;
        bool Shared = false;
    };

    // Looks at each native name of the folder as a listing does; empty when the folder can't be
    // opened.
    static std::vector<TLookedAt>
    LookAt(const TNativePath& dir, const std::vector<std::string>& names, const std::string& mask);
    // The plan for the list from what was looked at; false when it can't tell the rows exactly (a
    // link or a file of several names, new names CompareNames holds equal), as PlanChanges.
    bool Make(const TFileList& list, std::vector<TLookedAt> looked, bool descending);

    TRefreshPlan Refresh;
    // Listed files whose info text stays, and whose memo is read again all the same: a save
    // within the info text's two seconds that kept the size.
    std::vector<int> Reread;
};
