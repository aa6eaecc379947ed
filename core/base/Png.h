// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files from RGBA pixels, for the pictures that `chipbin help --pictures` writes. zlib packs the rows;
// the rest (chunks, CRCs) is written here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chip {

// The PNG file of width x height pixels given as rows from the top, four bytes a pixel (R, G, B, A).
// Pixels that are all opaque are written as RGB, others as RGBA. width and height must be positive and
// rgba must hold width * height * 4 bytes.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);

} // namespace chip
