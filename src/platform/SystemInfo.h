#pragma once
#include <string>

// A per-user lock named from name that the kernel drops when the process ends. Returns false and
// keeps the lock for the process's life when it was free; true when another process holds it, or
// when it can't be made at all. The descriptor is close-on-exec, so started programs don't hold it.
bool AlreadyRunning(const std::string& name);

// The running executable: native path and DOS path.
std::string ExecutableNativePath();
std::string ExecutablePath();
