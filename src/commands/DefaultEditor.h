#pragma once
#include <string>

// The editor text used when the user chose none: the first common graphical text editor on PATH,
// else a terminal running the system's editor, else xdg-open, which opens only a file that exists
// (not for a new file); empty when there is none of them. DOS paths, quoted where they hold blanks.
std::string DefaultEditor(bool newFile = false);
// The same for a given PATH value.
std::string DefaultEditorFor(const std::string& pathEnv, bool newFile = false);
