/*
 * Turns a name template into a concrete file name. A scan first records where the markers stand,
 * then the date pairs and the sequence character are written over a copy at those positions. With
 * the date 240305, "memo?y?m?d$.txt" scans to 5, 7, 9 and 11 and gives "memo240305a.txt" if that
 * is free.
 */
#include "commands/NameTemplate.h"

#include "platform/Clock.h"
#include "platform/DosPath.h"
#include "platform/FileSearch.h"

TNameTemplatePos ScanNameTemplate(const std::string& nameTemplate) {
    TNameTemplatePos pos;
    const int n = static_cast<int>(nameTemplate.size());
    int i = 1;
    while (i <= n) {
        const char c = nameTemplate[i - 1];
        if (c == '?') {
            // A '?' in the last byte has no letter to pair with, so a recorded date position
            // always has a byte after it, which PutPair relies on.
            if (i == n)
                break;
            const char next = nameTemplate[i];
            int* target = nullptr;
            if (next == 'Y' || next == 'y')
                target = &pos.YearPos;
            else if (next == 'M' || next == 'm')
                target = &pos.MonthPos;
            else if (next == 'D' || next == 'd')
                target = &pos.DayPos;
            if (target) {
                *target = i;
                i += 2;
            } else {
                // The byte after a lone '?' may itself be a marker ("?$").
                ++i;
            }
        } else {
            // A later marker overwrites an earlier one: "$-%" gives 3, and the '$' stays in the
            // name as text.
            if (c == '$' || c == '%')
                pos.SeqPos = i;
            ++i;
        }
    }
    return pos;
}

namespace {

void PutPair(std::string& name, int pos, const std::string& date, int from) {
    if (pos > 0) {
        name[pos - 1] = date[from];
        name[pos] = date[from + 1];
    }
}

} // namespace

std::string MakeNewFileName(const std::string& nameTemplate, const TLocalDate& today,
                            const TDosPath& dir, const TNativePath& nativeDir) {
    const TNameTemplatePos pos = ScanNameTemplate(nameTemplate);
    const std::string date = FormatDateYYMMDD(today);
    std::string name = nameTemplate;
    // Two bytes replace two, so the positions found in the template stay valid in name.
    PutPair(name, pos.YearPos, date, 0);
    PutPair(name, pos.MonthPos, date, 2);
    PutPair(name, pos.DayPos, date, 4);
    // Without a sequence marker no existence test is made, and the name may already be taken.
    if (pos.SeqPos > 0) {
        const bool letters = nameTemplate[pos.SeqPos - 1] == '$';
        const char first = letters ? 'a' : '0';
        const char last = letters ? 'z' : '9';
        // When every candidate is taken the last one stays in place: the caller gets that name.
        for (char c = first; c <= last; ++c) {
            name[pos.SeqPos - 1] = c;
            if (nativeDir.Empty() ? !FileExists(dir + name)
                                  : !FileExistsNative(DosToNativeFrom(nativeDir, name)))
                break;
        }
    }
    return name;
}
