// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the fields of a structure in order, including the compressed integers that topic records and
// pictures use; reading past the end clears Ok and gives 0.
#pragma once

#include "core/base/Bytes.h"

#include <cstddef>
#include <cstdint>

namespace chip::winhelp {

class Cursor {
public:
    explicit Cursor(ByteSpan b, size_t at = 0) : b_(b), p_(at) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return p_ >= b_.Size(); }
    size_t Pos() const { return p_; }
    void Skip(size_t n) { Take(n); }
    uint8_t U8() { return Take(1) ? b_.U8(p_ - 1) : 0; }
    uint16_t U16() { return Take(2) ? b_.U16(p_ - 2) : 0; }
    uint32_t U32() { return Take(4) ? b_.U32(p_ - 4) : 0; }
    // Two bytes, or four when the lowest bit is set; the value is the rest shifted right by one.
    uint32_t CompressedULong() {
        const uint16_t w = U16();
        return (w & 1) ? (w >> 1) + 32768u * U16() : w >> 1u;
    }
    int32_t CompressedLong() {
        const uint16_t w = U16();
        return (w & 1) ? int32_t((w >> 1) + 32768u * U16()) - 67108864 : int32_t(w >> 1) - 16384;
    }
    // One byte, or two when the lowest bit is set.
    uint16_t CompressedUShort() {
        const uint8_t c = U8();
        return (c & 1) ? uint16_t((c >> 1) + 128u * U8()) : uint16_t(c >> 1);
    }
    int CompressedShort() {
        const uint8_t c = U8();
        return (c & 1) ? (c >> 1) + 128 * U8() - 16384 : (c >> 1) - 64;
    }

private:
    bool Take(size_t n) {
        if (!ok_ || !b_.Has(p_, n)) {
            ok_ = false;
            return false;
        }
        p_ += n;
        return true;
    }
    ByteSpan b_;
    size_t p_ = 0;
    bool ok_ = true;
};

} // namespace chip::winhelp
