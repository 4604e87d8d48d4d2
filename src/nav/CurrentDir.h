#pragma once
#include <string>

// The listed directory: as the program shows it (CP932 DOS form, always ending in one backslash,
// what every listed name is joined to) and as the files are reached (native form). Only the
// navigation changes it.
struct TCurrentDir {
    std::string Dos;
    std::string Native;
};
