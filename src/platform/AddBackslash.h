#pragma once
#include <string>

#include "platform/Paths.h"

// Appends a backslash unless the path ends in one; a 0x5C that is the second byte of a double-byte
// character is no backslash. An empty path stays empty.
std::string AddBackslash(const std::string& path);

// The same for a DOS path.
inline TDosPath AddBackslash(const TDosPath& path) {
    return TDosPath(AddBackslash(path.Str()));
}
