#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

// A program of the project, built beside the test directory (<build>/name beside
// <build>/tests/<test program>), unless the environment variable names another.
inline std::string BuiltProgram(const char* variable, const char* name) {
    if (const char* path = std::getenv(variable))
        return path;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / name)
        .string();
}
