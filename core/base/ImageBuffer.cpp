#include "core/base/ImageBuffer.h"

#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace chip {

namespace {
constexpr size_t HugePage = size_t(2) << 20;
// Below this a mapping of its own would only round the buffer up.
constexpr size_t MapFrom = 2 * HugePage;
} // namespace

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

ImageBuffer ImageBuffer::Allocate(size_t size) {
    ImageBuffer b;
    if (size == 0) size = 1;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size >= MapFrom) {
        // One huge page more than needed, so that the buffer can start on a huge-page boundary.
        const size_t length = (size + HugePage - 1) / HugePage * HugePage + HugePage;
        void* map = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) {
            const uintptr_t start = (reinterpret_cast<uintptr_t>(map) + HugePage - 1) & ~(HugePage - 1);
            const size_t head = start - reinterpret_cast<uintptr_t>(map);
            if (head > 0) ::munmap(map, head);
            const size_t tail = length - head - (size + HugePage - 1) / HugePage * HugePage;
            if (tail > 0) ::munmap(reinterpret_cast<uint8_t*>(start) + (length - head - tail), tail);
            b.data_ = reinterpret_cast<uint8_t*>(start);
            b.mapped_ = length - head - tail;
            ::madvise(b.data_, b.mapped_, MADV_HUGEPAGE); // advice only: without huge pages all still works
            return b;
        }
    }
#endif
    b.data_ = new (std::nothrow) uint8_t[size];
    return b;
}

void ImageBuffer::reset() {
    if (!data_) return;
#if defined(__linux__)
    if (mapped_ > 0) {
        ::munmap(data_, mapped_);
        data_ = nullptr;
        mapped_ = 0;
        return;
    }
#endif
    delete[] data_;
    data_ = nullptr;
}

} // namespace chip
