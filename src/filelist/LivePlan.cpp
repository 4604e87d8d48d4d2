/*
 * Turns reported file names into changes for a sorted list. LookAt notes what each name is now,
 * without the list; Make then matches the findings with the rows and parts them into rows gone,
 * new stamps, new files and rows to read again. When Make returns false the plan may be half
 * filled and must not be applied.
 */
#include "filelist/LivePlan.h"

#include <algorithm>

#include "filelist/CompareNames.h"
#include "filelist/EntryInfo.h"
#include "platform/DirectoryProbe.h"

std::vector<TLivePlan::TLookedAt> TLivePlan::LookAt(const TNativePath& dir,
                                                    const std::vector<std::string>& names,
                                                    const std::string& mask) {
    std::vector<TLookedAt> looked;
    const TDirectoryProbe probe(dir);
    if (probe.Descriptor() < 0)
        return looked;
    looked.reserve(names.size());
    for (const std::string& native : names) {
        TLookedAt entry;
        entry.Kind = LookAtEntry(probe, native, mask, entry.Found, entry.Shared);
        looked.push_back(std::move(entry));
    }
    return looked;
}

bool TLivePlan::Make(const TFileList& list, std::vector<TLookedAt> looked, bool descending) {
    Refresh = TRefreshPlan();
    Reread.clear();
    Refresh.Shared = list.SharedFiles();
    for (TLookedAt& entry : looked) {
        if (entry.Shared)
            return false;
        // The search needs descending to match the order the rows stand in. An absent name without
        // a row, such as a file made and deleted between two updates, adds nothing to the plan.
        const int row = list.RowOfFile(entry.Found.Name, entry.Found.Native, descending);
        if (entry.Kind == TEntryKind::Absent && row >= 0) {
            Refresh.Gone.push_back(row);
        } else if (entry.Kind == TEntryKind::Listed && row >= 0) {
            const TFileRow r = list.Row(row);
            if (SameEntryInfo(r.Size, r.Time, entry.Found.Size, entry.Found.Time))
                Reread.push_back(row);
            else
                Refresh.Stamps.push_back({row, std::move(entry.Found)});
        } else if (entry.Kind == TEntryKind::Listed) {
            Refresh.Fresh.push_back(std::move(entry.Found));
        }
    }
    std::sort(Refresh.Gone.begin(), Refresh.Gone.end());
    Refresh.Gone.erase(std::unique(Refresh.Gone.begin(), Refresh.Gone.end()), Refresh.Gone.end());
    std::sort(
        Refresh.Fresh.begin(), Refresh.Fresh.end(),
        [](const TFoundFile& a, const TFoundFile& b) { return CompareNames(a.Name, b.Name) < 0; });
    // Once sorted, equal names stand side by side, so comparing neighbours is enough.
    for (std::size_t i = 1; i < Refresh.Fresh.size(); ++i)
        if (CompareNames(Refresh.Fresh[i - 1].Name, Refresh.Fresh[i].Name) == 0)
            return false;
    return true;
}
