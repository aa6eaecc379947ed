// SPDX-License-Identifier: GPL-3.0-or-later
#include "Generator.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace chipgen {

namespace {

using chip::ChipWriter;
using chip::DeviceSpec;

// --- device families and their types ---------------------------------------------------------------

// One TypeRecord per family, in this order, so a family's index is its TypeIndex.
enum Family {
    // TypeNames, FamilyShapes and DeviceMaker::byFamily_ are all indexed by these values. A new
    // family needs an entry in each array and a case in PartNumber, or it falls into the FPGA
    // Config part builder.
    Eprom,
    Eeprom,
    Flash,
    SerialEeprom,
    SerialFlash,
    Mcu,
    Pld,
    Cpld,
    Sram,
    Nvram,
    Prom,
    FpgaConfig,
    // FamilyCount is not a family. It sizes the per-family arrays and bounds
    // rng.Below(FamilyCount) in Generate.
    FamilyCount
};

// Generate writes one type record per entry, in array order.
const char* const TypeNames[FamilyCount] = {"EPROM",        "EEPROM", "Flash", "Serial EEPROM",
                                            "Serial Flash", "MCU",    "PLD",   "CPLD",
                                            "SRAM",         "NVRAM",  "PROM",  "FPGA Config"};

// Package shapes each family usually comes in (prefixes of package names).
const std::vector<std::string_view> FamilyShapes[FamilyCount] = {{"DIP", "CDIP", "PLCC", "TSOP", "SOIC"},
                                                                 {"DIP", "PLCC", "TSOP", "SOIC"},
                                                                 {"DIP", "PLCC", "TSOP", "BGA"},
                                                                 {"DIP", "SOIC", "TSSOP", "MSOP"},
                                                                 {"SOIC", "WSON", "DIP", "BGA"},
                                                                 {"DIP", "PLCC", "QFP", "TQFP", "QFN"},
                                                                 {"DIP", "PLCC", "SOIC"},
                                                                 {"PLCC", "TQFP", "QFP", "BGA"},
                                                                 {"DIP", "SOIC", "TSOP", "SOJ"},
                                                                 {"DIP", "SOIC"},
                                                                 {"DIP", "CDIP", "PLCC"},
                                                                 {"DIP", "SOIC", "PLCC", "TSSOP"}};

// Builds n independent decimal digits with leading zeros allowed, so n = 2 may give "07". Each
// digit takes one Rng draw, so n fixes how far the shared sequence advances.
std::string Digits(Rng& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char('0' + rng.Below(10));
    return s;
}

// Each part builder draws from fixed tables in a fixed order. Repeated entries weight the pick:
// three of the nine prefixes here are empty, so a third of EPROM parts have no prefix. Changing a
// table's length or the order of draws changes every later value the shared Rng gives.
std::string PartEprom(Rng& rng) {
    static const char* const prefix[] = {"", "", "", "M", "TMS", "NM", "AM", "HN", "W"};
    static const char* const size[] = {"16",  "32",  "64",  "128", "256", "512",
                                       "010", "020", "040", "080", "160"};
    static const char* const speed[] = {"10", "12", "15", "20", "25", "45", "70", "90", "120", "150", "200"};
    // 850 per mille gives the "27C" stem and the rest the bare "27". PerMille consumes one draw
    // whether or not it succeeds.
    std::string s = std::string(rng.Pick(prefix)) + (rng.PerMille(850) ? "27C" : "27") + rng.Pick(size);
    // The letter suffix (20%) and the dash with a speed grade (80%) are rolled independently, so a
    // part may have both, either or neither.
    if (rng.PerMille(200)) s += rng.OneOf({"A", "B", "Q"});
    if (rng.PerMille(800)) s += std::string("-") + rng.Pick(speed);
    return s;
}

std::string PartEeprom(Rng& rng) {
    static const char* const prefix[] = {"AT", "X", "CAT", "", "M"};
    // "28C" appears twice, so it gets half of the middle picks.
    static const char* const mid[] = {"28C", "28HC", "28LV", "28C"};
    static const char* const size[] = {"16", "17", "64", "256", "010", "040"};
    std::string s = std::string(rng.Pick(prefix)) + rng.Pick(mid) + rng.Pick(size);
    if (rng.PerMille(400)) s += rng.OneOf({"A", "B"});
    if (rng.PerMille(600)) s += std::string("-") + rng.OneOf({"15", "20", "25", "90", "120", "150"});
    return s;
}

std::string PartFlash(Rng& rng) {
    static const char* const prefix[] = {"AM", "MX", "SST", "W", "M", "HY", "EN", "S", "F"};
    static const char* const mid[] = {"29F", "29LV", "29W", "39SF", "39VF", "49F", "29GL", "28F"};
    static const char* const size[] = {"010", "020", "040", "080", "160", "320", "640", "128", "256", "512"};
    static const char* const tail[] = {"",   "B",   "T",   "BTC",   "TC", "EBTC",
                                       "PC", "-70", "-90", "-55JC", "DB", "JC"};
    // Flash parts have no optional parts, so every call consumes exactly four Rng values.
    return std::string(rng.Pick(prefix)) + rng.Pick(mid) + rng.Pick(size) + rng.Pick(tail);
}

std::string PartSerialEeprom(Rng& rng) {
    static const char* const stem[] = {"24LC",  "24C",  "24AA",  "93C",    "93LC",  "25LC", "25AA", "AT24C",
                                       "AT93C", "M24C", "BR24L", "CAT24C", "S-24C", "24FC", "M95"};
    static const char* const size[] = {"01",  "02",  "04",  "08",   "16", "32", "64",
                                       "128", "256", "512", "1024", "46", "56", "66"};
    static const char* const tail[] = {"", "", "A", "B", "C", "-I/P", "-I/SN", "N", "W", "-2.7"};
    return std::string(rng.Pick(stem)) + rng.Pick(size) + rng.Pick(tail);
}

std::string PartSerialFlash(Rng& rng) {
    static const char* const stem[] = {"W25Q",  "MX25L", "SST25VF", "AT25DF", "EN25Q",
                                       "S25FL", "GD25Q", "M25P",    "AT45DB"};
    static const char* const size[] = {"16", "32", "64", "80", "128", "256", "512", "010", "041", "161"};
    static const char* const tail[] = {"", "JV", "FV", "BV", "E", "A", "D", "B", "SSIG", "VSIG"};
    return std::string(rng.Pick(stem)) + rng.Pick(size) + rng.Pick(tail);
}

std::string PartMcu(Rng& rng) {
    // Ten equal branches. Cases 0 and 1 give PIC parts (20%), each other case gives 10%, and
    // default takes the value 9.
    switch (rng.Below(10)) {
    case 0:
    case 1: {
        static const char* const core[] = {"12F", "16F", "16C", "18F", "18LF", "12C", "10F", "16LF"};
        static const char* const num[] = {"84",   "628",  "877",  "876", "648", "675", "452", "4550",
                                          "2550", "1827", "1937", "508", "200", "57",  "73"};
        std::string s = std::string("PIC") + rng.Pick(core) + rng.Pick(num);
        if (rng.PerMille(450)) s += "A";
        return s;
    }
    case 2:
        return std::string("dsPIC") + rng.OneOf({"30F", "33FJ", "33EP", "30F"}) +
               rng.OneOf({"2010", "4013", "6014", "128GP706", "64MC202", "32GS"});
    case 3:
        return std::string("AT89") + rng.OneOf({"C", "S", "LP", "C"}) +
               rng.OneOf({"51", "52", "2051", "4051", "55", "51RD2", "51ED2", "51RC2", "51AC3", "8252"});
    case 4:
        if (rng.PerMille(600))
            return std::string("ATmega") +
                   rng.OneOf({"8", "16", "32", "64", "128", "328P", "2560", "1284P", "8515", "48PA", "162"}) +
                   rng.OneOf({"", "", "A", "L", "-16PU", "V"});
        return std::string("ATtiny") + rng.OneOf({"13", "25", "45", "85", "2313", "44", "84A", "10", "1634"});
    case 5:
        return std::string("MC68HC") + rng.OneOf({"705", "711", "908", "11", "705"}) +
               rng.OneOf({"E9", "J1A", "C8", "K4", "GP32", "JK3", "E20", "P9"});
    case 6:
        return std::string(rng.OneOf({"P87C", "P89C", "87C", "80C", "S87C"})) +
               rng.OneOf({"51", "52", "54", "58", "31", "32", "196"}) +
               rng.OneOf({"", "X2", "RD2", "SBPN", "FA", "-16"});
    case 7:
        return std::string("MSP430F") + rng.OneOf({"1121", "149", "2013", "2274", "5438A", "1611", "2131"});
    case 8:
        return std::string(rng.OneOf({"ST72F", "ST62T", "STM8S", "STM32F"})) +
               rng.OneOf({"103", "324", "20", "60", "105", "207", "521"}) +
               rng.OneOf({"C8", "K6", "J4", "R6", "RB", ""});
    default:
        // Half of the default branch builds a part with two random digits through Digits; the
        // other half picks from a fixed list.
        if (rng.PerMille(500)) return std::string("Z86E") + Digits(rng, 2) + rng.OneOf({"", "PSC", "16"});
        return std::string(rng.OneOf({"8748", "8749", "8751", "8752", "87C751", "87C752"})) +
               rng.OneOf({"", "H", "BH", "AH"});
    }
}

std::string PartPld(Rng& rng) {
    static const char* const stem[] = {"GAL", "PALCE", "PAL", "ATF", "PEEL", "GAL", "PALC"};
    static const char* const arch[] = {"16V8",   "20V8",  "22V10", "16V8B",
                                       "22V10C", "18V10", "26V12", "20RA10"};
    std::string s = std::string(rng.Pick(stem)) + rng.Pick(arch);
    if (rng.PerMille(400)) s += rng.OneOf({"D", "Z", "Q"});
    if (rng.PerMille(700))
        s += std::string("-") + rng.OneOf({"5", "7", "10", "15", "25"}) +
             rng.OneOf({"LP", "LJ", "PC", "JC", "PU", ""});
    return s;
}

std::string PartCpld(Rng& rng) {
    static const char* const stem[] = {"ATF15", "XC95", "EPM7", "M4A3-", "LC4", "ATF25"};
    static const char* const size[] = {"02", "04", "08", "32", "64", "72", "128", "144", "256"};
    // The suffix list includes "", so some parts end at the size.
    return std::string(rng.Pick(stem)) + rng.Pick(size) + rng.OneOf({"AS", "XL", "S", "AE", "", "ASL", "V"});
}

std::string PartSram(Rng& rng) {
    static const char* const stem[] = {"62256",   "6264",    "CY7C199", "IS61C256AH", "HM6264",  "UM61256",
                                       "KM62256", "AS7C256", "628128",  "628512",     "CY62256", "HM62256"};
    std::string s = rng.Pick(stem);
    if (rng.PerMille(600)) s += std::string("-") + rng.OneOf({"70", "55", "15", "20", "12", "10"});
    if (rng.PerMille(300)) s += rng.OneOf({"L", "LP", "LL"});
    return s;
}

std::string PartNvram(Rng& rng) {
    static const char* const stem[] = {"DS1225", "DS1230",   "DS1245", "DS1220", "M48Z02",
                                       "M48Z08", "STK14C88", "BQ4010", "M48T35"};
    return std::string(rng.Pick(stem)) + rng.OneOf({"", "Y", "AB", "-70", "-150", "AD", "Y-70"});
}

std::string PartProm(Rng& rng) {
    static const char* const stem[] = {"82S", "74S", "N82S", "TBP24S", "63S", "TBP28S", "AM27S"};
    static const char* const num[] = {"123", "126", "129", "131", "137", "141", "181",
                                      "185", "191", "10",  "41",  "42",  "86"};
    std::string s = std::string(rng.Pick(stem)) + rng.Pick(num);
    if (rng.PerMille(400)) s += rng.OneOf({"A", "B", "N", "AN"});
    return s;
}

std::string PartFpgaConfig(Rng& rng) {
    static const char* const stem[] = {"XCF", "EPCS", "XC17S", "AT17LV", "EPC", "XC18V", "AT17C"};
    static const char* const size[] = {"01", "02", "04", "16", "32", "64", "128", "256", "512", "010", "002"};
    return std::string(rng.Pick(stem)) + rng.Pick(size) + rng.OneOf({"", "S", "V", "A", "P", "XL"});
}

// Dispatches on the Family value; FpgaConfig and any value outside Eprom..Prom reach the default
// branch.
std::string PartNumber(Rng& rng, int family) {
    switch (family) {
    case Eprom:
        return PartEprom(rng);
    case Eeprom:
        return PartEeprom(rng);
    case Flash:
        return PartFlash(rng);
    case SerialEeprom:
        return PartSerialEeprom(rng);
    case SerialFlash:
        return PartSerialFlash(rng);
    case Mcu:
        return PartMcu(rng);
    case Pld:
        return PartPld(rng);
    case Cpld:
        return PartCpld(rng);
    case Sram:
        return PartSram(rng);
    case Nvram:
        return PartNvram(rng);
    case Prom:
        return PartProm(rng);
    default:
        return PartFpgaConfig(rng);
    }
}

// --- manufacturers --------------------------------------------------------------------------------------

// Some roots are spelled in Windows-1252 (0xE9, 0xFC, 0xF6, 0xC9, 0xF1, 0x99 as the trademark sign), so
// the demo shows how such names are decoded, sorted and exported.
// clang-format off
const char* const MfrRoots[] = {
    "Kelvin", "Orion", "Vector", "Helix", "Quanta", "Zenith", "Pioneer", "Atlas", "Crest", "Delta", "Lumen",
    "Borealis", "Cobalt", "Meridian", "Tessera", "Argent", "Polaris", "Vantage", "Sierra", "Halcyon",
    "Corvid", "Ferro", "Ionic", "Juniper", "Kestrel", "Lambda", "Nimbus", "Onyx", "Pyxis", "Quill",
    "Redwood", "Sable", "Tundra", "Umbra", "Vesper", "Wexford", "Xeno", "Yarrow", "Zephyr", "Altair",
    "Brixton", "Calder", "\xC9lan", "Gr\xFCn", "K\xF6nig", "Se\xF1\x61l", "M\xFCller", "Soci\xE9t\xE9",
    "Vertex\x99", "B\xE9la", "Arden", "Beacon", "Cascade", "Dorado", "Ember", "Falcon", "Granite", "Harbor",
    "Indigo", "Jasper", "Keystone", "Larkspur", "Marlin", "Northway", "Opal", "Pinnacle", "Quarry",
    "Riviera", "Summit", "Tamarack", "Unity", "Valence", "Westbrook", "Yukon", "Zircon", "Aurora", "Basalt",
    "Cinder", "Drift", "Equinox"};
// clang-format on
const char* const MfrMiddles[] = {"Micro",  "Semi",    "Tech",    "Logic",   "Silicon",    "Data",
                                  "Memory", "Systems", "Devices", "Circuit", "Integrated", "Digital",
                                  "Analog", "Power",   "Micro",   "Semi",    "Tech",       "Electronic",
                                  "Nano",   "Signal",  "Linear"};
const char* const MfrSuffixes[] = {
    "Inc.",         "Corp.",         "Ltd.",        "GmbH", "AG",   "S.A.", "Co.",
    "Technologies", "Semiconductor", "Electronics", "Labs", "K.K.", "B.V.", "Oy"};
const char* const MfrLongWords[] = {
    "Consolidated", "Microelectronics", "Semiconductors",  "International", "Incorporated", "Corporation",
    "Technologies", "Halbleiterwerke",  "\xC9lectronique", "Manufacturing", "Instruments",  "Northern"};

// Appends " word" unless the name holds that word already.
void AddWord(std::string& name, std::string_view word) {
    // Padding both the name and the word with spaces makes the search match whole words only. For
    // "Kelvin Tech", the word "Tech" is found and skipped, while "Technologies" would still be
    // added.
    const std::string spaced = " " + std::string(word);
    if ((" " + name + " ").find(spaced + " ") == std::string::npos) name += spaced;
}

std::string MfrName(Rng& rng) {
    std::string s;
    // About 4% of names take the long form.
    if (rng.PerMille(40)) {
        // Longer than the 32 characters of a search key or a manufacturer-list entry.
        s = rng.Pick(MfrRoots);
        // Loops until the name passes 32 characters. AddWord skips a word already present, so some
        // passes add nothing and only draw again.
        while (s.size() <= 32)
            AddWord(s, rng.Pick(MfrLongWords));
        return s;
    }
    const uint32_t roll = rng.Below(100);
    // Rolls 0..19 give one word (20%), 20..64 two (45%), 65..89 three (25%) and 90..99 four (10%).
    // A word already in the name is skipped, so the result can be shorter.
    const int words = roll < 20 ? 1 : roll < 65 ? 2 : roll < 90 ? 3 : 4;
    s = rng.Pick(MfrRoots);
    // Only the last added word can be a company-form suffix, half the time; earlier words come
    // from MfrMiddles.
    for (int w = 1; w < words; ++w)
        AddWord(s, (w == words - 1 && rng.PerMille(500)) ? rng.Pick(MfrSuffixes) : rng.Pick(MfrMiddles));
    // Glued forms like "KelvinTech" or "OrionSemi" share a word start with the spaced ones.
    if (words == 1 && rng.PerMille(500)) s += rng.Pick(MfrMiddles);
    return s;
}

// Returns exactly count distinct names in the set's order; a count of 0 gives an empty list.
std::vector<std::string> MfrNames(Rng& rng, uint32_t count) {
    std::set<std::string> names;
    while (names.size() < count) {
        std::string name = MfrName(rng);
        // Once the word pool is mostly used up, a number tells apart what the words cannot.
        for (int tries = 0; names.count(name) && tries < 30; ++tries)
            name = MfrName(rng);
        const std::string base = name;
        // Number suffixes start at 2 and count up until one is free. If "Orion Tech" and "Orion
        // Tech 2" are taken, the name becomes "Orion Tech 3". This loop always ends, so the outer
        // loop ends once count names exist.
        for (int n = 2; names.count(name); ++n)
            name = base + " " + std::to_string(n);
        names.insert(std::move(name));
    }
    // Catalogues list manufacturers alphabetically; std::string orders bytes as unsigned values.
    return {names.begin(), names.end()};
}

// --- hardware records -----------------------------------------------------------------------------------

struct PackageInfo {
    // A random id, unique among the packages and drawn from 1..65534, so it is never 0.
    // DeviceMaker relies on 0 having no record.
    uint16_t Id;
    std::string Name;
    // Compared by equality against FamilyShapes entries. It views the string literals of the
    // static shapes table, so it outlives the vector.
    std::string_view Shape;
};

// Builds every shape, pin and variant name: 78 pin counts times 6 variants gives 468 names. It
// keeps the first count after ordering; Generate asks for 30 to 200, so count stays within the
// pool.
std::vector<PackageInfo> Packages(Rng& rng, uint32_t count) {
    static const struct {
        const char* shape;
        std::vector<int> pins;
    } shapes[] = {{"DIP", {8, 14, 16, 18, 20, 24, 28, 32, 40, 42, 48}},
                  {"CDIP", {24, 28, 32, 40}},
                  {"PLCC", {20, 28, 32, 44, 52, 68, 84}},
                  {"SOIC", {8, 14, 16, 20, 24, 28}},
                  {"TSOP", {28, 32, 40, 48, 56}},
                  {"TSSOP", {8, 14, 20, 28}},
                  {"MSOP", {8, 10}},
                  {"QFP", {44, 64, 80, 100, 128, 144, 160, 208}},
                  {"TQFP", {32, 44, 48, 64, 100, 144}},
                  {"QFN", {16, 20, 28, 32, 48, 64}},
                  {"BGA", {48, 64, 100, 144, 256, 484}},
                  {"SOJ", {28, 32, 36}},
                  {"WSON", {8}},
                  {"SOT", {23, 89, 223}},
                  {"LCC", {20, 28, 32}},
                  {"SSOP", {20, 28, 48}}};
    std::vector<PackageInfo> all;
    for (const auto& s : shapes)
        for (int p : s.pins)
            for (const char* variant : {"", "-W", "-N", "-300mil", "-600mil", " (adapter)"})
                all.push_back({0, s.shape + std::to_string(p) + variant, s.shape});
    // The common packages first, then the other plain names, then the variants; random order within each.
    static const std::set<std::string> common = {"DIP8",   "DIP28", "DIP32", "DIP40", "PLCC32",  "PLCC44",
                                                 "TSOP48", "SOIC8", "QFP44", "BGA48", "TSSOP20", "QFN32"};
    // A Fisher–Yates shuffle driven by Rng alone, so the order is the same with every standard
    // library. It runs before the sort so that stable_sort keeps this random order inside each
    // rank.
    for (size_t i = all.size(); i > 1; --i)
        std::swap(all[i - 1], all[rng.Below(uint32_t(i))]);
    auto rank = [&](const PackageInfo& p) {
        // Rank 0 is for the twelve common names, rank 1 for plain names (no '-', '(' or space),
        // rank 2 for variants. For example, "DIP28" is 0, "DIP24" is 1, and "DIP24-W" and "DIP24
        // (adapter)" are 2.
        return common.count(p.Name) ? 0 : p.Name.find_first_of("-( ") == std::string::npos ? 1 : 2;
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](const PackageInfo& a, const PackageInfo& b) { return rank(a) < rank(b); });
    // There are 78 common and plain names, so a list of up to 78 packages holds no variants.
    all.resize(std::min<size_t>(count, all.size()));
    // 16-bit ids, spread over the whole range (some above 32767) and unique.
    std::set<uint16_t> used;
    // Redraws until the set accepts the id; with at most 200 packages among 65534 values, retries
    // are rare.
    for (PackageInfo& p : all) {
        do
            p.Id = uint16_t(1 + rng.Below(65534));
        while (!used.insert(p.Id).second);
    }
    return all;
}

struct AdapterInfo {
    // Written by Generate as the adapter record and copied into DeviceSpec::AdapterId. The ids are
    // sparse: 0..11, then 16, 20, 32, 64, 128, 200 and 255.
    uint8_t Id;
    const char* Name;
    int Boards;      // boards 1..Boards belong to it (adapter 10: 0..Boards-1)
    uint32_t Weight; // share of devices
};

// The weights sum to 965, so the standard socket gets 400/965, about 41% of devices. Board counts
// here drive both the board records Generate writes and the BoardIds PickHardware draws.
const AdapterInfo Adapters[] = {
    {0, "Standard ZIF48 socket", 0, 400},
    {1, "ADP-01 PLCC32/44", 3, 60},
    {2, "ADP-02 TSOP48", 4, 60},
    {3, "ADP-03 SOIC8/16", 2, 50},
    {4, "ADP-04 QFP44/64/100", 6, 40},
    {5, "ADP-05 PLCC68/84", 2, 30},
    {6, "ADP-06 DIP40 wide", 0, 40},
    {7, "ADP-07 Serial memory", 0, 50},
    {8, "ADP-08 BGA universal", 5, 20},
    {9, "ADP-09 SSOP/TSSOP", 0, 30},
    {10, "ADP-10 Universal base with socket boards", 6, 80},
    {11, "ADP-11 MCU ISP header", 0, 30},
    {16, "ADP-16 Gang x4", 2, 10},
    {20, "ADP-20 Bipolar PROM", 3, 15},
    {32, "ADP-32 High-voltage PLD", 0, 15},
    {64, "ADP-64 TQFP144", 4, 10},
    {128, "ADP-128 Legacy 40-pin", 0, 10},
    {200, "ADP-200 QFN clam-shell", 3, 10},
    {255, "ADP-255 Service and test", 2, 5},
};

// --- devices ----------------------------------------------------------------------------------------------

// How many devices each manufacturer gets: a few large ones, many small, some none at all.
std::vector<uint32_t> DeviceShares(Rng& rng, uint32_t devices, uint32_t mfrs) {
    std::vector<uint32_t> share(mfrs, 0);
    std::vector<uint64_t> weight(mfrs, 0);
    std::vector<uint32_t> filled;
    for (uint32_t i = 0; i < mfrs; ++i) {
        // Empty manufacturers occur only when there are at least 10, at 3% each; with fewer, every
        // manufacturer is filled.
        if (mfrs >= 10 && rng.PerMille(30)) continue; // an empty manufacturer
        const uint64_t w = rng.Below(1000);
        // w runs from 0 to 999, so w³/10⁷ runs from 0 to 99. w = 500 gives 1 + 12 = 13, and w =
        // 999 gives 1 + 99 = 100.
        weight[i] = 1 + w * w * w / 10000000; // 1..100, skewed towards small
        filled.push_back(i);
    }
    // If every manufacturer was skipped, manufacturer 0 takes all devices with weight 1, so total
    // is never 0 in the division below.
    if (filled.empty()) filled.push_back(0), weight[0] = 1;
    uint32_t left = devices;
    // Each filled manufacturer first gets one device, in index order, while devices last. With
    // fewer devices than filled manufacturers, the later ones keep 0.
    for (uint32_t i : filled) {
        if (left == 0) break;
        share[i] = 1;
        --left;
    }
    uint64_t total = 0;
    for (uint32_t i : filled)
        total += weight[i];
    const uint32_t spread = left;
    for (uint32_t i : filled) {
        // Takes the floor of the proportional share, so the n values never sum above spread and
        // left cannot wrap. With 7 left over and weights 1, 50, 1 (total 52), this gives 0, 6, 0
        // and leaves one device.
        const uint32_t n = uint32_t(uint64_t(spread) * weight[i] / total);
        share[i] += n;
        left -= n;
    }
    // The rounding remainder goes to randomly chosen filled manufacturers, so the shares always
    // sum to devices.
    while (left > 0) {
        ++share[filled[rng.Below(uint32_t(filled.size()))]];
        --left;
    }
    return share;
}

// Makes one DeviceSpec per call from the shared Rng. It holds references to Generate's package and
// converter lists, which must outlive it. It carries help-topic state from one device to the next,
// so each device depends on the order in which devices are made.
class DeviceMaker {
public:
    DeviceMaker(Rng& rng, const std::vector<PackageInfo>& packages, const std::vector<uint16_t>& converters)
        : rng_(rng), packages_(packages), converters_(converters) {
        // For each family, collects the indexes of packages whose shape is one of the family's
        // shapes. When there are none, the whole list is used, so PickPackages has a non-empty
        // pool whenever packages is non-empty.
        for (int f = 0; f < FamilyCount; ++f) {
            for (size_t i = 0; i < packages.size(); ++i)
                for (std::string_view shape : FamilyShapes[f])
                    if (packages[i].Shape == shape) byFamily_[f].push_back(uint32_t(i));
            if (byFamily_[f].empty())
                for (size_t i = 0; i < packages.size(); ++i)
                    byFamily_[f].push_back(uint32_t(i));
        }
        // The total (965 for the table above) is the range of the weighted draw in PickHardware.
        for (const AdapterInfo& a : Adapters)
            adapterWeights_ += a.Weight;
    }

    DeviceSpec Make(int family) {
        DeviceSpec d;
        PickPackages(d, family);
        PickHardware(d);
        d.TypeIndex = uint16_t(family);
        // 0.5% of devices get a level of 10..15. The rest add 0..3 and 0..6, giving 0..9 with
        // middle values most common.
        d.Level = rng_.PerMille(5) ? uint8_t(10 + rng_.Below(6)) : uint8_t(rng_.Below(4) + rng_.Below(7));
        // PerMille returns bool, so AltKind is set for about 2% of devices.
        d.AltKind = rng_.PerMille(20);
        // Speed grades and package variants of one chip often share its help topic.
        if (rng_.PerMille(80)) {
            d.HelpContext = 0;
        } else {
            // A new help topic is taken unless a previous one exists and a 25% roll keeps it; the
            // short-circuit skips that roll while lastHelp_ is 0. The modulo keeps ids in
            // 1..65535, and the counter starts at 1000, so the first topic is 1001.
            if (lastHelp_ == 0 || !rng_.PerMille(250)) lastHelp_ = uint16_t(1 + (helpCounter_++ % 65535));
            d.HelpContext = lastHelp_;
        }
        // The part number is drawn after the packages, hardware, level and help draws, so those
        // keep their place in the sequence.
        d.Part = PartNumber(rng_, family);
        // 0.6% of parts become lowercase; only the letters A..Z change, and other bytes are left
        // as they are.
        if (rng_.PerMille(6)) {
            for (char& c : d.Part)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        } else if (rng_.PerMille(60) && !d.Packages.empty()) {
            // An unlisted first package id, such as 0, shows as "SPECIAL", as in "AT28C64
            // @SPECIAL". The PerMille(60) roll is made even when Packages is empty, since it
            // stands left of the &&.
            d.Part += " @" + PackageName(d.Packages[0]);
        }
        return d;
    }

private:
    // Linear search over the package list; any id without a record, including the 0 that
    // PickPackages sometimes inserts, yields "SPECIAL".
    std::string PackageName(uint16_t id) const {
        for (const PackageInfo& p : packages_)
            if (p.Id == id) return p.Name;
        return "SPECIAL";
    }

    void PickPackages(DeviceSpec& d, int family) {
        const uint32_t roll = rng_.Below(1000);
        // Package counts: 4% none, 60% one, 22% two, 9% three and 5% four to six.
        const int count = roll < 40    ? 0
                          : roll < 640 ? 1
                          : roll < 860 ? 2
                          : roll < 950 ? 3
                                       : 4 + int(rng_.Below(3));
        const std::vector<uint32_t>& pool = byFamily_[family];
        for (int i = 0; i < count; ++i) {
            // About one slot in a thousand holds id 0, which Packages never gives out, since its
            // ids start at 1.
            if (rng_.PerMille(1)) {
                d.Packages.push_back(0); // an id without a PackageRecord
                continue;
            }
            const uint16_t id = packages_[pool[rng_.Below(uint32_t(pool.size()))]].Id;
            // A repeated id is dropped except on a 2% roll, so a device can end up with fewer
            // packages than count, or with a duplicate. The roll is drawn only when the id is
            // already present.
            if (std::find(d.Packages.begin(), d.Packages.end(), id) == d.Packages.end() || rng_.PerMille(20))
                d.Packages.push_back(id);
        }
        const uint32_t conv = rng_.Below(1000);
        // Converters: 85% none, 12% one and 3% two, picked with replacement so two may match.
        // converters_ must be non-empty, which Generate ensures.
        const int converters = conv < 850 ? 0 : conv < 970 ? 1 : 2;
        for (int i = 0; i < converters; ++i)
            d.Converters.push_back(converters_[rng_.Below(uint32_t(converters_.size()))]);
    }

    void PickHardware(DeviceSpec& d) {
        // Walks the table, subtracting weights until roll falls inside one. Roll 430 passes the
        // socket (400) and leaves 30, which is below 60, so adapter 1 is chosen. Since roll <
        // adapterWeights_, the loop always breaks on some adapter.
        uint32_t roll = rng_.Below(adapterWeights_);
        const AdapterInfo* a = &Adapters[0];
        for (const AdapterInfo& candidate : Adapters) {
            if (roll < candidate.Weight) {
                a = &candidate;
                break;
            }
            roll -= candidate.Weight;
        }
        d.AdapterId = a->Id;
        // Matches the board records Generate writes: boards 0..Boards-1 for adapter 10 and
        // 1..Boards for the others.
        if (a->Id == 10) {
            d.BoardId = uint8_t(rng_.Below(uint32_t(a->Boards))); // board 0 is a real board here
        } else if (a->Boards > 0 && rng_.PerMille(450)) {
            // Other adapters with boards name one 45% of the time; otherwise BoardId keeps
            // DeviceSpec's own value.
            d.BoardId = uint8_t(1 + rng_.Below(uint32_t(a->Boards)));
        }
        // Overrides any board chosen above, including on adapters with no boards.
        if (rng_.PerMille(2)) d.BoardId = 99; // a board the catalogue does not list
    }

    Rng& rng_;
    const std::vector<PackageInfo>& packages_;
    const std::vector<uint16_t>& converters_;
    // Per-family indexes into packages_, not package ids.
    std::vector<uint32_t> byFamily_[FamilyCount];
    uint32_t adapterWeights_ = 0;
    // The last help topic handed out; 0 means none yet.
    uint16_t lastHelp_ = 0;
    // Only grows; the modulo in Make keeps the topic ids it produces nonzero.
    uint32_t helpCounter_ = 1000;
};

} // namespace

chip::ChipWriter Generate(const Options& options) {
    // Every draw below comes from this one Rng in a fixed order: packages, converters,
    // manufacturer names, shares, then devices. Moving a call changes every later record for the
    // same seed.
    Rng rng(options.Seed);
    ChipWriter w;
    w.Version("5.91 (2026-11-02)").Lead(0x51);

    for (const char* name : TypeNames)
        w.Type(name);
    static const char* const drivers[] = {"drv27",   "drv28",    "drv29",   "drv24",   "drv93",  "drv25",
                                          "drvpic",  "drv51",    "drvavr",  "drvhc11", "drvgal", "drvcpld",
                                          "drvsram", "drvnvram", "drvprom", "drvcfg",  "drvmsp", "drvstm"};
    for (const char* name : drivers)
        w.DeviceDriver(name);

    for (const AdapterInfo& a : Adapters)
        w.Adapter(a.Id, a.Name);
    // Adapter 10 numbers its boards from 0 and the others from 1, the same ranges PickHardware
    // draws from.
    for (const AdapterInfo& a : Adapters) {
        const int first = a.Id == 10 ? 0 : 1;
        for (int b = first; b < first + a.Boards; ++b)
            w.Board(a.Id, uint8_t(b),
                    (a.Id == 10 && b == 0
                         ? std::string("DB-10/0 base board")
                         : "DB-" + std::to_string(a.Id) + "/" + std::to_string(b) + " socket board"));
    }

    // The package count grows with the device count. 1,000 devices give 30 + 0 + (0..39), so
    // 30..69; from 850,000 devices on, the min caps it at 200. The Below(40) draw happens in every
    // case.
    const uint32_t packageCount = 30 + std::min<uint32_t>(170, options.Devices / 5000 + rng.Below(40));
    const std::vector<PackageInfo> packages = Packages(rng, packageCount);
    for (const PackageInfo& p : packages)
        w.Package(p.Id, p.Name);

    std::vector<uint16_t> converters;
    static const char* const from[] = {"PLCC32", "PLCC44", "TSOP48", "TSOP32", "SOIC8",
                                       "SOIC16", "QFP44",  "BGA48",  "SSOP28", "QFN32"};
    static const char* const to[] = {"DIP32", "DIP40", "DIP48", "DIP8", "DIP16", "DIP28"};
    for (const char* f : from)
        for (const char* t : to) {
            if (rng.PerMille(500)) continue;
            // Ids step by 37 for each kept converter, plus an offset under 30, so they rise
            // strictly and never collide. Even with all 60 pairs kept, the last is at most 100 +
            // 59·37 + 29 = 2312.
            const uint16_t id = uint16_t(100 + converters.size() * 37 + rng.Below(30));
            converters.push_back(id);
            w.Converter(id, std::string("CNV-") + f + "-" + t);
        }
    // When every pair was skipped (each had a 50% chance), one fixed converter keeps converters
    // non-empty for DeviceMaker's draws.
    if (converters.empty()) {
        converters.push_back(100);
        w.Converter(100, "CNV-PLCC32-DIP32");
    }

    const std::vector<std::string> mfrs = MfrNames(rng, options.Manufacturers);
    // shares has one entry per requested manufacturer, and MfrNames returns exactly that many
    // names, so shares[m] below lines up with mfrs[m].
    const std::vector<uint32_t> shares = DeviceShares(rng, options.Devices, options.Manufacturers);
    DeviceMaker maker(rng, packages, converters);
    // The revision's choices come from a source of their own, so that every device is made as in the
    // seed's catalogue.
    Rng revise(options.Seed * 0x9E3779B97F4A7C15ull + options.Revision);
    // Takes d by value, so the revision's edits and the extra device change only this copy.
    auto writeDevice = [&](DeviceSpec d) {
        // With Revision 0, no revise draw is made and roll 1000 skips every branch, so the output
        // is the seed's own catalogue.
        const uint32_t roll = options.Revision ? revise.Below(1000) : 1000;
        // Rolls 0..9 drop the device, 10..19 raise its level, 20..29 move it to a uniformly chosen
        // adapter with board 0, and 30..39 add a copy. A device with Level 3 and roll 15 is
        // written with Level 4. Make has already drawn from rng, so a dropped device leaves later
        // devices unchanged.
        if (roll < 10) return;
        if (roll < 20) d.Level = uint8_t(d.Level + 1);
        if (roll >= 20 && roll < 30) {
            d.AdapterId = Adapters[revise.Below(uint32_t(std::size(Adapters)))].Id;
            d.BoardId = 0;
        }
        w.Device(d);
        // The copy is written right after the original, with "-R" and the revision number
        // appended, as in "W25Q64JV-R2".
        if (roll >= 30 && roll < 40) {
            d.Part += "-R" + std::to_string(options.Revision);
            w.Device(d);
        }
    };
    for (size_t m = 0; m < mfrs.size(); ++m) {
        // The manufacturer record comes first and its devices follow directly; a manufacturer
        // whose share is 0 is written with no devices.
        w.Mfr(mfrs[m]);
        // Each manufacturer makes a few families; runs of one family keep like parts together.
        int families[3];
        // Three draws that may repeat, so a manufacturer can have one, two or three families.
        for (int& f : families)
            f = int(rng.Below(FamilyCount));
        int family = families[0];
        for (uint32_t i = 0; i < shares[m]; ++i) {
            // Each device has a 10% chance to switch to one of the three families, possibly the
            // same one, so families come in runs.
            if (rng.PerMille(100)) family = families[rng.Below(3)];
            writeDevice(maker.Make(family));
        }
    }

    static const char* const archDrivers[] = {"ARCH-8051", "ARCH-PIC14",  "ARCH-PIC16", "ARCH-AVR",
                                              "ARCH-HC11", "ARCH-MSP430", "ARCH-STM8",  "ARCH-ARM"};
    // Arch-driver records go after all devices, just before End.
    for (const char* name : archDrivers)
        w.ArchDriver(name);
    // The returned writer is written out by the caller with WriteFile.
    w.End();
    return w;
}

} // namespace chipgen
