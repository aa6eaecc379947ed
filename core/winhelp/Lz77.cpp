// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/winhelp/Lz77.h"

#include <algorithm>

namespace chip::winhelp {

size_t Lz77Unpack(ByteSpan in, std::vector<uint8_t>& out, size_t maxOut) {
    // Written into room made beforehand: at most 18 bytes for every 2 read, 8 references to a flag byte.
    const size_t start = out.size();
    // Each 17 input bytes (a flag byte and eight two-byte references) unpack to at most 8 × 18 =
    // 144 bytes, plus 144 for a last partial group: 34 input bytes give 2 × 144 + 144 = 432. The
    // room is cut to what was written at the end.
    const size_t room = std::min(maxOut, in.Size() / 17 * 144 + 144);
    out.resize(start + room);
    uint8_t* const o = out.data() + start;
    size_t n = 0, pos = 0;
    while (pos < in.Size() && n < room) {
        const uint8_t flags = in.U8(pos++);
        for (int bit = 0; bit < 8 && pos < in.Size() && n < room; ++bit) {
            if (!(flags & (1u << bit))) {
                o[n++] = in.U8(pos++);
                continue;
            }
            // A reference with only one byte left ends unpacking: pos is set to the end so that
            // both loops stop.
            if (!in.Has(pos, 2)) {
                pos = in.Size();
                break;
            }
            const uint16_t w = in.U16(pos);
            pos += 2;
            // Distances run from 1 to 4096. A distance above n would reach before this call's
            // output, so bytes already in out before the call are never copied from.
            const size_t distance = (w & 0xFFFu) + 1u;
            if (distance > n) {
                pos = in.Size();
                break;
            }
            // Byte by byte: a copy may overlap the bytes it produces.
            const size_t length = std::min<size_t>((w >> 12) + 3u, room - n);
            for (size_t i = 0; i < length; ++i, ++n)
                o[n] = o[n - distance];
        }
    }
    // Shrinks out to the bytes actually written, dropping the unused room.
    out.resize(start + n);
    return n;
}

namespace {
// These match the reference word: 12 bits give distances 1 to 4096, and 4 bits give lengths 3 to
// 18.
constexpr size_t Window = 4096;
constexpr size_t MinMatch = 3;
constexpr size_t MaxMatch = 18;
// 8192 chain heads; MaxChain caps the candidates tried at each position, bounding the work on
// repetitive input.
constexpr size_t HashBits = 13;
constexpr int MaxChain = 48;

uint32_t Hash3(const uint8_t* p) {
    return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & ((1u << HashBits) - 1);
}
} // namespace

size_t Lz77Pack(ByteSpan in, std::vector<uint8_t>& out, size_t maxOut) {
    const uint8_t* data = in.Data();
    const size_t n = in.Size();
    const size_t outStart = out.size();
    std::vector<int32_t> head(size_t(1) << HashBits, -1);
    // prev links each position to the previous one with the same hash, so that head and prev form
    // chains that run newest first.
    std::vector<int32_t> prev(n, -1);
    size_t inserted = 0; // positions below this are in the hash chains
    // Positions are added lazily, including those inside a match that was skipped; the last two
    // positions cannot be hashed, but inserted still reaches end.
    auto insertUpTo = [&](size_t end) {
        for (; inserted < end && inserted + MinMatch <= n; ++inserted) {
            const uint32_t h = Hash3(data + inserted);
            prev[inserted] = head[h];
            head[h] = int32_t(inserted);
        }
        if (inserted < end) inserted = end;
    };

    // Fills up to maxOut exactly where it can: when a reference no longer fits, a literal may.
    auto room = [&] { return maxOut == SIZE_MAX ? SIZE_MAX : maxOut - (out.size() - outStart); };
    size_t pos = 0;
    // A group needs room for its flag byte and at least one literal.
    while (pos < n && room() >= 2) {
        const size_t flagAt = out.size();
        out.push_back(0);
        uint8_t flags = 0;
        for (int bit = 0; bit < 8 && pos < n && room() > 0; ++bit) {
            insertUpTo(pos);
            size_t bestLength = 0, bestDistance = 0;
            // A reference takes two bytes, so with only one byte of room left just a literal is
            // written.
            if (pos + MinMatch <= n && room() >= 2) {
                const size_t limit = std::min(MaxMatch, n - pos);
                int chain = MaxChain;
                for (int32_t cand = head[Hash3(data + pos)]; cand >= 0 && chain-- > 0; cand = prev[cand]) {
                    const size_t distance = pos - size_t(cand);
                    // Chains run newest first, so distances only grow; the first candidate beyond
                    // the window ends the search.
                    if (distance > Window) break;
                    size_t length = 0;
                    // A match may run past pos into the bytes it repeats, which the unpacker's
                    // byte-by-byte copy reproduces.
                    while (length < limit && data[size_t(cand) + length] == data[pos + length])
                        ++length;
                    if (length > bestLength) {
                        bestLength = length;
                        bestDistance = distance;
                        if (length == limit) break;
                    }
                }
            }
            if (bestLength >= MinMatch) {
                flags |= uint8_t(1u << bit);
                // A match of length 5 at distance 10 gives (2 << 12) | 9 = 0x2009, written low
                // byte first as 09 20.
                const uint16_t w = uint16_t((bestLength - MinMatch) << 12 | (bestDistance - 1));
                out.push_back(uint8_t(w & 0xFF));
                out.push_back(uint8_t(w >> 8));
                pos += bestLength;
            } else {
                out.push_back(data[pos]);
                ++pos;
            }
        }
        // The flag byte is filled in only after its items are known.
        out[flagAt] = flags;
    }
    return pos;
}

} // namespace chip::winhelp
