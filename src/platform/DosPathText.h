#pragma once
#include <string>

#include "platform/Result.h"

// The DOS namespace's functions over plain text, for the platform layer's own files, which map
// paths of both kinds side by side. Everything outside the layer uses the typed forms of
// platform/DosPath.h.
int GetDriveTypeText(const std::string& rootPath);
std::string ExpandFileNameText(const std::string& path);
std::string DosToNativeText(const std::string& path);
std::string DosToNativeFromText(const std::string& nativeDir, const std::string& relativeDos);
std::string NativeToDosText(const std::string& nativePath);
std::string TypedPathToNativeText(const std::string& utf8Path, const std::string& nativeDir);
std::string NativeJoinText(const std::string& nativeDir, const std::string& nativeName);
bool SameFileNativeText(const std::string& a, const std::string& b);
std::string GetCurrentDirText();
TResult SetCurrentDirText(const std::string& path);
std::string GetDriveCurrentDirText(char letter);
TResult SetCurrentDirNativeText(const std::string& nativeDir);
std::string GetCurrentDirNativeText();
std::string GetDriveCurrentDirNativeText(char letter);
