#pragma once
#include <string>

// A per-user lock named from name that the kernel drops when the process ends. Returns false and
// keeps the lock for the process's life when it was free; true when another process holds it, or
// when it can't be made at all. The descriptor is close-on-exec, so started programs don't hold it.
// The lock lives in a folder only this user can write: $XDG_RUNTIME_DIR when it is the user's own
// with mode 0700, else "vellitor" in $XDG_CACHE_HOME or ~/.cache, made 0700. Where no such folder
// can be had there is no lock (false), so that nothing another user makes can keep the program
// from starting.
bool AlreadyRunning(const std::string& name);

// The running executable: native path and DOS path.
std::string ExecutableNativePath();
std::string ExecutablePath();
