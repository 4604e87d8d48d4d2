#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class TFileMask;
class TLocalTimes;

// What the search learns of one directory entry from its name, the mask and its status.
struct TEntryLook {
    bool Regular = false; // a file the search lists
    bool Dir = false;     // a subdirectory, when they are asked for
    bool Shared = false;  // may change without a change of its own name being reported
    int Failure = 0;      // what keeps the folder's files from being looked at
    int64_t Size = 0;
    uint32_t Attr = 0;
    uint32_t Time = 0;
};

// raw: the native name in dirFd, name: its CP932 form. maybeLink: the directory does not say it
// is a plain file. dirs: subdirectories are wanted too, whatever the mask. times: the listing's
// local times, if any. Touches nothing but what it is given, so it may run on any thread.
TEntryLook LookAtName(int dirFd, const TFileMask& mask, bool dirs, const char* raw,
                      std::string_view name, bool maybeLink, TLocalTimes* times);

// Plain ASCII without what NativeNameToCp932 replaces is its own CP932 name.
bool NeedsConversion(const char* native);
std::string Cp932Name(const char* native);
