#pragma once
#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// The rows of a list by their native names, for a refresh that looks up every file it finds. Open
// addressing over one array of hash and row: a lookup touches one slot and the name it compares,
// where a node-based map of a hundred thousand names costs a cache miss at every step.
class TNativeIndex {
public:
    // nameOf(row) gives each row's native name, here and in Find; the first of equal names wins.
    template <typename TNameOf> TNativeIndex(int count, TNameOf nameOf) {
        const std::size_t size = std::bit_ceil(static_cast<std::size_t>(count) * 2 + 2);
        Slots.assign(size, 0);
        Mask = size - 1;
        for (int row = 0; row < count; ++row) {
            const std::string_view name = nameOf(row);
            const std::uint32_t hash = Hash(name);
            std::size_t at = hash & Mask;
            while (Slots[at] != 0) {
                if (HashOf(Slots[at]) == hash && nameOf(RowOf(Slots[at])) == name)
                    break;
                at = (at + 1) & Mask;
            }
            if (Slots[at] == 0)
                Slots[at] =
                    (static_cast<std::uint64_t>(hash) << 32) | static_cast<std::uint32_t>(row + 1);
        }
    }

    // The row named native, or -1.
    template <typename TNameOf> int Find(std::string_view native, TNameOf nameOf) const {
        const std::uint32_t hash = Hash(native);
        for (std::size_t at = hash & Mask; Slots[at] != 0; at = (at + 1) & Mask)
            if (HashOf(Slots[at]) == hash && nameOf(RowOf(Slots[at])) == native)
                return RowOf(Slots[at]);
        return -1;
    }

private:
    static std::uint32_t Hash(std::string_view name) {
        const std::size_t h = std::hash<std::string_view>{}(name);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    static std::uint32_t HashOf(std::uint64_t slot) {
        return static_cast<std::uint32_t>(slot >> 32);
    }
    static int RowOf(std::uint64_t slot) {
        return static_cast<int>(static_cast<std::uint32_t>(slot)) - 1;
    }

    std::vector<std::uint64_t> Slots; // hash << 32 | row + 1; 0 is empty
    std::size_t Mask = 0;
};
