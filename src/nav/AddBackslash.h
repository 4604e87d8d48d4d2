#pragma once
#include <string>

// Appends a backslash unless the path ends in one; a 0x5C that is the second byte of a double-byte
// character is no backslash. An empty path stays empty.
std::string AddBackslash(const std::string& path);
