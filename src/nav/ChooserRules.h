#pragma once
#include <string>
#include <string_view>
#include <vector>

// The rules of the file chooser that need no widget: its filters and how a typed name is taken.
// Filter texts are CP932; paths are native.

// One entry of a filter: the label shown and the patterns it lists.
struct TChooserFilter {
    std::string Label;
    std::vector<std::string> Patterns;
};

// "label|patterns|label|patterns..." to its entries; a label without patterns is left out.
std::vector<TChooserFilter> ParseChooserFilters(std::string_view filter);
// "*.txt;*.text" to its patterns, blanks around each trimmed, empty ones left out.
std::vector<std::string> SplitPatterns(std::string_view text);
// As the listing matches its mask (ASCII letters in any case, "*.*" every name): any pattern.
bool MatchesAnyPattern(std::string_view name, const std::vector<std::string>& patterns);
// True when text holds '*' or '?': typed, it is a filter, not a name.
bool HasWildcard(std::string_view text);

// The folder a native absolute path lies in ("/" for the root and what lies in it).
std::string FolderOfPath(const std::string& path);
// The last name of a native path.
std::string NameOfPath(const std::string& path);
// path with "." and ext added when ext is given, the path's name has no extension and no entry of
// that path exists: on this platform programs have no extension, and a chosen program must stay
// as it is.
std::string WithDefaultExt(const std::string& path, const std::string& ext, bool exists);
