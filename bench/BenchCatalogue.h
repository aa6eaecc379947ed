// A large catalogue made in the benchmark itself (when no generated file is given): manufacturers with
// word-rich names, devices with part numbers, packages, converters, adapters and boards.
#pragma once

#include "core/catalogue/ChipWriter.h"

#include <cstdint>
#include <random>
#include <string>

namespace bench {

inline chip::ChipWriter MakeCatalogue(uint32_t devices, uint32_t manufacturers, uint32_t seed) {
    // A fixed seed makes the same catalogue on each run, since mt19937's sequence is fixed by its
    // seed.
    std::mt19937 rng(seed);
    // Gives a value in 0..n-1.
    auto pick = [&rng](uint32_t n) { return uint32_t(rng() % n); };
    static const char* const words[] = {"Micro",   "Semi",        "Logic",  "Systems",    "Devices",  "Tech",
                                        "Silicon", "Electronics", "Memory", "Integrated", "Circuits", "Labs"};
    static const char* const prefixes[] = {"AT", "PIC", "ST",  "MX", "W",   "SST",
                                           "AM", "M",   "TMS", "XC", "LPC", "MSP"};
    static const char* const packages[] = {"DIP", "PLCC", "SOIC", "TSOP", "QFP", "BGA", "SSOP", "QFN"};
    static const char* const types[] = {"EPROM", "EEPROM", "Flash", "MCU", "PLD", "SRAM", "Serial EEPROM"};

    chip::ChipWriter w;
    w.Version("BENCH 1.0");
    for (uint8_t a = 0; a < 24; ++a)
        w.Adapter(a, "ADP-" + std::to_string(100 + a));
    // Boards 1..4 are written for every adapter. Devices draw BoardId from 0..4, so board 0 is
    // never written here.
    for (uint8_t a = 0; a < 24; ++a)
        for (uint8_t b = 1; b <= 4; ++b)
            w.Board(a, b, "SB-" + std::to_string(a) + "-" + std::to_string(b));
    // Ids start at 1. Eight packages times eleven pin counts gives ids 1..88, so packageCount is
    // 88.
    uint16_t packageId = 1;
    for (const char* p : packages)
        for (int pins : {8, 14, 16, 20, 28, 32, 40, 44, 48, 64, 100})
            w.Package(packageId++, std::string(p) + std::to_string(pins));
    const uint16_t packageCount = uint16_t(packageId - 1);
    for (uint16_t c = 1; c <= 40; ++c)
        w.Converter(c, "CNV-" + std::to_string(c));
    for (const char* t : types)
        w.Type(t);

    uint32_t made = 0;
    for (uint32_t m = 0; m < manufacturers; ++m) {
        std::string name =
            std::string(words[pick(12)]) + words[pick(12)] + " " + words[pick(12)] + " " + std::to_string(m);
        w.Mfr(name);
        // Spreads the devices still to make over the manufacturers left, so the total is exact.
        // For example, 10 devices over 3 manufacturers gives 10/3=3, then 7/2=3, then 4/1=4.
        const uint32_t share = (devices - made) / (manufacturers - m);
        for (uint32_t i = 0; i < share; ++i, ++made) {
            chip::DeviceSpec d;
            // Shaped as prefix, a number from 10 to 90009, a letter, "-" and 0..99. Two devices
            // can get the same part number.
            d.Part = std::string(prefixes[pick(12)]) + std::to_string(10 + pick(90000)) +
                     char('A' + pick(26)) + "-" + std::to_string(pick(100));
            d.AdapterId = uint8_t(pick(24));
            d.BoardId = uint8_t(pick(5));
            d.Packages = {uint16_t(1 + pick(packageCount))};
            // A second package comes about a third of the time and may repeat the first.
            if (pick(3) == 0) d.Packages.push_back(uint16_t(1 + pick(packageCount)));
            if (pick(4) == 0) d.Converters = {uint16_t(1 + pick(40))};
            // Draws 0..6, one of the seven types written above.
            d.TypeIndex = uint16_t(pick(7));
            d.Level = uint8_t(pick(4));
            // About a third of devices get help context 0; the rest get 1..5000.
            d.HelpContext = uint16_t(pick(3) == 0 ? 0 : 1 + pick(5000));
            w.Device(d);
        }
    }
    return w;
}

} // namespace bench
