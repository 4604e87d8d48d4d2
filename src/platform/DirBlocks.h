#pragma once
#include <cstddef>
#include <dirent.h>
#include <memory>
#include <vector>

// A directory read straight from the system a block of entries at a time. Each block is its own,
// so that its entries can be worked on elsewhere while the next one is read.
class TDirBlocks {
public:
    struct TBlock {
        std::vector<char> Data;
        size_t Size = 0; // the bytes the read gave
    };
    // The entries of one block, as the system lays them out.
    class TEntries {
    public:
        explicit TEntries(const TBlock& block) : Block(block) {}
        const dirent64* Next();

    private:
        const TBlock& Block;
        size_t At = 0;
    };

    // Reads the open directory fd, which stays the caller's.
    explicit TDirBlocks(int fd) : Fd(fd) {}
    // The next block of entries; null at the end or when the read failed (Failure then tells why).
    std::shared_ptr<const TBlock> Next();
    int Failure() const { return Failed; }

private:
    // As much as the C library's own directory stream reads at once; the first read asks for
    // less, so that the entries of a slow folder are looked at sooner.
    static constexpr size_t BlockSize = size_t{32} * 1024;
    static constexpr size_t FirstBlockSize = size_t{4} * 1024;
    int Fd;
    bool First = true;
    int Failed = 0;
};
