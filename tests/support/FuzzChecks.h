#pragma once
#include <string>
#include <string_view>

// Property checks over arbitrary bytes, shared by the fuzz targets in fuzz/ and the test that
// replays their corpus. Each returns an empty text when every property holds, else what failed.
// Checks that touch files work in the folder that drive C: maps to, which must exist and be empty
// of the names they use.

// Settings: a write keeps every other line and every other value; refusals leave the file alone.
std::string CheckIniFile(std::string_view data);
// Settings: the integer rule of ReadIniInt, directly and through a file.
std::string CheckIniInt(std::string_view data);
// Memo extraction: the limit, whole double-byte characters, the space rules, file and memory alike.
std::string CheckMemo(std::string_view data);
// New-file names: the template's length and bytes, the date, the first free sequence character.
std::string CheckNameTemplate(std::string_view data);
// CP932 codec: well-formed output, ASCII kept exactly, stable round trips.
std::string CheckCp932(std::string_view data);
// DOS paths of real files and folders lead back to them.
std::string CheckDosPath(std::string_view data);
// Mask matching against a plain model of the wildcard rules.
std::string CheckMask(std::string_view data);
// Info text layouts and AddBackslash.
std::string CheckInfoText(std::string_view data);

struct TFuzzCheck {
    const char* Name; // the fuzz target and its corpus folder
    std::string (*Check)(std::string_view data);
};

// Every check, by target name.
extern const TFuzzCheck FuzzChecks[];
extern const int FuzzCheckCount;
const TFuzzCheck* FindFuzzCheck(std::string_view name);
