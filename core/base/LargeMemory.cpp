// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/LargeMemory.h"

#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace chip {

namespace {
constexpr size_t HugePage = size_t(2) << 20;

size_t MappedLength(size_t bytes) {
    return (bytes + HugePage - 1) / HugePage * HugePage;
}
} // namespace

void* MapLargeBlock(size_t bytes) {
#if defined(__linux__)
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
#else
    return ::operator new(bytes, std::nothrow);
#endif
}

void UnmapLargeBlock(void* block, size_t bytes) {
    if (!block) return;
#if defined(__linux__)
    ::munmap(block, MappedLength(bytes));
#else
    (void)bytes;
    ::operator delete(block);
#endif
}

void* AllocateBlock(size_t bytes) {
    void* block = bytes >= LargeBlockBytes ? MapLargeBlock(bytes) : ::operator new(bytes, std::nothrow);
    if (!block) throw std::bad_alloc();
    return block;
}

void FreeBlock(void* block, size_t bytes) noexcept {
    if (bytes >= LargeBlockBytes)
        UnmapLargeBlock(block, bytes);
    else
        ::operator delete(block);
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ImageBuffer ImageBuffer::Allocate(size_t size) {
    ImageBuffer b;
    b.size_ = size == 0 ? 1 : size;
    b.data_ = b.size_ >= LargeBlockBytes ? static_cast<uint8_t*>(MapLargeBlock(b.size_))
                                         : new (std::nothrow) uint8_t[b.size_];
    if (!b.data_) b.size_ = 0;
    return b;
}

void ImageBuffer::reset() {
    if (!data_) return;
    if (size_ >= LargeBlockBytes)
        UnmapLargeBlock(data_, size_);
    else
        delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

} // namespace chip
