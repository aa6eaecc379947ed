// SPDX-License-Identifier: GPL-3.0-or-later
// The LZ77 variant of help files: a flag byte governs the next eight items, lowest bit first; a clear bit
// is one literal byte, a set bit a u16 w meaning "copy (w >> 12) + 3 bytes from (w & 0xFFF) + 1 back".
#pragma once

#include "core/base/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chip::winhelp {

// Appends the unpacked bytes of in to out, at most maxOut of them. A reference before the start of this
// call's output ends unpacking there (damaged input). Returns the number of bytes appended.
size_t Lz77Unpack(ByteSpan in, std::vector<uint8_t>& out, size_t maxOut);

// Appends the packed form of a prefix of in to out: it stops when maxOut bytes are written or no further item
// fits (at most one byte short). Returns how many bytes of in were packed (all of them when maxOut allows).
size_t Lz77Pack(ByteSpan in, std::vector<uint8_t>& out, size_t maxOut = SIZE_MAX);

} // namespace chip::winhelp
