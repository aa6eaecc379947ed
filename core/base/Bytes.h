// SPDX-License-Identifier: GPL-3.0-or-later
// Bounds-checked reads over file bytes. Every read of catalogue or help-file bytes goes through here:
// a read that would cross the end gives 0 (or an empty/absent text) instead of touching memory past it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chip {

class ByteSpan {
public:
    ByteSpan() = default;
    ByteSpan(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

    // True when [pos, pos + n) lies inside the span.
    bool Has(size_t pos, size_t n) const { return pos <= size_ && n <= size_ - pos; }

    uint8_t U8(size_t pos) const { return Has(pos, 1) ? data_[pos] : 0; }
    uint16_t U16(size_t pos) const {
        return Has(pos, 2) ? static_cast<uint16_t>(data_[pos] | data_[pos + 1] << 8) : 0;
    }
    uint32_t U32(size_t pos) const {
        if (!Has(pos, 4)) return 0;
        return uint32_t(data_[pos]) | uint32_t(data_[pos + 1]) << 8 | uint32_t(data_[pos + 2]) << 16 |
               uint32_t(data_[pos + 3]) << 24;
    }

    // Offset of the first NUL at or after pos, or nullopt when none comes before the end.
    std::optional<size_t> FindNul(size_t pos) const {
        if (pos >= size_) return std::nullopt;
#if defined(__SSE2__)
        // Catalogue texts are short: the first 32 bytes in two vector compares find nearly every NUL with
        // no branch on the text's length, which the walk over a million records would mispredict often.
        if (size_ - pos >= 32) {
            const __m128i zero = _mm_setzero_si128();
            const auto* at = reinterpret_cast<const __m128i*>(data_ + pos);
            const uint32_t nul = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(at), zero))) |
                                 uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(at + 1), zero)))
                                     << 16;
            if (nul) return pos + size_t(std::countr_zero(nul));
            pos += 32;
        }
#else
        if constexpr (std::endian::native == std::endian::little) {
            // Catalogue texts are short: eight bytes at a time beats a call to memchr for the first few
            // words. The lowest byte flagged by the zero-byte test is always a real NUL.
            for (int words = 0; words < 4 && size_ - pos >= 8; ++words, pos += 8) {
                uint64_t v;
                std::memcpy(&v, data_ + pos, 8);
                const uint64_t zero = (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
                if (zero) return pos + size_t(std::countr_zero(zero) / 8);
            }
        }
#endif
        const void* hit = std::memchr(data_ + pos, 0, size_ - pos);
        if (!hit) return std::nullopt;
        return static_cast<size_t>(static_cast<const uint8_t*>(hit) - data_);
    }

    // The NUL-terminated text at pos (without its NUL); empty when pos is outside or no NUL follows.
    std::string_view Text(size_t pos) const {
        auto nul = FindNul(pos);
        if (!nul) return {};
        return {reinterpret_cast<const char*>(data_ + pos), *nul - pos};
    }

    // The bytes [pos, pos + n) clipped to the span.
    ByteSpan Sub(size_t pos, size_t n = SIZE_MAX) const {
        if (pos >= size_) return {};
        return {data_ + pos, n < size_ - pos ? n : size_ - pos};
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Little-endian writes onto the end of a byte buffer (std::string or std::vector<uint8_t>), for the writers
// that make catalogue and help files for tests and the demo.
template <class Buffer>
void PutU16(Buffer& b, uint16_t v) {
    using Byte = typename Buffer::value_type;
    b.push_back(static_cast<Byte>(v & 0xFF));
    b.push_back(static_cast<Byte>(v >> 8));
}
template <class Buffer>
void PutU32(Buffer& b, uint32_t v) {
    PutU16(b, uint16_t(v & 0xFFFF));
    PutU16(b, uint16_t(v >> 16));
}
// The same in place, over bytes the buffer already holds: [at, at + 2) or [at, at + 4) must lie inside.
template <class Buffer>
void SetU16(Buffer& b, size_t at, uint16_t v) {
    using Byte = typename Buffer::value_type;
    b[at] = static_cast<Byte>(v & 0xFF);
    b[at + 1] = static_cast<Byte>(v >> 8);
}
template <class Buffer>
void SetU32(Buffer& b, size_t at, uint32_t v) {
    SetU16(b, at, uint16_t(v & 0xFFFF));
    SetU16(b, at + 2, uint16_t(v >> 16));
}

} // namespace chip
