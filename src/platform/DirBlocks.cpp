/*
 * Reads a directory with getdents64 into a new shared block per call, so a block stays valid while
 * later ones are read, and steps through the variable-length records inside it.
 */
#include "platform/DirBlocks.h"

#include <cerrno>

const dirent64* TDirBlocks::TEntries::Next() {
    if (At >= Block.Size)
        return nullptr;
    const auto* entry = reinterpret_cast<const dirent64*>(Block.Data.data() + At);
    // The record length includes its padding, so this lands on the next record.
    At += entry->d_reclen;
    return entry;
}

std::shared_ptr<const TDirBlocks::TBlock> TDirBlocks::Next() {
    auto block = std::make_shared<TBlock>();
    block->Data.resize(First ? FirstBlockSize : BlockSize);
    First = false;
    for (;;) {
        const ssize_t got = getdents64(Fd, block->Data.data(), block->Data.size());
        if (got > 0) {
            block->Size = static_cast<size_t>(got);
            return block;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // A folder removed while it is read ends there, as the C library's stream ends it.
        Failed = got < 0 && errno != ENOENT ? errno : 0;
        return nullptr;
    }
}
