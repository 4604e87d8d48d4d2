#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

struct TSubDir;

// The one name comparison: bytes as unsigned values after folding 'a'..'z' onto 'A'..'Z' (nothing
// else is folded, trail bytes included); at equal prefixes the shorter name is smaller. Only the
// sign of the result counts.
int CompareNames(std::string_view a, std::string_view b);

// Folders in CompareNames order of their CP932 names, stable.
void SortSubDirs(std::vector<TSubDir>& dirs);

// The first eight bytes of a name folded as CompareNames folds them, big-endian, a shorter name
// padded with zero bytes. Where the prefixes of two names differ they order the names as
// CompareNames does; where they are equal only CompareNames can tell.
uint64_t FoldedNamePrefix(std::string_view name);

// While set, every comparison adds one to it, so a benchmark can count what the real code path
// spends. Null otherwise (one predictable branch per comparison).
extern long long* CompareNamesCounter;
