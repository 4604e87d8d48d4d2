#pragma once
#include <string>
#include <vector>

#include "support/TempDir.h"

// An editor that is a small script recording the arguments it gets, each ended by a NUL byte, in
// the file out (a native path); with no out, in the file its first argument names, which it takes
// off. Written at rel in temp, executable; returns its native path.
std::string MakeEditorScript(const TTempDir& temp, const std::string& rel,
                             const std::string& out = {});

// The arguments an editor script recorded in out, once it has run (a bounded wait, a short one
// when it is not expected to run); the record is removed. Empty when it did not run.
std::vector<std::string> RecordedEditorArgs(const std::string& out, bool expected = true);
