#include "platform/HeapPolicy.h"

#include <malloc.h>

namespace {

// The C library's own first bound; fixing it keeps it from rising.
constexpr int LargeBlock = 128 * 1024;

} // namespace

void GiveBackLargeBlocks() {
    mallopt(M_MMAP_THRESHOLD, LargeBlock);
    mallopt(M_TRIM_THRESHOLD, LargeBlock);
}

void GiveBackFreeRoom() {
    malloc_trim(0);
}
