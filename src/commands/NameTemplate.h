#pragma once
#include <string>

#include "platform/Clock.h"
#include "platform/Paths.h"

// 1-based byte positions of the last occurrence of each marker, 0 when absent.
struct TNameTemplatePos {
    int YearPos = 0;
    int MonthPos = 0;
    int DayPos = 0;
    int SeqPos = 0;
};

TNameTemplatePos ScanNameTemplate(const std::string& nameTemplate);

// A new file name from the template and the date today, with the first sequence character whose
// file does not exist in dir (a DOS path ending in a backslash), or in nativeDir, dir's native
// path, when it is given.
std::string MakeNewFileName(const std::string& nameTemplate, const TLocalDate& today,
                            const TDosPath& dir, const TNativePath& nativeDir = {});
