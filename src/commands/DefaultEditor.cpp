/*
 * Picks a command line by trying programs in a fixed order on the given PATH; the first usable one
 * wins, and an empty string tells the caller that nothing was found.
 */
#include "commands/DefaultEditor.h"

#include <cstdlib>

#include "platform/DosPath.h"
#include "platform/Process.h"

namespace {

// The DOS path of a program on PATH; empty when it is missing or outside every drive.
std::string FindProgram(const char* name, const std::string& pathEnv) {
    std::string native = SearchPathNative(name, pathEnv);
    return native.empty() ? std::string() : NativeToDos(TNativePath(native)).Str();
}

} // namespace

std::string DefaultEditorFor(const std::string& pathEnv, bool newFile) {
    static const char* const Editors[] = {
        "gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed",
        "featherpad",        "geany"};
    for (const char* editor : Editors) {
        std::string dos = FindProgram(editor, pathEnv);
        if (!dos.empty())
            return QuoteCommandWord(dos);
    }
    std::string terminal = FindProgram("x-terminal-emulator", pathEnv);
    std::string editor = FindProgram("editor", pathEnv);
    // Both are needed, as the editor runs inside the terminal. Each path is quoted by itself, so
    // that -e stays a separate word.
    if (!terminal.empty() && !editor.empty())
        return QuoteCommandWord(terminal) + " -e " + QuoteCommandWord(editor);
    if (newFile)
        return {};
    std::string opener = FindProgram("xdg-open", pathEnv);
    return opener.empty() ? std::string() : QuoteCommandWord(opener);
}

std::string DefaultEditor(bool newFile) {
    const char* path = getenv("PATH");
    // Only an unset PATH gets these folders; one set but empty is passed on as it is.
    return DefaultEditorFor(path ? path : "/usr/local/bin:/usr/bin:/bin", newFile);
}
