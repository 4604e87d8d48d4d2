#pragma once
#include <string>
#include <vector>

#include "platform/Paths.h"

// What StartProgram gives, numbered as the Windows start call numbers its results: a failure's
// number is the one its message shows.
enum class TStartCode : int {
    OutOfResources = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    BadFormat = 11,
    Started = 33,
};

// Splits a command text into words: blanks separate, double quotes group (and are removed, also
// inside a word), a quoted "" is an empty word, and two quotes inside quotes stand for one quote.
// Backslashes are plain characters.
std::vector<std::string> SplitCommandText(const std::string& text);
// The word as SplitCommandText gives it back as one word: quoted when it holds a blank or a quote
// or is empty, as it is otherwise.
std::string QuoteCommandWord(const std::string& word);

// The native path of the first executable regular file called name in the native directories of
// pathEnv (colon-separated, an empty entry is the current directory); empty when there is none.
// deniedSeen tells whether a file of that name was found without execute permission.
std::string SearchPathNative(const std::string& name, const std::string& pathEnv,
                             bool* deniedSeen = nullptr);

// Starts the program of editorText (a DOS path, or a bare name looked up on PATH) with the options
// that follow it in editorText (an option that is a drive-absolute DOS path such as "C:\memo\x"
// passed as its native path) and then filePathDos as one more argument, without a shell. The
// program runs detached in its own session, with stdin from /dev/null and no descriptor of ours
// above 2. Returns Started, or the code of the reason it could not be started.
TStartCode StartProgram(const std::string& editorText, const TDosPath& filePathDos);
// The same with the file as a native path: a listed file is reached by its native name, as two
// names CP932 can't tell apart ("a\b" and "a・b" are both "a・b") map back to one of them only.
TStartCode StartProgramNative(const std::string& editorText, const TNativePath& nativeFile);
