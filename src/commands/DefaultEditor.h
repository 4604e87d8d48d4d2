#pragma once
#include <string>

// The editor text used when the settings name none: the first common graphical text editor on PATH,
// else a terminal running the system's editor, else xdg-open. DOS paths, quoted where they hold
// blanks.
std::string DefaultEditor();
// The same for a given PATH value.
std::string DefaultEditorFor(const std::string& pathEnv);
