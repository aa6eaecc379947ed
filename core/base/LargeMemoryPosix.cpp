// SPDX-License-Identifier: GPL-3.0-or-later
// Large blocks on POSIX systems: anonymous mappings, on Linux aligned to and advised into huge pages.
#include "core/base/LargeMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace chip {

namespace {
constexpr size_t HugePage = size_t(2) << 20;

size_t MappedLength(size_t bytes) {
    return (bytes + HugePage - 1) / HugePage * HugePage;
}
} // namespace

void* MapLargeBlock(size_t bytes) {
    // One huge page more than needed, so that the block can start on a huge-page boundary; the rest of
    // the mapping before and after it is given back.
    const size_t length = MappedLength(bytes);
    void* map =
        ::mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    auto* const base = static_cast<uint8_t*>(map);
    auto* const start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + HugePage - 1) &
                                                   ~uintptr_t(HugePage - 1));
    if (start > base) ::munmap(base, size_t(start - base));
    if (base + HugePage > start) ::munmap(start + length, size_t(base + HugePage - start));
#if defined(MADV_HUGEPAGE)
    ::madvise(start, length, MADV_HUGEPAGE); // advice only: without huge pages all works the same
#endif
    return start;
}

void UnmapLargeBlock(void* block, size_t bytes) {
    if (block) ::munmap(block, MappedLength(bytes));
}

} // namespace chip
