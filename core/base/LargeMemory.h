// SPDX-License-Identifier: GPL-3.0-or-later
// Memory for large, long-lived arrays: the catalogue's image and the lists of a million rows.
//
// Blocks of a few megabytes and more are mapped on their own, aligned to 2 MiB and advised into huge pages
// where the system offers them: filling 40 MB then costs a few dozen page faults instead of ten thousand,
// each clearing a 4 KiB page before it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace chip {

// Asks the processor to fetch the cache line at p ahead of its use. (GCC 12 drops a __builtin_prefetch
// behind a bounds test of a member as if it had no effect; the instruction itself stays.)
inline void PrefetchLine(const void* p) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// Blocks of at least this many bytes are mapped on their own.
constexpr size_t LargeBlockBytes = size_t(2) << 20;

// A mapping of at least bytes (>= LargeBlockBytes), or null: on POSIX systems an anonymous mapping aligned
// to huge pages (LargeMemoryPosix.cpp), on Windows committed pages, large ones where the account may lock
// pages in memory (LargeMemoryWindows.cpp).
void* MapLargeBlock(size_t bytes);
void UnmapLargeBlock(void* block, size_t bytes);

// A block of bytes for LargeAllocator (mapped when large); throws std::bad_alloc when memory is short.
// Out of line, so that the vectors' own code stays small enough to be inlined where they grow.
void* AllocateBlock(size_t bytes);
void FreeBlock(void* block, size_t bytes) noexcept;

// Owns a buffer of bytes, mapped as above when large.
class ImageBuffer {
public:
    ImageBuffer() = default;
    ImageBuffer(ImageBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    ImageBuffer& operator=(ImageBuffer&& other) noexcept;
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;
    ~ImageBuffer() { reset(); }

    // A buffer of size bytes (at least one), or an empty one when memory is short. Its bytes are
    // unspecified until written.
    static ImageBuffer Allocate(size_t size);

    uint8_t* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    void reset();

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0; // the size asked for; the block is mapped when it is LargeBlockBytes or more
};

// The allocator of vectors that may hold millions of entries: their large blocks are mapped as above,
// smaller ones come from the standard allocator.
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return static_cast<T*>(AllocateBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace chip
