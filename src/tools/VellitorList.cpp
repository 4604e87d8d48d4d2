// vellitor-list: the exported list of a folder, written to standard output or to a file.
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "filelist/FileList.h"
#include "memo/FindText.h"
#include "memo/MemoReader.h"
#include "memo/MemoSearch.h"
#include "output/OutputError.h"
#include "output/OutputList.h"
#include "platform/AddBackslash.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileIo.h"
#include "platform/FileSearch.h"
#include "platform/Task.h"

namespace {

// The numbers in this text are typed by hand: the defaults have to match TOptions, 4096 has to
// match MaxWidth, and the exit statuses have to match what main, Fail and Run give.
const char* const Usage =
    "usage: vellitor-list [options] DIR\n"
    "Writes the list of the files in DIR, as the export command does, to standard output: the\n"
    "folder as a DOS path (C:\\...\\), an empty line, then a line per file with its name, its "
    "size,\n"
    "date and time, and its memo (the start of its text on one line). The list is Shift-JIS\n"
    "(CP932) with CR LF line ends; names starting with '.' are not listed.\n"
    "\n"
    "  -o FILE          write to FILE instead (created or replaced)\n"
    "  --mask MASK      list the files matching MASK (default *.*)\n"
    "  --grep TEXT      list only the files whose name or text holds TEXT, as the window's\n"
    "                   find in memos does: ASCII letters in either case, the text searched\n"
    "                   in the first MiB, HTML files without their tags (unless --no-logical)\n"
    "  --length N       memo width in bytes, N from 0 to 4096 (default 64)\n"
    "  --descend        names in descending order\n"
    "  --time-first     date and time before the size\n"
    "  --no-logical     keep the tags of HTML files (.htm, .html) in their memos\n"
    "  --name-len N     width of the name field in bytes, N from 0 to 4096 (default 16)\n"
    "  --info-len N     width of the info field in bytes, N from 0 to 4096 (default 26)\n"
    "  -h, --help       show this text\n"
    "  --version        show the program's name and version\n"
    "  --               the next argument is DIR, even when it starts with '-'\n"
    "\n"
    "MASK is matched against the names as listed, as the Windows directory search does it.\n"
    "First the mask is rewritten: dots and blanks at its end are dropped, and *.* alone means\n"
    "every name. Then, a double-byte character counting as one and ASCII letters matching in\n"
    "either case:\n"
    "  *   any run of characters; but a * right before a '.' (and the last * of a mask that\n"
    "      ended in a '.') never runs past the name's last period: it may end with it\n"
    "  .   right before a ? or a *: a period, or nothing at the end of the name\n"
    "  ?   one character other than a period, or nothing at a period or the end of the name\n"
    "  anything else matches itself.\n"
    "So * and *.* match every name; *.txt matches a.txt and a.b.txt; *. the names without a\n"
    "period (and those ending in one); a. matches a; *.? matches ab and a.b, not a.txt; a?.txt\n"
    "matches a.txt and ab.txt; a?b matches abb, not a.b; a?? matches a, ab and abc; ??* and\n"
    "*.*.* match every name. A mask names no folder: no '\\', '/' or ':'.\n"
    "\n"
    "Exit status: 0 the list was written; 1 the folder could not be listed or the list could not\n"
    "be written (the message names the path and the cause); 2 the options were wrong.\n";

constexpr int MaxWidth = 4096;

// The initial values are the defaults that the usage text promises; ParseOptions overwrites only
// what an option names. Dir and OutFile keep the bytes of the command line, while Mask and Grep
// are converted to CP932.
struct TOptions {
    std::string Dir;
    std::string OutFile;
    bool ToFile = false;
    std::string Mask = "*.*";
    std::string Grep; // CP932; empty for every file
    int Length = 64;
    bool Descend = false;
    bool TimeFirst = false;
    bool Logical = true;
    int NameLen = 16;
    int InfoLen = 26;
    bool Help = false;
    bool Version = false;
};

// Thrown for a wrong command line only. main catches it apart from other exceptions, adds the
// usage text and exits with 2 instead of 1.
class EUsage : public std::exception {
public:
    explicit EUsage(std::string text) : Text(std::move(text)) {}
    const char* what() const noexcept override { return Text.c_str(); }

private:
    std::string Text;
};

// The whole text has to be the number: "12x" stops before the x and is refused, as are "", " 5"
// and "+5", which from_chars does not accept. "-1" is parsed and then fails the range test, and a
// number too large for int is reported through ec.
int ParseWidth(std::string_view option, std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > MaxWidth)
        throw EUsage(std::string(option) + " takes a number from 0 to " + std::to_string(MaxWidth) +
                     ", not '" + std::string(text) + "'");
    return value;
}

// Reads the arguments from left to right, so a repeated option takes its last value. --help and
// --version do not end the reading: a wrong option after them still raises EUsage.
TOptions ParseOptions(int argc, char** argv) {
    TOptions o;
    bool haveDir = false;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the next argument whatever it looks like, so "-o --mask" names a file "--mask". It
        // advances the loop's own i, which keeps the value from being read again as an option;
        // call it once per option.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw EUsage(std::string(arg) + " needs a value");
            return argv[++i];
        };
        // The test for an empty argument has to stand before arg[0], which an empty view does not
        // have. A lone "-" is taken as a folder name, and after "--" every argument lands here.
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            if (haveDir)
                throw EUsage("only one DIR may be given");
            if (arg.empty())
                throw EUsage("DIR is empty");
            o.Dir = arg;
            haveDir = true;
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help" || arg == "-h") {
            o.Help = true;
        } else if (arg == "--version") {
            o.Version = true;
        } else if (arg == "-o") {
            o.OutFile = value();
            o.ToFile = true;
            if (o.OutFile.empty())
                throw EUsage("-o needs a file name");
        } else if (arg == "--mask") {
            o.Mask = Utf8ToCp932(value());
            if (o.Mask.empty())
                throw EUsage("--mask needs a mask; *.* lists every file");
            if (!IsListableMask(o.Mask))
                throw EUsage("--mask takes a file mask without folders");
        } else if (arg == "--grep") {
            // An empty text means "no search" to Run, so it is refused here; otherwise --grep ""
            // would list every file.
            o.Grep = Utf8ToCp932(value());
            if (o.Grep.empty())
                throw EUsage("--grep needs a text");
        } else if (arg == "--length") {
            o.Length = ParseWidth(arg, value());
        } else if (arg == "--descend") {
            o.Descend = true;
        } else if (arg == "--time-first") {
            o.TimeFirst = true;
        } else if (arg == "--no-logical") {
            o.Logical = false;
        } else if (arg == "--name-len") {
            o.NameLen = ParseWidth(arg, value());
        } else if (arg == "--info-len") {
            o.InfoLen = ParseWidth(arg, value());
        } else {
            throw EUsage("unknown option " + std::string(arg));
        }
    }
    // Tested only after all arguments are read, since --help or --version may come anywhere and
    // needs no DIR.
    if (!haveDir && !o.Help && !o.Version)
        throw EUsage("DIR is missing");
    return o;
}

// The absolute native path without a final slash (except the root), symbolic links kept.
std::string AbsoluteDir(const std::string& dir) {
    // The normal form is worked out from the text alone, without asking the disk. In /home/u,
    // "docs/./" becomes "/home/u/docs/" and the loop takes off the slash; the size test leaves "/"
    // whole.
    std::string path = std::filesystem::absolute(dir).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Returns the exit status for a failed run, so that a caller can report and leave in one
// statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "vellitor-list: %s\n", message.c_str());
    return 1;
}

// A path as given, fit for a message: control bytes become "・" as they do in listed names.
std::string Shown(const std::string& path) {
    std::string shown;
    for (char c : path) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
        // control bytes, which would break every UTF-8 name. As it is, "a\nb" shows as "a・b" and
        // the message stays on one line.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            shown += "・";
        else
            shown += c;
    }
    return shown;
}

// "path: cause", the cause as the C library words the error number.
int FailOn(const std::string& path, int error) {
    // An error number of 0 means that no cause is known; strerror would then word it as a success.
    return Fail(Shown(path) + ": " + (error != 0 ? std::strerror(error) : "cannot be written"));
}

// Lists the folder, narrows the list when a text is searched, then hands it to OutputList. Returns
// only on failure, with 1; success ends the process inside. Exceptions other than EOutputError
// pass on to main.
int Run(const TOptions& o) {
    TListSource source;
    source.NativeDir = TNativePath(AbsoluteDir(o.Dir));
    source.Dir = AddBackslash(NativeToDos(source.NativeDir));
    if (source.Dir.Empty())
        return Fail(Shown(o.Dir) + ": no drive holds this folder");
    source.Logical = o.Logical;
    source.MemoLength = o.Length;

    // Listed in full before anything is written: a folder that can't be listed leaves no output.
    // Each memo is read as the export reads it, right after the file's status on the same thread.
    const TFolder folder(source.NativeDir);
    // Holds folder and o by reference, so both have to outlive the scan. An empty file gets an
    // empty memo without a read; when the scan passes a head, it is handed on to ReadMemoAt.
    const TReadAlong memos = [&folder, &o](const TFoundFile& file,
                                           const std::string_view* head) -> std::string {
        if (file.Size == 0)
            return "";
        const bool skipTags = o.Logical && IsHtmlFile(file.Name);
        return head ? ReadMemoAt(folder, file.Native, o.Length, skipTags, *head)
                    : ReadMemoAt(folder, file.Native, o.Length, skipTags);
    };
    // One pool serves the scan, the search and both lists.
    TWorkerPool workers(TTaskPool::MachineThreads());
    TFileList list(workers);
    // With --grep the scan gets no memo reader: memos of files that the search drops would be read
    // for nothing. ListedMemos below follows the same condition, and the two have to change
    // together.
    if (TResult listed = list.ScanDirectory(source.NativeDir, o.Mask, o.TimeFirst, o.Descend, {},
                                            nullptr, o.Grep.empty() ? &memos : nullptr);
        !listed)
        return FailOn(o.Dir, listed.Error());
    // source holds a bare pointer, so list and found are locals of Run that live until the output
    // is done.
    source.List = &list;
    source.ListedMemos = o.Grep.empty();
    // The files that hold the text, their memos read as the export reads them.
    TFileList found(workers);
    if (!o.Grep.empty()) {
        // The search runs over the rows of the finished scan, so only files that passed the mask
        // are looked at. RowCount is asked only when the list is not empty.
        FindInFiles(
            workers, folder, list.IsEmpty() ? 0 : static_cast<size_t>(list.RowCount()),
            TFindText(o.Grep), o.Logical,
            [&list](size_t i) {
                // f is this call's own object, so its strings can be moved out while the list
                // keeps its row.
                TFoundFile f = list.Found(static_cast<int>(i));
                return TSearchFile{std::move(f.Name), std::move(f.Native), f.Size};
            },
            [&list, &found, &o](size_t i) {
                found.AppendEntry(list.Found(static_cast<int>(i)), o.TimeFirst);
            });
        // Set even when nothing was found: the output then has no file rows instead of falling
        // back to the full list.
        source.List = &found;
    }

    TOutputSettings settings;
    settings.NameLen = o.NameLen;
    settings.InfoLen = o.InfoLen;
    TOutputTarget target;
    if (o.ToFile) {
        target.Name = NativeNameToCp932(o.OutFile);
        target.Native = TNativePath(o.OutFile);
    } else {
        // Sends out anything stdio still buffers before the list is written.
        std::fflush(stdout);
        target.Name = Sjis("標準出力");
        target.StandardOutput = true;
    }
    try {
        OutputList(source, settings, target, nullptr, nullptr);
    } catch (const EOutputError& e) {
        // Names the file as the user typed it, not by the CP932 name in target.
        return FailOn(o.ToFile ? o.OutFile : "standard output", e.ErrorNumber());
    }
    // The list is written and closed: the process's end gives its memory back at once, where
    // freeing a large listing row by row would add a tenth to the run.
    std::fflush(stdout);
    // _Exit runs no destructors or exit handlers and need not flush stdio, so the fflush has to
    // come first. Anything added to Run that must be finished at the end has to be finished before
    // this line.
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const EUsage& e) {
        std::fprintf(stderr, "vellitor-list: %s\n%s", e.what(), Usage);
        return 2;
    }
    // Help goes before version when both are given, and either is answered before DIR is looked
    // at.
    if (options.Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (options.Version) {
        std::puts("vellitor-list " VELLITOR_VERSION);
        return 0;
    }
    // Whatever Run lets through ends as a message and status 1 instead of terminating the program.
    try {
        return Run(options);
    } catch (const std::exception& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
}
