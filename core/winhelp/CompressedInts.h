// SPDX-License-Identifier: GPL-3.0-or-later
// The compressed integers of topic records and pictures, written (Cursor reads them): the value shifted
// left by one, in the short form when it fits, else with the lowest bit set in the long form.
#pragma once

#include "core/base/Bytes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace chip::winhelp {

inline void PutCompressedULong(std::vector<uint8_t>& b, uint32_t v) {
    if (v < 0x8000) {
        PutU16(b, uint16_t(v << 1));
    } else {
        PutU16(b, uint16_t((v & 0x7FFF) << 1 | 1));
        PutU16(b, uint16_t(v >> 15));
    }
}

inline void PutCompressedUShort(std::vector<uint8_t>& b, uint16_t v) {
    if (v < 0x80) {
        b.push_back(uint8_t(v << 1));
    } else {
        b.push_back(uint8_t((v & 0x7F) << 1 | 1));
        b.push_back(uint8_t(v >> 7));
    }
}

// Signed, biased by 16384 in the short form and by 67108864 in the long one.
inline void PutCompressedLong(std::vector<uint8_t>& b, int32_t v) {
    if (v >= -16384 && v < 16384) {
        PutU16(b, uint16_t(uint32_t(v + 16384) << 1));
    } else {
        const uint32_t w = uint32_t(std::clamp(v, -67108864, 67108863) + 67108864);
        PutU16(b, uint16_t((w & 0x7FFF) << 1 | 1));
        PutU16(b, uint16_t(w >> 15));
    }
}

// Signed: biased by 64 in the short form, by 16384 in the long one (clamped to its range).
inline void PutCompressedShort(std::vector<uint8_t>& b, int v) {
    if (v >= -64 && v < 64) {
        b.push_back(uint8_t((v + 64) << 1));
    } else {
        const unsigned w = unsigned(std::clamp(v, -16384, 16383) + 16384);
        b.push_back(uint8_t((w & 0x7F) << 1 | 1));
        b.push_back(uint8_t(w >> 7));
    }
}

} // namespace chip::winhelp
