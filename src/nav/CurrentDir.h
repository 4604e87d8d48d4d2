#pragma once
#include <string>

#include "platform/Paths.h"

// The listed directory: as the program shows it (CP932 DOS form, always ending in one backslash,
// what every listed name is joined to) and as the files are reached (native form). Only the
// navigation changes it.
struct TCurrentDir {
    TDosPath Dos;
    TNativePath Native;
};
