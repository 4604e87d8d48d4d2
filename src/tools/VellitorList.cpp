// vellitor-list: the exported list of a folder, written to standard output or to a file.
#include <dirent.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "filelist/FileList.h"
#include "nav/AddBackslash.h"
#include "output/OutputList.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/FileSearch.h"

namespace {

const char* const Usage =
    "usage: vellitor-list [options] DIR\n"
    "Writes the list of the files in DIR, as the export command does, to standard output.\n"
    "\n"
    "  -o FILE          write to FILE instead (created or replaced)\n"
    "  --mask MASK      list the files matching MASK (default *.*)\n"
    "  --length N       memo width in bytes (default 64)\n"
    "  --descend        names in descending order\n"
    "  --time-first     date and time before the size\n"
    "  --no-logical     keep the tags of HTML files in their memos\n"
    "  --name-len N     width of the name field (default 16)\n"
    "  --info-len N     width of the info field (default 26)\n"
    "  --help           show this text\n";

constexpr int MaxWidth = 4096;

struct TOptions {
    std::string Dir;
    std::string OutFile;
    bool ToFile = false;
    std::string Mask = "*.*";
    int Length = 64;
    bool Descend = false;
    bool TimeFirst = false;
    bool Logical = true;
    int NameLen = 16;
    int InfoLen = 26;
    bool Help = false;
};

class EUsage : public std::exception {
public:
    explicit EUsage(std::string text) : Text(std::move(text)) {}
    const char* what() const noexcept override { return Text.c_str(); }

private:
    std::string Text;
};

int ParseWidth(std::string_view option, std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > MaxWidth)
        throw EUsage(std::string(option) + " takes a number from 0 to " + std::to_string(MaxWidth) +
                     ", not '" + std::string(text) + "'");
    return value;
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions o;
    bool haveDir = false;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw EUsage(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            if (haveDir)
                throw EUsage("only one DIR may be given");
            o.Dir = arg;
            haveDir = true;
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help" || arg == "-h") {
            o.Help = true;
        } else if (arg == "-o") {
            o.OutFile = value();
            o.ToFile = true;
        } else if (arg == "--mask") {
            o.Mask = Utf8ToCp932(value());
            if (!IsListableMask(o.Mask))
                throw EUsage("--mask takes a file mask without folders");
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
    if (!haveDir && !o.Help)
        throw EUsage("DIR is missing");
    return o;
}

bool CanReadDir(const std::string& nativeDir) {
    DIR* dir = opendir(nativeDir.c_str());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

// The absolute native path without a final slash (except the root), symbolic links kept.
std::string AbsoluteDir(const std::string& dir) {
    std::string path = std::filesystem::absolute(dir).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "vellitor-list: %s\n", message.c_str());
    return 1;
}

int Run(const TOptions& o) {
    if (!CanReadDir(o.Dir))
        return Fail(o.Dir + ": cannot read the folder");
    TListSource source;
    source.NativeDir = AbsoluteDir(o.Dir);
    source.Dir = AddBackslash(NativeToDos(source.NativeDir));
    if (source.Dir.empty())
        return Fail(o.Dir + ": no drive holds this folder");
    source.Logical = o.Logical;
    source.MemoLength = o.Length;

    TFileList list;
    list.ScanDirectory(source.NativeDir, o.Mask, o.TimeFirst, o.Descend);
    source.List = &list;

    TOutputSettings settings;
    settings.NameLen = o.NameLen;
    settings.InfoLen = o.InfoLen;
    TOutputTarget target;
    if (o.ToFile) {
        target.Name = NativeNameToCp932(o.OutFile);
        target.Native = o.OutFile;
    } else {
        std::fflush(stdout);
        target.Name = Sjis("標準出力");
        target.Fd = 1;
    }
    OutputList(source, settings, target, nullptr, nullptr);
    return 0;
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
    if (options.Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    try {
        return Run(options);
    } catch (const std::exception& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
}
