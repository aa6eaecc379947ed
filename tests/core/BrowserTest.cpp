// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/ThreadPriority.h"
#include "core/browser/DeviceBrowser.h"
#include "core/catalogue/ChipWriter.h"
#include "support/CatalogueFixture.h"
#include "tools/chipgen/Generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

using chip::ChipWriter;
using chip::DeviceSpec;
using testsupport::LoadedCatalogue;

namespace {

// Maps each reference to its device's part name, in list order, so a search or sort result can be
// compared with a plain list of names.
std::vector<std::string> Parts(const chip::Catalogue& c, const chip::DeviceRefList& refs) {
    std::vector<std::string> out;
    for (const auto& r : refs)
        out.emplace_back(c.PartName(r.Device));
    return out;
}
using Strings = std::vector<std::string>;

// --- hardware filters ---------------------------------------------------------------------------------

ChipWriter FilterFixture() {
    // Adapter records 1, 2, 255 and 7 (the last with a 140-byte name), boards keyed by adapter and
    // board id, and packages 10, 0xFFFF and 11; this record order fixes the box positions the
    // tests use.
    ChipWriter w;
    w.Adapter(1, "A1")
        .Adapter(2, "A2")
        .Adapter(255, "A255")
        .Adapter(std::string(1, 7)[0], std::string(140, 'L'));
    w.Board(1, 5, "B1-5").Board(2, 5, "B2-5").Board(9, 6, "B9-6");
    w.Package(10, "DIP8").Package(0xFFFF, "PFFFF").Package(11, "SOIC8");
    w.Device({.Part = "ORPHAN", .AdapterId = 1}); // before every manufacturer
    w.Mfr("M1");
    w.Device({.Part = "P1", .AdapterId = 1, .BoardId = 5, .Packages = {10}});
    w.Device({.Part = "P2", .AdapterId = 2, .BoardId = 5, .Packages = {11, 10}});
    // P3 has no board and no packages, so any board or package filter drops it.
    w.Device({.Part = "P3", .AdapterId = 2, .BoardId = 0});
    w.Mfr("M2");
    // Adapter 9 has no adapter record, though its board B9-6 exists.
    w.Device({.Part = "P4", .AdapterId = 9, .BoardId = 6, .Packages = {11}});
    return w;
}

TEST(HardwareFilters, CandidatesPerFilter) {
    LoadedCatalogue l(FilterFixture());
    const chip::Catalogue& c = l.Cat;
    // Positions index each box's items in record order: adapter position 1 is A2, package position
    // 1 is 0xFFFF and position 2 is SOIC8. A position of -1 selects nothing and gives the same
    // rows as All. ORPHAN, written before any manufacturer, is in no candidate list.
    const chip::FilterPositions all = chip::AllPositions(c);
    struct Case {
        const char* what;
        chip::FilterPositions pos;
        Strings parts;
    } cases[] = {
        {"all", all, {"P1", "P2", "P3", "P4"}},
        {"no selection anywhere", {-1, -1, -1}, {"P1", "P2", "P3", "P4"}},
        {"adapter 2", {1, all.DB, all.PackageSelect}, {"P2", "P3"}},
        {"adapter 255 filters nothing", {2, all.DB, all.PackageSelect}, {"P1", "P2", "P3", "P4"}},
        {"board id 5 of any adapter", {all.Adapter, 0, all.PackageSelect}, {"P1", "P2"}},
        {"package 10", {all.Adapter, all.DB, 0}, {"P1", "P2"}},
        {"package 0xFFFF filters nothing", {all.Adapter, all.DB, 1}, {"P1", "P2", "P3", "P4"}},
        {"adapter and package", {1, all.DB, 2}, {"P2"}},
    };
    chip::DeviceRefList list;
    for (const Case& k : cases) {
        // The same list is passed each time, and after each call it holds only that case's
        // devices.
        chip::BuildCandidates(c, k.pos, list);
        EXPECT_EQ(Parts(c, list), k.parts) << k.what;
    }
    chip::BuildCandidates(c, all, list);
    // The fourth candidate is P4, whose reference carries M2's manufacturer record.
    EXPECT_EQ(c.Manufacturer(list[3].Mfr).Name(), "M2");
    EXPECT_EQ(list[0].Ordinal, 1u) << "ordinals count every device, the orphan too";
}

TEST(HardwareFilters, BoxItems) {
    LoadedCatalogue l(FilterFixture());
    const auto adapters = chip::FilterBoxItems(l.Cat, chip::TagAdapter);
    ASSERT_EQ(adapters.size(), 5u);
    // The 140-byte name of the adapter with id 7 is cut to 128 bytes in the box, and All comes
    // after the four adapter records.
    EXPECT_EQ(adapters[3], std::string(128, 'L'));
    EXPECT_EQ(adapters[4], "All");
    EXPECT_EQ(chip::FilterBoxItems(l.Cat, chip::TagPackageSelect).back(), "All");
    // A catalogue without boards still offers the All item.
    LoadedCatalogue empty(ChipWriter().Mfr("M").Device({.Part = "D"}));
    EXPECT_EQ(chip::FilterBoxItems(empty.Cat, chip::TagDB), std::vector<std::string_view>{"All"});
}

TEST(HardwareFilters, Cascade) {
    LoadedCatalogue l(FilterFixture());
    const chip::Catalogue& c = l.Cat;
    const chip::FilterPositions all = chip::AllPositions(c); // {4, 3, 3}
    // Before and after are box positions. Choosing board position 1, B2-5, selects its adapter 2,
    // which is adapter position 1. Board position 2, B9-6, belongs to adapter 9, which has no
    // record, so the adapter box goes to -1.
    struct Case {
        const char* what;
        int tag;
        chip::FilterPositions before, after;
    } cases[] = {
        {"an adapter resets board and package", chip::TagAdapter, {1, 0, 2}, {1, all.DB, all.PackageSelect}},
        {"All in the adapter box likewise",
         chip::TagAdapter,
         {all.Adapter, 0, 2},
         {all.Adapter, all.DB, all.PackageSelect}},
        {"a package resets the board only", chip::TagPackageSelect, {1, 0, 2}, {1, all.DB, 2}},
        {"a board selects its adapter and resets the package",
         chip::TagDB,
         {0, 1, 2},
         {1, 1, all.PackageSelect}},
        {"a board whose adapter has no record", chip::TagDB, {0, 2, 2}, {-1, 2, all.PackageSelect}},
        {"All in the board box changes nothing", chip::TagDB, {1, all.DB, 2}, {1, all.DB, 2}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(chip::Cascade(c, k.tag, k.before), k.after) << k.what;
}

// --- name search ----------------------------------------------------------------------------------------

TEST(NameSearch, SplitWords) {
    // Words are split at spaces only, so a tab stays inside its word (x\t c gives X\t and C). The
    // leading \x01\x02 bytes yield no word. Only a to z are raised, so the byte \xe9 passes
    // unchanged.
    struct Case {
        std::string text;
        Strings words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"abc", {"ABC"}},
        {"  ab   cd ", {"AB", "CD"}},
        {"a\tb c", {"A\tB", "C"}},
        {"x\t c", {"X\t", "C"}},
        {"\x01\x02zz", {"ZZ"}},
        {"\xe9t\xe9", {"\xe9T\xe9"}},
    };
    for (const Case& k : cases) {
        Strings words;
        chip::SplitWords(k.text, words);
        EXPECT_EQ(words, k.words) << k.text;
    }
}

// A word matches only through its first occurrence in the key, which must open the key or follow a
// space. TI is found in TEXAS TI but not in STI TI, whose first TI sits inside STI. A word longer
// than the key and an empty word never match.
TEST(NameSearch, WordStartRule) {
    struct Case {
        std::string word, key;
        bool match;
    } cases[] = {
        {"TI", "TI", true},           {"TI", "STI TI", false},      {"TI", "TEXAS TI", true},
        {"MICRO", "MICROCHIP", true}, {"CD", "ABCD", false},        {"ABCDE", "ABCD", false},
        {"", "ABC", false},           {"CHIP", "MICRO CHIP", true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(chip::IsWordStartMatch(k.word, k.key), k.match) << k.word << " in " << k.key;
}

// Two separate Atmel records, a manufacturer name over 32 bytes, an accented manufacturer and
// part, and a manufacturer without devices written last.
ChipWriter SearchFixture() {
    ChipWriter w;
    w.Mfr("Atmel").Device({.Part = "AT28C256"}).Device({.Part = "at89c51"}).Device({.Part = "ABC123"});
    w.Mfr("Micro Chip Tech").Device({.Part = "PIC16F84"}).Device({.Part = "24LC256"});
    w.Mfr("ABCD Semi").Device({.Part = "XCD5"});
    w.Mfr("Atmel").Device({.Part = "AT24C02"}); // same name, another record
    w.Mfr("\xc9lan").Device({.Part = "\xe9X1"});
    w.Mfr("A Very Long Manufacturer Name That Runs On").Device({.Part = "LONG1"});
    w.Mfr("Ghost Corp"); // no device: removed by the empty-manufacturer rule? no, the last one stays
    return w;
}

// One search with its expected part names and manufacturer-list entries. An empty mfrs is checked
// only when parts is empty too.
struct SearchCase {
    const char* what;
    std::string text;
    bool orMode;
    Strings parts;
    Strings mfrs;
};

// One browser serves every case. Candidates are built once, from all positions unless pos is
// given, and each search replaces the previous one's results.
void RunSearchCases(const std::vector<SearchCase>& cases, const chip::FilterPositions* pos = nullptr) {
    LoadedCatalogue l(SearchFixture());
    chip::DeviceBrowser b(l.Cat);
    b.BuildCandidates(pos ? *pos : chip::AllPositions(l.Cat));
    for (const SearchCase& k : cases) {
        b.RunNameSearch(k.text, k.orMode);
        EXPECT_EQ(Parts(l.Cat, b.Found.FoundList), k.parts) << k.what;
        Strings mfrs(b.Found.MfrList.begin(), b.Found.MfrList.end());
        if (!k.mfrs.empty() || k.parts.empty()) {
            EXPECT_EQ(mfrs, k.mfrs) << k.what;
        }
    }
}

// atm is a manufacturer word, as it starts ATMEL, so it takes both Atmel records. CD lies inside
// ABCD, so it stays a part word and finds XCD5. In Or mode AT still names Atmel, which leaves 256
// as the only part word. The manufacturer list shows the long name by its first 32 bytes, and
// runs, which lies past them, finds nothing. Only a to z are raised, so \xe9x1 finds \xe9X1 but
// \xc9X1 does not. A part word over 32 characters empties an And search and adds nothing in Or.
const std::vector<SearchCase> SearchCases = {
    {"empty text finds every candidate",
     "",
     false,
     {"AT28C256", "at89c51", "ABC123", "PIC16F84", "24LC256", "XCD5", "AT24C02", "\xe9X1", "LONG1"},
     {"Atmel", "Micro Chip Tech", "ABCD Semi", "Atmel", "\xc9lan", "A Very Long Manufacturer Name Th"}},
    {"spaces only",
     "   ",
     false,
     {"AT28C256", "at89c51", "ABC123", "PIC16F84", "24LC256", "XCD5", "AT24C02", "\xe9X1", "LONG1"},
     {}},
    {"manufacturer word, any case",
     "atm",
     false,
     {"AT28C256", "at89c51", "ABC123", "AT24C02"},
     {"Atmel", "Atmel"}},
    {"manufacturer word at an inner word start", "chip", false, {"PIC16F84", "24LC256"}, {"Micro Chip Tech"}},
    {"word inside a manufacturer word stays a part word", "CD", false, {"XCD5"}, {"ABCD Semi"}},
    {"part word, lower case in the catalogue", "C5", false, {"at89c51"}, {"Atmel"}},
    {"two part words, And", "28 256", false, {"AT28C256"}, {}},
    {"two part words, Or", "28C C02", true, {"AT28C256", "AT24C02"}, {}},
    {"a manufacturer word is never a part word, in Or mode too", "AT 256", true, {"AT28C256"}, {}},
    {"manufacturer and part word", "micro 256", false, {"24LC256"}, {"Micro Chip Tech"}},
    {"two manufacturer words select either",
     "atmel abcd",
     false,
     {"AT28C256", "at89c51", "ABC123", "XCD5", "AT24C02"},
     {}},
    {"overlapping part words", "28C 8C2", false, {"AT28C256"}, {}},
    {"a word typed twice", "256 256", false, {"AT28C256", "24LC256"}, {}},
    {"a word longer than 32 characters in And", "256 " + std::string(33, 'X'), false, {}, {}},
    {"a word longer than 32 characters in Or", "C02 " + std::string(33, 'X'), true, {"AT24C02"}, {}},
    {"accented letters match only in their stored case", "\xe9x1", false, {"\xe9X1"}, {}},
    {"accented letters in another case", "\xc9X1", false, {}, {}},
    {"a manufacturer word of a manufacturer without devices", "ghost", false, {}, {}},
    {"a manufacturer name is searched in its first 32 characters only", "runs", false, {}, {}},
    {"nothing found", "ZZZ", false, {}, {}},
    {"one character", "x", false, {"XCD5", "\xe9X1"}, {}},
    {"one character or two", "x 02", true, {"XCD5", "AT24C02", "\xe9X1"}, {}},
};

TEST(NameSearch, Cases) {
    RunSearchCases(SearchCases);
}

TEST(NameSearch, SameResultsWhenFewDevicesAreCandidates) {
    // With a narrow candidate list the part words are tested per candidate instead of by one sweep.
    LoadedCatalogue l(SearchFixture());
    chip::DeviceBrowser b(l.Cat);
    chip::DeviceRefList narrow{chip::DeviceRef{l.Cat.ChipSequence[0], l.Cat.ChipSequence[1], 0}};
    b.CandidateList = narrow;
    for (const char* text : {"AT 256", "256", "ZZ", "atmel 28"}) {
        for (bool orMode : {false, true}) {
            b.RunNameSearch(text, orMode);
            chip::SearchResult viaSweep;
            chip::DeviceRefList all;
            // The reference searches every candidate with the same index, text and mode.
            chip::BuildCandidates(l.Cat, chip::AllPositions(l.Cat), all);
            chip::RunNameSearch(l.Cat, b.Index(), all, text, orMode, viaSweep);
            const bool inSweep =
                std::any_of(viaSweep.FoundList.begin(), viaSweep.FoundList.end(),
                            [&](const chip::DeviceRef& r) { return r.Device == narrow[0].Device; });
            // The narrow search must find its one device exactly when the full search finds it.
            EXPECT_EQ(b.Found.FoundList.size() == 1, inSweep) << text << (orMode ? " Or" : " And");
        }
    }
}

TEST(NameSearch, ALongListSearchedInTwoPartsFindsWhatEachCandidateTestFinds) {
    // Enough candidates for the search to cut the list in two and run the halves at once; few
    // manufacturers, so that one manufacturer's rows run across the cut. Searched a thousand candidates
    // at a time, the search tests each candidate on its own: the same rows must come out, and the
    // manufacturer list must name each run of rows of one manufacturer record once.
    LoadedCatalogue l(chipgen::Generate({.Devices = 70000, .Manufacturers = 3, .Seed = 4}));
    chip::DeviceBrowser b(l.Cat);
    b.BuildCandidates(chip::AllPositions(l.Cat));
    ASSERT_EQ(b.CandidateList.size(), 70000u);
    for (const char* text : {"", "2", "28", "28C", "C51 256", "QQZZQ", "AT2 C51", "a"}) {
        for (bool orMode : {false, true}) {
            const std::string what = std::string("'") + text + (orMode ? "' Or" : "' And");
            b.RunNameSearch(text, orMode);
            chip::DeviceRefList expected;
            // The reference searches the candidates in slices of 1000, each on its own, and joins
            // the finds in order. The one long search must produce the same list.
            for (size_t from = 0; from < b.CandidateList.size(); from += 1000) {
                const chip::DeviceRefList chunk(
                    b.CandidateList.begin() + std::ptrdiff_t(from),
                    b.CandidateList.begin() + std::ptrdiff_t(std::min(from + 1000, b.CandidateList.size())));
                chip::SearchResult part;
                chip::RunNameSearch(l.Cat, b.Index(), chunk, text, orMode, part);
                expected.insert(expected.end(), part.FoundList.begin(), part.FoundList.end());
            }
            EXPECT_EQ(b.Found.FoundList, expected) << what;
            Strings mfrs;
            // A manufacturer name, cut to KeyLength bytes, enters the expected list at the first
            // row and wherever the manufacturer record changes from the row before.
            for (size_t i = 0; i < expected.size(); ++i)
                if (i == 0 || expected[i].Mfr != expected[i - 1].Mfr)
                    mfrs.emplace_back(l.Cat.Manufacturer(expected[i].Mfr).Name().substr(0, chip::KeyLength));
            EXPECT_EQ(Strings(b.Found.MfrList.begin(), b.Found.MfrList.end()), mfrs) << what;
            // A candidate list used once (taken over by a search without words) gives the same.
            chip::SearchResult once;
            // A temporary copy of the candidates is passed here, and its results must equal the
            // browser's in both lists.
            chip::RunNameSearch(l.Cat, b.Index(), chip::DeviceRefList(b.CandidateList), text, orMode, once);
            EXPECT_EQ(once.FoundList, b.Found.FoundList) << what;
            EXPECT_EQ(once.MfrList, b.Found.MfrList) << what;
        }
    }
}

TEST(NameSearch, ManufacturerWordsFindTheRowsOfTheManufacturersTheyName) {
    // Many manufacturers, so that a manufacturer word takes some runs of rows and passes over the rest;
    // the candidates of every device and of one adapter only. Each row is checked on its own: its
    // manufacturer must be named by a manufacturer word, and its part key must hold the part words as the
    // mode asks.
    LoadedCatalogue l(chipgen::Generate({.Devices = 20000, .Manufacturers = 400, .Seed = 5}));
    chip::DeviceBrowser b(l.Cat);
    // Takes the key's text up to its first space, or the whole key when it has none, since find
    // then gives npos and substr takes everything.
    auto firstWord = [&](size_t m) {
        const std::string_view key = b.Index().MfrKey(m);
        return std::string(key.substr(0, key.find(' ')));
    };
    // Words are taken from the keys at index positions 0 and 250.
    const std::string one = firstWord(0), other = firstWord(250);
    chip::FilterPositions oneAdapter = chip::AllPositions(l.Cat);
    // The second pass keeps only the candidates of adapter position 1.
    oneAdapter.Adapter = 1;
    for (const chip::FilterPositions& pos : {chip::AllPositions(l.Cat), oneAdapter}) {
        b.BuildCandidates(pos);
        for (const std::string& text :
             {one, one.substr(0, 1), other + " 2", one + " " + other, one.substr(0, 1) + " C 2"}) {
            for (bool orMode : {false, true}) {
                const std::string what = "'" + text + (orMode ? "' Or" : "' And");
                std::vector<std::string> mfrWords, partWords;
                // Each typed word is raised and classed as a manufacturer word or a part word, as
                // the expected rows need.
                for (std::string_view typed : chip::SplitTypedWords(text)) {
                    const std::string word = chip::UpperAZ(typed);
                    (chip::IsManufacturerWord(b.Index(), word) ? mfrWords : partWords).push_back(word);
                }
                // With no manufacturer word the check below would reject every row, so each text
                // must yield one.
                ASSERT_FALSE(mfrWords.empty()) << what;
                // With no part words the test is built on a placeholder "-" and never asked,
                // because the loop then skips the part test.
                const chip::PartWordTest parts(partWords.empty() ? std::vector<std::string>{"-"} : partWords,
                                               orMode);
                chip::DeviceRefList expected;
                for (const chip::DeviceRef& c : b.CandidateList) {
                    // A row's manufacturer key is found through the index position of its
                    // manufacturer record.
                    const std::string_view key = b.Index().MfrKey(b.Index().MfrPosition(c.Mfr));
                    if (std::none_of(mfrWords.begin(), mfrWords.end(),
                                     [&](const std::string& w) { return chip::IsWordStartMatch(w, key); }))
                        continue;
                    if (!partWords.empty() && !parts.MatchesPart(l.Cat, c.Device)) continue;
                    expected.push_back(c);
                }
                b.RunNameSearch(text, orMode);
                EXPECT_EQ(b.Found.FoundList, expected) << what;
                // Each text must take some rows and leave others, so the comparison is not passed
                // by all rows or by none.
                EXPECT_FALSE(expected.empty()) << what;
                EXPECT_LT(expected.size(), b.CandidateList.size()) << what;
            }
        }
    }
}

TEST(NameSearch, StatusText) {
    EXPECT_EQ(chip::StatusText(12, 340), "12 Mfr., 340 Parts Found.");
    EXPECT_EQ(chip::StatusText(0, 0), "0 Mfr., 0 Parts Found.");
}

// --- rows and sorting -----------------------------------------------------------------------------------

ChipWriter RowFixture() {
    ChipWriter w;
    // Two types (indexes 0 and 1), adapters 1 and 2, board 3 of adapter 1, packages 1 and 2, and
    // converter 7.
    w.Type("EPROM").Type("Flash").Adapter(1, "ADP1").Adapter(2, "adp2").Board(1, 3, "SB-3");
    w.Package(1, "DIP8").Package(2, "SOIC8").Converter(7, "CNV7");
    w.Mfr("beta").Device(
        {.Part = "b10", .AdapterId = 1, .BoardId = 3, .Packages = {2, 1}, .TypeIndex = 1, .Level = 9});
    w.Mfr("Alpha").Device({.Part = "A2", .AdapterId = 2, .Packages = {1}, .Converters = {7}, .Level = 8});
    // 9z points at type 5 and board 4, neither of which exists, and has the top level 255.
    w.Device({.Part = "9z", .AdapterId = 1, .BoardId = 4, .TypeIndex = 5, .Level = 255});
    // Adapter 3 has no record.
    w.Mfr("Zeta").Device({.Part = "A10", .AdapterId = 3, .Level = 0});
    return w;
}

TEST(DeviceRows, RowTexts) {
    LoadedCatalogue l(RowFixture());
    chip::DeviceBrowser b(l.Cat);
    b.BuildCandidates(chip::AllPositions(l.Cat));
    b.RunNameSearch("", false);
    const chip::DeviceRow r0 = b.Row(0);
    // Packages are joined in the device's own order, level 9 shows as 10, and type index 1 is
    // Flash. b10 has no converter, so that text is empty.
    EXPECT_EQ(r0.Text,
              (std::array<std::string, 8>{"beta", "b10", "SOIC8, DIP8", "SB-3", "", "ADP1", "10", "Flash"}));
    EXPECT_FALSE(r0.Error);
    const chip::DeviceRow r2 = b.Row(2);
    // Level 255 shows as 256 and the missing board as not found. The out-of-range type gives an
    // empty text plus an error naming the index 5.
    EXPECT_EQ(r2.Text, (std::array<std::string, 8>{"Alpha", "9z", "", "not found", "", "ADP1", "256", ""}));
    ASSERT_TRUE(r2.Error);
    EXPECT_EQ(*r2.Error, "List index out of bounds (5)");
    // A10, whose adapter 3 has no record, shows none for its board and an empty adapter.
    EXPECT_EQ(b.Row(3).Text[chip::ColBoard], "none");
    EXPECT_EQ(b.Row(3).Text[chip::ColAdapter], "");
}

TEST(DeviceRows, HeaderClicksAlternateAndSkip) {
    LoadedCatalogue l(RowFixture());
    chip::DeviceBrowser b(l.Cat);
    b.BuildCandidates(chip::AllPositions(l.Cat));
    b.RunNameSearch("", false);

    auto click = [&](int column, bool adapterAll = true, bool dbAll = true) {
        return b.ColumnClick(column, adapterAll, dbAll);
    };
    // The first click on a column gives glyph 1 and the descending order. In byte order 9 comes
    // before A, which comes before b, and A10 comes before A2 since 1 is below 2.
    auto res = click(chip::ColPartNumber);
    EXPECT_EQ(res.Glyph, 1);
    EXPECT_EQ(Parts(l.Cat, b.Found.FoundList), (Strings{"b10", "A2", "A10", "9z"})) << "descending, bytes";
    res = click(chip::ColPartNumber);
    EXPECT_EQ(res.Glyph, 2);
    EXPECT_EQ(Parts(l.Cat, b.Found.FoundList), (Strings{"9z", "A10", "A2", "b10"}));

    // The order is by level: 255, 9, 8, then 0.
    click(chip::ColLevel); // first click: descending by number
    EXPECT_EQ(Parts(l.Cat, b.Found.FoundList), (Strings{"9z", "b10", "A2", "A10"}));
    click(chip::ColLevel);
    EXPECT_EQ(Parts(l.Cat, b.Found.FoundList), (Strings{"A10", "A2", "b10", "9z"}))
        << "level 9 after level 8";

    const auto before = b.Found.FoundList;
    // With a specific adapter chosen, the adapter column does not sort: the glyph is -1 and the
    // list is unchanged, though it becomes the sort column. A board column click with a specific
    // board is skipped the same way.
    res = click(chip::ColAdapter, /*adapterAll=*/false);
    EXPECT_FALSE(res.Sorted);
    EXPECT_EQ(res.Glyph, -1);
    EXPECT_EQ(b.Sort.SortColumn, chip::ColAdapter);
    EXPECT_EQ(b.Sort.SortDirection[chip::ColAdapter], -1) << "a skipped click keeps the direction";
    EXPECT_EQ(Parts(l.Cat, b.Found.FoundList), Parts(l.Cat, before));
    EXPECT_FALSE(click(chip::ColBoard, true, /*dbAll=*/false).Sorted);
    EXPECT_TRUE(click(chip::ColAdapter).Sorted);

    b.Found.FoundList.clear();
    res = click(chip::ColType);
    EXPECT_TRUE(res.Sorted) << "an empty list still gets the glyph and flips the direction";
    EXPECT_EQ(res.Glyph, 1);
    EXPECT_EQ(b.Sort.SortDirection[chip::ColType], 1);
}

TEST(DeviceRows, PreparedSortAgreesWithCompareRows) {
    // Random catalogue; every column in both directions: consecutive rows never compare out of order.
    std::mt19937 rng(7);
    ChipWriter w;
    // Names include the empty one, both cases of a letter, a high byte and the pair a and aa,
    // picked at random for each record.
    const char* names[] = {"", "a", "A", "ab", "B", "b", "\xe9", "Z", "aa"};
    for (int i = 0; i < 6; ++i)
        w.Type(names[i]);
    for (int i = 0; i < 5; ++i)
        w.Adapter(uint8_t(i), names[rng() % 9]);
    for (int i = 0; i < 8; ++i)
        w.Board(uint8_t(rng() % 5), uint8_t(rng() % 4), names[rng() % 9]);
    for (int i = 0; i < 6; ++i)
        w.Package(uint16_t(i), names[rng() % 9]).Converter(uint16_t(i), names[rng() % 9]);
    for (int m = 0; m < 12; ++m) {
        w.Mfr(names[rng() % 9] + std::string("m"));
        for (int d = 0; d < 20; ++d) {
            // Parts are random, and ids reach past the records written (adapter 5, package and
            // converter 6, type 6), so rows with missing records are sorted too.
            DeviceSpec s;
            for (int k = 0, n = int(rng() % 10); k < n; ++k)
                s.Part += "aAbB9z\xe9"[rng() % 7];
            s.AdapterId = uint8_t(rng() % 6);
            s.BoardId = uint8_t(rng() % 4);
            for (int k = 0, n = int(rng() % 3); k < n; ++k)
                s.Packages.push_back(uint16_t(rng() % 7));
            for (int k = 0, n = int(rng() % 3); k < n; ++k)
                s.Converters.push_back(uint16_t(rng() % 7));
            s.TypeIndex = uint16_t(rng() % 7);
            s.Level = uint8_t(rng() % 12);
            w.Device(s);
        }
    }
    LoadedCatalogue l(w);
    chip::DeviceBrowser b(l.Cat);
    b.BuildCandidates(chip::AllPositions(l.Cat));
    b.RunNameSearch("", false);
    // The found list; the same rows made without ordinals (all 0); and every row twice.
    chip::DeviceRefList bare = b.Found.FoundList, twice = b.Found.FoundList;
    for (chip::DeviceRef& r : bare)
        r.Ordinal = 0;
    twice.insert(twice.end(), b.Found.FoundList.begin(), b.Found.FoundList.end());
    for (const chip::DeviceRefList* list : {&b.Found.FoundList, &bare, &twice}) {
        for (int column = 0; column < chip::ColumnCount; ++column) {
            for (int dir : {1, -1}) {
                chip::DeviceRefList rows = *list;
                chip::SortRows(l.Cat, rows, column, dir);
                chip::SortState s;
                s.SortColumn = column;
                s.SortDirection[size_t(column)] = dir;
                // Under CompareRows with the same column and direction, no row may follow a row it
                // should precede.
                for (size_t i = 1; i < rows.size(); ++i)
                    ASSERT_LE(chip::CompareRows(l.Cat, s, rows[i - 1], rows[i]), 0)
                        << "list of " << list->size() << " rows, column " << column << " dir " << dir;
            }
        }
    }
    // Ranks prepared on a thread of their own while this one asks for them are those built on demand;
    // ranks whose owner goes while they are being prepared stop cleanly.
    chip::SortRanks background(l.Cat);
    background.PrepareInBackground();
    // Columns are asked for from last to first while the background thread prepares them. Each
    // answer must equal ranks built fresh on demand.
    for (int column = chip::ColumnCount - 1; column >= 0; --column)
        EXPECT_EQ(background.Of(column), chip::SortRanks(l.Cat).Of(column)) << "column " << column;
    for (int i = 0; i < 4; ++i)
        chip::SortRanks(l.Cat).PrepareInBackground();
}

#if defined(__linux__)
TEST(DeviceRows, RanksArePreparedInTheIdleClass) {
    // A core that runs only the ranks' thread counts as free, so that a search's second thread takes it
    // at once; any thread may move itself into that class.
    int policy = -1;
    std::thread([&] {
        chip::LowerThisThreadsPriority();
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
    }).join();
    // SCHED_IDLE is the Linux scheduling class below every normal priority.
    EXPECT_EQ(policy, SCHED_IDLE);
}
#endif

// Texts that agree for thousands of bytes (a long package name listed 255 times, identical part numbers of
// a megabyte, names that differ only far in) sort in every column and both directions: the rows stay a
// permutation of the found list and no two neighbours compare out of order.
TEST(DeviceRows, ALongListSortedOnTwoThreadsAgreesWithCompareRows) {
    // Long enough for the part number sort to read and sort its halves on two threads, for the package
    // and converter sorts to find the lists of their halves on two threads, and for the part numbers'
    // ranks to sort their buckets on two threads; every row twice, so that ties must keep the rows' order
    // across the cut as well. The ranks sort the found list, whose ordinals rise.
    LoadedCatalogue l(chipgen::Generate({.Devices = 70000, .Manufacturers = 30, .Seed = 9}));
    chip::DeviceBrowser b(l.Cat);
    b.BuildCandidates(chip::AllPositions(l.Cat));
    b.RunNameSearch("", false);
    chip::DeviceRefList twice = b.Found.FoundList;
    twice.insert(twice.end(), b.Found.FoundList.begin(), b.Found.FoundList.end());
    for (size_t i = 0; i < twice.size(); ++i)
        twice[i].Ordinal = uint32_t(i); // the position before the sort
    chip::SortRanks ranks(l.Cat);
    for (int column : {chip::ColPartNumber, chip::ColPackage, chip::ColConverter}) {
        for (int dir : {1, -1}) {
            // Each column is sorted once without ranks, on the doubled list, and once with ranks,
            // on the found list.
            for (chip::SortRanks* ranked : {static_cast<chip::SortRanks*>(nullptr), &ranks}) {
                chip::DeviceRefList rows = ranked ? b.Found.FoundList : twice;
                chip::SortRows(l.Cat, rows, column, dir, ranked);
                chip::SortState s;
                s.SortColumn = column;
                s.SortDirection[size_t(column)] = dir;
                const std::string what = "column " + std::to_string(column) + " dir " + std::to_string(dir) +
                                         (ranked ? " ranked" : "");
                for (size_t i = 1; i < rows.size(); ++i) {
                    const int c = chip::CompareRows(l.Cat, s, rows[i - 1], rows[i]);
                    ASSERT_LE(c, 0) << what << " at " << i;
                    // Equal rows must keep their earlier order, which the rising ordinals record.
                    if (c == 0) {
                        ASSERT_LT(rows[i - 1].Ordinal, rows[i].Ordinal) << what << " at " << i;
                    }
                }
            }
        }
    }
}

TEST(DeviceRows, SortsTextsThatAgreeFarIn) {
    const std::string longName(3000, 'P');
    const std::string megabyte(1 << 20, '7');
    const std::string prefix(40, 'x'); // beyond the word levels
    struct Shape {
        const char* name;
        std::function<void(ChipWriter&)> build;
    };
    const Shape shapes[] = {
        {"one 3,000-byte package listed 255 times",
         [&](ChipWriter& w) {
             // The two package names differ only by a trailing Q after 3000 bytes. The devices
             // alternate between 255 copies of package 1 and 255 copies of package 2.
             w.Package(1, longName).Package(2, longName + "Q");
             for (int d = 0; d < 4; ++d)
                 w.Device({.Part = "P", .Packages = std::vector<uint16_t>(255, uint16_t(1 + d % 2))});
         }},
        {"identical 1 MB part numbers",
         [&](ChipWriter& w) {
             w.Device({.Part = megabyte});
             w.Device({.Part = megabyte});
             w.Device({.Part = megabyte + "0"});
         }},
        {"converter lists that differ only at the end",
         [&](ChipWriter& w) {
             // Converter 2 differs from 1 only by a trailing \xff byte, and converter 3 is empty.
             // The first and last devices hold identical 200-entry lists.
             w.Converter(1, longName).Converter(2, longName + "\xff").Converter(3, "");
             w.Device({.Part = "C", .Converters = std::vector<uint16_t>(200, 1)});
             w.Device({.Part = "C", .Converters = std::vector<uint16_t>(200, 2)});
             w.Device({.Part = "C", .Converters = {1, 1, 3}});
             w.Device({.Part = "C", .Converters = std::vector<uint16_t>(200, 1)});
         }},
        {"part numbers that differ past 32 bytes, at every byte and by length",
         [&](ChipWriter& w) {
             // The tail a appears twice for a tie, and the empty tail leaves the bare 40-byte
             // prefix. The two parts after the loop are the first 32 bytes alone and the first 31
             // bytes followed by y.
             for (const char* tail : {"b", "a", "", "\xe9", "ab", "B", "a", "aa", "\x01"})
                 w.Device({.Part = prefix + tail});
             w.Device({.Part = prefix.substr(0, 32)});
             w.Device({.Part = prefix.substr(0, 31) + "y"});
         }},
    };
    for (const Shape& shape : shapes) {
        ChipWriter w;
        w.Adapter(0, "A").Type("T");
        w.Mfr("M");
        shape.build(w);
        LoadedCatalogue l(w);
        chip::DeviceBrowser b(l.Cat);
        b.BuildCandidates(chip::AllPositions(l.Cat));
        b.RunNameSearch("", false);
        ASSERT_GE(b.RowCount(), 3u) << shape.name;
        // Ordering both lists by device record turns the check into one question: did the sort
        // keep exactly the same rows?
        auto byRecord = [](chip::DeviceRefList rows) {
            std::sort(rows.begin(), rows.end(),
                      [](const auto& x, const auto& y) { return x.Device < y.Device; });
            return rows;
        };
        for (int column = 0; column < chip::ColumnCount; ++column) {
            for (int dir : {1, -1}) {
                chip::DeviceRefList rows = b.Found.FoundList;
                chip::SortRows(l.Cat, rows, column, dir);
                ASSERT_EQ(byRecord(rows), byRecord(b.Found.FoundList)) << shape.name << ", column " << column;
                chip::SortState s;
                s.SortColumn = column;
                s.SortDirection[size_t(column)] = dir;
                for (size_t i = 1; i < rows.size(); ++i)
                    ASSERT_LE(chip::CompareRows(l.Cat, s, rows[i - 1], rows[i]), 0)
                        << shape.name << ", column " << column << ", direction " << dir << ", row " << i;
            }
        }
    }
}

TEST(DeviceRows, ManufacturerJump) {
    LoadedCatalogue l(SearchFixture());
    chip::DeviceBrowser b(l.Cat);
    b.BuildCandidates(chip::AllPositions(l.Cat));
    b.RunNameSearch("", false);
    // Atmel's three devices come first, so Micro Chip Tech starts at row 3. The name must match in
    // its stored case.
    EXPECT_EQ(b.FindManufacturerRow("Micro Chip Tech"), 3);
    EXPECT_EQ(b.FindManufacturerRow("micro chip tech"), -1);
    // The long name is found by its first 32 bytes only, and the full name gives -1.
    EXPECT_EQ(b.FindManufacturerRow("A Very Long Manufacturer Name Th"), 8);
    EXPECT_EQ(b.FindManufacturerRow("A Very Long Manufacturer Name That Runs On"), -1);
    // In the current order: after a descending part sort the first Atmel row is at89c51, after the Elan row.
    b.ColumnClick(chip::ColPartNumber, true, true);
    ASSERT_EQ(b.FindManufacturerRow("Atmel"), 1);
    EXPECT_EQ(l.Cat.PartName(b.Found.FoundList[1].Device), "at89c51");
}

} // namespace
