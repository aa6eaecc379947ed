// A large byte buffer for a file's image: read once, kept for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chip {

// Owns size bytes. Buffers of a few megabytes and more are mapped on their own, aligned to 2 MiB and
// advised into huge pages where the system offers them: reading a 40 MB file then costs a few dozen
// page faults instead of ten thousand, each clearing a 4 KiB page before the read fills it.
class ImageBuffer {
public:
    ImageBuffer() = default;
    ImageBuffer(ImageBuffer&& other) noexcept : data_(other.data_), mapped_(other.mapped_) {
        other.data_ = nullptr;
        other.mapped_ = 0;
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
    size_t mapped_ = 0; // length of the mapping that holds data_; 0 when it came from new[]
};

} // namespace chip
