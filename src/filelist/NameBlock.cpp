#include "filelist/NameBlock.h"

TNameBlock::TNameBlock(const std::vector<TFileRow>& rows, std::size_t count) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += rows[i].Name.size();
    // Reserved whole, so the views made below never see the bytes move.
    Bytes.reserve(total);
    Views.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = Bytes.size();
        Bytes += rows[i].Name;
        Views.push_back(std::string_view(Bytes).substr(at));
    }
}
