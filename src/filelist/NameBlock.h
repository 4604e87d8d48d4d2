#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "filelist/FileList.h"

// The names of the first rows of a list copied side by side into one block. Sorting and searching
// a large list then read a few contiguous megabytes instead of rows scattered over the heap. The
// block is a snapshot: it stays valid while the rows change, and can't be copied or moved because
// its views point into itself.
class TNameBlock {
public:
    TNameBlock(const std::vector<TFileRow>& rows, std::size_t count);
    TNameBlock(const TNameBlock&) = delete;
    TNameBlock& operator=(const TNameBlock&) = delete;

    std::string_view operator[](std::size_t row) const { return Views[row]; }
    std::size_t size() const { return Views.size(); }

private:
    std::string Bytes;
    std::vector<std::string_view> Views;
};
