/*
 * Turns filter texts into pattern lists, matches names against them, and cuts or completes native
 * paths. These are plain functions of their arguments with no shared state; filter parsing goes
 * through SplitPatterns, and the default extension is judged on the name that NameOfPath cuts off.
 */
#include "nav/ChooserRules.h"

#include "platform/FileSearch.h"

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Gives one part more than there are separators, empty parts included: "a||b" gives "a", "" and
// "b", and an empty text gives one empty part. The parts are views into text and must not outlive
// it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

std::vector<TChooserFilter> ParseChooserFilters(std::string_view filter) {
    // '|' and ';' are ASCII and never the second byte of a CP932 character.
    const std::vector<std::string_view> parts = Split(filter, '|');
    std::vector<TChooserFilter> filters;
    // Parts are taken in pairs, so a last label without a partner is dropped: "A|*.a|B" gives one
    // entry.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        TChooserFilter entry{std::string(parts[i]), SplitPatterns(parts[i + 1])};
        if (!entry.Patterns.empty())
            filters.push_back(std::move(entry));
    }
    return filters;
}

std::vector<std::string> SplitPatterns(std::string_view text) {
    std::vector<std::string> patterns;
    for (std::string_view part : Split(text, ';'))
        if (!Trimmed(part).empty())
            patterns.emplace_back(Trimmed(part));
    return patterns;
}

bool MatchesAnyPattern(std::string_view name, const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns)
        if (MatchesMask(name, pattern))
            return true;
    return false;
}

bool HasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/a/b" gives "/a"; for "/a" the slash is at 0, and cutting there would leave an empty path
    // instead of the root.
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithDefaultExt(const std::string& path, const std::string& ext, bool exists) {
    const std::string name = NameOfPath(path);
    const size_t dot = name.rfind('.');
    // Only the last name counts, so "/a.b/run" has no extension; a dot at the very end is none
    // either.
    const bool hasExt = dot != std::string::npos && dot + 1 < name.size();
    if (ext.empty() || hasExt || exists)
        return path;
    return path + "." + ext;
}
