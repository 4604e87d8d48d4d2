/*
 * Records what files hold before a fault and compares it with what is on disk afterwards.
 * TakeCensus walks the folders into a map from path to content, and TFileCensus keeps that map as
 * its baseline. Lost rereads the baseline's paths, while Added walks the folders again and looks
 * for new ones. Lost also feeds a process-wide tally, so calling it twice for one fault counts two
 * cases.
 */
#include "support/FileCensus.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileIo.h"

namespace {

struct TTally {
    int Cases = 0;
    long Files = 0;
    long Lost = 0;
    ~TTally() {
        if (Cases > 0)
            std::fprintf(stderr, "fault cases: %d, files checked: %ld, files lost: %ld\n", Cases,
                         Files, Lost);
    }
};

// The local static is built on first use, and its destructor prints the totals at normal program
// exit.
TTally& Tally() {
    static TTally tally;
    return tally;
}

// A file's content, a link's text, or nothing for what is neither (a FIFO, a socket).
bool Content(const std::string& path, std::string& out) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        out = "-> " + std::filesystem::read_symlink(path, ec).string();
        return !ec;
    }
    if (!S_ISREG(st.st_mode))
        return false;
    // Root reads a file without read permission too; anyone else reads it as it was made.
    return ReadWholeFile(TNativePath(path), out);
}

} // namespace

std::map<std::string, std::string> TakeCensus(const std::vector<std::string>& roots) {
    std::map<std::string, std::string> files;
    for (const std::string& root : roots) {
        std::error_code ec;
        // Links to folders are not followed, so a link loop can't trap the walk. An error ends the
        // walk of this root but keeps what was gathered.
        auto it = std::filesystem::recursive_directory_iterator(
            root, std::filesystem::directory_options::skip_permission_denied, ec);
        for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::string content;
            if (Content(it->path().string(), content))
                files[it->path().string()] = content;
        }
    }
    return files;
}

// Files is filled from the member Roots, as the parameter has been moved from by then. This relies
// on Roots being declared first.
TFileCensus::TFileCensus(std::vector<std::string> roots)
    : Roots(std::move(roots)), Files(TakeCensus(Roots)) {}

std::vector<std::string>
TFileCensus::Lost(const std::map<std::string, std::string>& movedTo) const {
    std::vector<std::string> lost;
    for (const auto& [path, content] : Files) {
        std::string now;
        // An unchanged file at its old path is enough, even when movedTo names it.
        if (Content(path, now) && now == content)
            continue;
        auto moved = movedTo.find(path);
        if (moved != movedTo.end() && Content(moved->second, now) && now == content)
            continue;
        lost.push_back(path);
    }
    TTally& tally = Tally();
    ++tally.Cases;
    tally.Files += static_cast<long>(Files.size());
    tally.Lost += static_cast<long>(lost.size());
    return lost;
}

// Paths alone are compared, so a known file with new content is not reported here.
std::vector<std::string> TFileCensus::Added(const std::set<std::string>& allowed) const {
    std::vector<std::string> added;
    for (const auto& [path, content] : TakeCensus(Roots))
        if (!Files.count(path) && !allowed.count(path))
            added.push_back(path);
    return added;
}
