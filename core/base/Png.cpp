// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/Png.h"

#include "core/base/Bytes.h"

#include <stdexcept>
#include <string_view>
#include <zlib.h>

namespace chip {

namespace {
void PutU32Be(std::vector<uint8_t>& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(v >> shift));
}

// Writes one chunk as a big-endian data length, the type, the data, then a CRC-32 over the type
// and data only, which is why start is marked after the length.
void Chunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
    PutU32Be(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    PutU32Be(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}
} // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        throw std::invalid_argument("EncodePng: the pixels do not match the size");
    // The alpha channel is kept only when some pixel's alpha byte (every fourth, from index 3) is
    // not 255; otherwise the image is written as RGB.
    bool alpha = false;
    for (size_t i = 3; i < rgba.size() && !alpha; i += 4)
        alpha = rgba[i] != 255;
    const size_t channels = alpha ? 4 : 3;

    // Each row: filter type 0 (none), then its pixels.
    std::vector<uint8_t> raw;
    // Each row is one filter byte plus width times channels bytes: a 2 by 2 RGB image gives 2
    // times (1 + 6) = 14 bytes.
    raw.reserve(size_t(height) * (1 + size_t(width) * channels));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* row = &rgba[size_t(y) * size_t(width) * 4];
        // Copies the first channels bytes of each 4-byte pixel, so alpha is dropped when channels
        // is 3.
        for (int x = 0; x < width; ++x)
            raw.insert(raw.end(), row + 4 * x, row + 4 * x + channels);
    }
    // compressBound gives the worst-case size; compress2 at level 9 then sets packedSize to the
    // real length, which trims the vector.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK)
        throw std::runtime_error("EncodePng: zlib failed");
    packed.resize(packedSize);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutU32Be(header, uint32_t(width));
    PutU32Be(header, uint32_t(height));
    header.push_back(8);                    // bits per channel
    header.push_back(alpha ? 6 : 2);        // colour type: RGBA or RGB
    header.insert(header.end(), {0, 0, 0}); // deflate, adaptive filters, no interlace
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

} // namespace chip
