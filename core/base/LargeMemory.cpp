// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/LargeMemory.h"

#include <new>
#include <utility>

namespace chip {

// Either source may give null (MapLargeBlock on failure, operator new by nothrow); both end in
// std::bad_alloc here, so LargeAllocator never returns null.
void* AllocateBlock(size_t bytes) {
    void* block = bytes >= LargeBlockBytes ? MapLargeBlock(bytes) : ::operator new(bytes, std::nothrow);
    if (!block) throw std::bad_alloc();
    return block;
}

// Takes the byte count AllocateBlock was given: the same LargeBlockBytes test chooses between
// unmapping and operator delete.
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
    // Zero becomes one byte; size_ also tells reset how the block was obtained.
    b.size_ = size == 0 ? 1 : size;
    b.data_ = b.size_ >= LargeBlockBytes ? static_cast<uint8_t*>(MapLargeBlock(b.size_))
                                         : new (std::nothrow) uint8_t[b.size_];
    // On failure size_ goes back to zero, matching an empty buffer.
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
