/*
 * Writes a shell script that stands in for an editor, and later collects the arguments it was
 * started with. Both sides rely on one NUL after each argument, so blanks, line breaks and empty
 * arguments come back intact.
 */
#include "support/EditorScript.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/FileIo.h"

std::string MakeEditorScript(const TTempDir& temp, const std::string& rel, const std::string& out) {
    // A given out is put between single quotes in the script, so it must not contain one itself.
    const std::string target = out.empty() ? "out=\"$1\"; shift\n" : "out='" + out + "'\n";
    // The record is written beside its name and moved there, so a reader never sees half of it.
    const std::string record = "printf '%s\\0' \"$@\" > \"$out.tmp\"\nmv \"$out.tmp\" \"$out\"\n";
    temp.Write(rel, "#!/bin/sh\n" + target + record);
    const std::string path = temp.Join(rel);
    if (::chmod(path.c_str(), 0755) != 0)
        ADD_FAILURE() << "chmod " << path;
    return path;
}

std::vector<std::string> RecordedEditorArgs(const std::string& out, bool expected) {
    std::string text;
    // Tries every 10 ms, for about 5 s when a run is expected and 0.2 s when not.
    for (int i = 0; i < (expected ? 500 : 20) && !ReadWholeFile(TNativePath(out), text); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::unlink(out.c_str());
    std::vector<std::string> args;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        args.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return args;
}
