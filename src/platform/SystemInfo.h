#pragma once
#include <string>

#include "platform/Paths.h"

// A per-user lock named from name that the kernel drops when the process ends. Returns false and
// keeps the lock for the process's life when it was free; true when another process holds it, or
// when it can't be made at all. The descriptor is close-on-exec, so started programs don't hold it.
// The lock lives in a folder only this user can write: $XDG_RUNTIME_DIR when it is the user's own
// with mode 0700, else "vellitor" in $XDG_CACHE_HOME or ~/.cache, made 0700. Where no such folder
// can be had there is no lock (false), so that nothing another user makes can keep the program
// from starting.
bool AlreadyRunning(const std::string& name);

// At a normal end: removes the lock file that AlreadyRunning made and holds, and lets the lock go.
// A copy that is killed leaves the file, unlocked, for the next one to take.
void EndRunning();

// The running executable: native path and DOS path.
TNativePath ExecutableNativePath();
TDosPath ExecutablePath();

// Where the settings file lies: beside the executable, bearing its name with the extension ".INI",
// when this user may make files in the executable's folder; else the same name in "vellitor" in
// the user's configuration folder ($XDG_CONFIG_HOME when it is absolute, else ~/.config).
// InUserConfig: that folder may yet have to be made, which is left to the first write. NotOwn: that
// folder is there but is not this user's own (another user's, or one others may write, also at the
// end of a link), so its file must be neither read nor written.
struct TSettingsPlace {
    TNativePath Path;
    bool InUserConfig = false;
    bool NotOwn = false;
};
TSettingsPlace SettingsPlace(const TNativePath& exeNative);

// The help file, named after the executable with the extension ".hlp": beside it, else in the
// data folder of the prefix it lies in ("../share/vellitor/" from its folder). The path beside it
// when neither exists.
TNativePath HelpFilePath(const TNativePath& exeNative);
