/*
 * Reads one folder into two sorted name lists, files first and then folders. Both pass through the
 * same vector of sort entries, which is filled, sorted, copied into its list and emptied before
 * reuse. Files and subfolders come from separate searches, and a failure of either can mark the
 * listing as failed.
 */
#include "nav/ChooserFolder.h"

#include <algorithm>

#include "filelist/CompareNames.h"
#include "nav/ChooserRules.h"
#include "platform/FileSearch.h"
#include "platform/HiddenEntries.h"
#include "platform/SubDirs.h"

namespace {

struct TSortName {
    uint64_t Key; // FoldedNamePrefix of Name
    std::string Name;
    std::string Native;
};

// Where the keys differ they alone decide, so they must rank names as CompareNames does, or the
// sort has no consistent order.
bool Before(const TSortName& a, const TSortName& b) {
    if (a.Key != b.Key)
        return a.Key < b.Key;
    const int order = CompareNames(a.Name, b.Name);
    return order != 0 ? order < 0 : a.Native < b.Native; // names alike but for case: a fixed order
}

void PutSorted(std::vector<TSortName>& names, TNameList& list) {
    std::sort(names.begin(), names.end(), Before);
    size_t bytes = 0;
    for (const TSortName& name : names)
        bytes += name.Native.size();
    // Reserve takes totals, not additions; the 2 extra bytes cover the ".." that the folder list
    // already holds.
    list.Reserve(list.Size() + names.size(), bytes + 2);
    for (const TSortName& name : names)
        list.Add(name.Native);
}

} // namespace

TChooserListing ReadChooserFolder(TWorkerPool& workers, const TNativePath& dir,
                                  const std::vector<std::string>& patterns, bool hidden) {
    TChooserListing listing;
    std::vector<TSortName> names;
    // One pattern is the search's own mask, which spares the status of the names it does not take.
    const std::string mask = patterns.size() == 1 ? patterns.front() : "*";
    const bool filtered = patterns.size() > 1;
    const TResult found = FindFiles(workers, dir, mask, [&](TFoundFile&& file) {
        if (filtered && !MatchesAnyPattern(file.Name, patterns))
            return;
        // A braced list is evaluated left to right, so the key is computed before Name is moved
        // away.
        names.push_back(
            {FoldedNamePrefix(file.Name), std::move(file.Name), std::move(file.Native)});
    });
    listing.Failed = !found && names.empty();
    std::vector<TSubDir> dirs;
    if (hidden) {
        std::vector<TSubDir> files;
        SearchHiddenEntries(dir, files, dirs);
        for (TSubDir& file : files)
            if (MatchesAnyPattern(file.Name, patterns))
                names.push_back(
                    {FoldedNamePrefix(file.Name), std::move(file.Name), std::move(file.Native)});
    }
    PutSorted(names, listing.Files);
    // PutSorted leaves the vector filled; without this the files would be listed again among the
    // folders.
    names.clear();
    if (dir.Str() != "/")
        listing.Folders.Add("..");
    if (!SearchSubDirs(dir, dirs))
        listing.Failed = true;
    for (TSubDir& sub : dirs)
        names.push_back({FoldedNamePrefix(sub.Name), std::move(sub.Name), std::move(sub.Native)});
    PutSorted(names, listing.Folders);
    return listing;
}
