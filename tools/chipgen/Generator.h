// SPDX-License-Identifier: GPL-3.0-or-later
// Invented but realistic device catalogues for the demo, the benchmarks and the tests, built with
// chip::ChipWriter (the chipgenlib library; chipgen is its command line).
// The output depends on the options alone: the same seed gives the same bytes on every machine (the
// generator uses its own random source and never a standard distribution, whose results vary by library).
#pragma once

#include "core/catalogue/ChipWriter.h"

#include <cstdint>
#include <initializer_list>

namespace chipgen {

struct Options {
    uint32_t Devices = 1000;
    uint32_t Manufacturers = 50; // at most 65535: the header counts them in 16 bits
    uint64_t Seed = 1;
    // 0: the catalogue of the seed. N: a later version of it, as a programmer's next release would be:
    // of its devices about 1 in 100 dropped, 1 in 100 with another level, 1 in 100 on another adapter,
    // and about 1 in 100 followed by a new device (the part number with a revision suffix). The rest of
    // the bytes are those of the seed's catalogue.
    uint32_t Revision = 0;
};

// A small fast generator (splitmix64); its sequence is fixed by its seed.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A value in [0, n); n > 0.
    uint32_t Below(uint32_t n) { return uint32_t(((Next() >> 32) * n) >> 32); }
    bool PerMille(uint32_t chance) { return Below(1000) < chance; }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(uint32_t(N))];
    }
    const char* OneOf(std::initializer_list<const char*> items) {
        return items.begin()[Below(uint32_t(items.size()))];
    }

private:
    uint64_t state_;
};

// The whole catalogue: hardware, type and driver records, then the manufacturers with their devices,
// then the end record. Header counts match what was written.
chip::ChipWriter Generate(const Options& options);

} // namespace chipgen
