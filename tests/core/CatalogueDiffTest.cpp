// SPDX-License-Identifier: GPL-3.0-or-later
// What changed between two catalogues: rows paired by manufacturer name and part number, repeated rows
// first with first, the compared columns by their texts.
#include "core/output/CatalogueDiff.h"
#include "core/catalogue/ChipWriter.h"
#include "support/CatalogueFixture.h"

#include <gtest/gtest.h>

using chip::ChipWriter;
using testsupport::LoadedCatalogue;

namespace {

// "Manufacturer/Part" of each row; for changed rows "Manufacturer/Part:" and the differing column numbers.
std::vector<std::string> Names(const chip::Catalogue& cat, const chip::DeviceRefList& refs) {
    std::vector<std::string> out;
    for (const chip::DeviceRef& r : refs)
        out.push_back(std::string(cat.Manufacturer(r.Mfr).Name()) + "/" +
                      std::string(cat.PartName(r.Device)));
    return out;
}

// The full hash; every key in one group; a few groups of mixed keys. The results must not change.
constexpr uint64_t HashMasks[] = {~uint64_t(0), 0, 0x3};

ChipWriter Hardware(ChipWriter w) {
    return w.Type("EPROM").Type("Flash").Adapter(1, "ADP1").Adapter(2, "ADP2").Package(1, "DIP8").Package(
        2, "PLCC32");
}

TEST(CatalogueDiff, PairsRowsAndNamesTheChangedColumns) {
    ChipWriter older = Hardware({});
    older.Device({.Part = "ORPHAN"}); // before every manufacturer: no row
    older.Mfr("Atmel")
        .Device({.Part = "AT28C256", .AdapterId = 1, .Level = 2})
        .Device({.Part = "AT28C256", .AdapterId = 1, .Level = 2})
        .Device({.Part = "AT29C010", .Packages = {1}})
        .Device({.Part = "X1"})
        .Device({.Part = "T1", .TypeIndex = 9});
    older.Mfr("Micro").Device({.Part = "24LC256", .Packages = {2, 1}});

    ChipWriter newer = Hardware({});
    newer.Mfr("Atmel")
        .Device({.Part = "at29c010", .Packages = {1}}) // another part number: case counts
        .Device({.Part = "AT29C010", .Packages = {2}})
        .Device({.Part = "AT28C256", .AdapterId = 2, .Level = 3})
        .Device({.Part = "NEW1"})
        .Device({.Part = "T1", .TypeIndex = 1});
    newer.Mfr("Micro").Device({.Part = "24LC256", .Packages = {2, 1}});
    newer.Mfr("Atmel").Device({.Part = "AT28C256", .AdapterId = 1, .Level = 2}); // the second old one

    LoadedCatalogue o(older), n(newer);
    for (uint64_t hashMask : HashMasks) {
        const chip::CatalogueDiff d = chip::DiffCatalogues(o.Cat, n.Cat, hashMask);
        EXPECT_EQ(Names(o.Cat, d.Removed), (std::vector<std::string>{"Atmel/X1"}));
        EXPECT_EQ(Names(n.Cat, d.Added), (std::vector<std::string>{"Atmel/at29c010", "Atmel/NEW1"}));
        std::vector<std::string> changed;
        for (const chip::ChangedRow& c : d.Changed) {
            std::string line = Names(n.Cat, {c.New})[0] + ":";
            for (chip::Column column : c.Columns)
                line += " " + std::to_string(column);
            changed.push_back(line);
        }
        EXPECT_EQ(changed,
                  (std::vector<std::string>{"Atmel/AT29C010: 2", "Atmel/AT28C256: 5 6", "Atmel/T1: 7"}))
            << "Package; Adapter and Level of the first AT28C256; Type from the empty text of a bad index";
        EXPECT_EQ(o.Cat.Device(d.Changed[1].Old.Device).Level(), 2);
        EXPECT_FALSE(d.Empty());
        EXPECT_TRUE(chip::DiffCatalogues(o.Cat, o.Cat, hashMask).Empty());
    }
}

TEST(CatalogueDiff, ComparesTextsNotIds) {
    // The same texts through other ids and other table positions are no change; a renamed adapter is one.
    ChipWriter older;
    older.Adapter(1, "ADP1").Package(1, "DIP8").Package(2, "SOIC8");
    older.Mfr("M")
        .Device({.Part = "A", .AdapterId = 1, .Packages = {1, 2}})
        .Device({.Part = "B", .AdapterId = 1});
    ChipWriter newer;
    newer.Adapter(7, "ADP1").Adapter(1, "ADP1 rev 2").Package(9, "SOIC8").Package(5, "DIP8");
    newer.Mfr("M")
        .Device({.Part = "A", .AdapterId = 7, .Packages = {5, 9}})
        .Device({.Part = "B", .AdapterId = 1});
    LoadedCatalogue o(older), n(newer);
    const chip::CatalogueDiff d = chip::DiffCatalogues(o.Cat, n.Cat);
    ASSERT_EQ(d.Changed.size(), 1u);
    EXPECT_EQ(n.Cat.PartName(d.Changed[0].New.Device), "B");
    EXPECT_EQ(d.Changed[0].Columns, std::vector<chip::Column>{chip::ColAdapter});
    EXPECT_TRUE(d.Removed.empty() && d.Added.empty());
}

TEST(CatalogueDiff, RepeatedRowsPairInOrder) {
    // Three rows of one key against two: the first two pair in order, the third is removed.
    ChipWriter older;
    older.Mfr("M")
        .Device({.Part = "D", .Level = 1})
        .Device({.Part = "D", .Level = 2})
        .Device({.Part = "D", .Level = 3});
    ChipWriter newer;
    newer.Mfr("M").Device({.Part = "D", .Level = 1}).Device({.Part = "D", .Level = 3});
    LoadedCatalogue o(older), n(newer);
    for (uint64_t hashMask : HashMasks) {
        const chip::CatalogueDiff d = chip::DiffCatalogues(o.Cat, n.Cat, hashMask);
        ASSERT_EQ(d.Removed.size(), 1u);
        EXPECT_EQ(o.Cat.Device(d.Removed[0].Device).Level(), 3);
        ASSERT_EQ(d.Changed.size(), 1u);
        EXPECT_EQ(o.Cat.Device(d.Changed[0].Old.Device).Level(), 2);
        EXPECT_EQ(n.Cat.Device(d.Changed[0].New.Device).Level(), 3);
    }

    // Many keys whose hashes share table slots: every row finds its partner.
    ChipWriter many;
    many.Mfr("M");
    for (int i = 0; i < 5000; ++i)
        many.Device({.Part = "P" + std::to_string(i % 2500)});
    LoadedCatalogue a(many), b(many);
    for (uint64_t hashMask : HashMasks)
        EXPECT_TRUE(chip::DiffCatalogues(a.Cat, b.Cat, hashMask).Empty());
}

TEST(CatalogueDiff, EmptyCatalogues) {
    LoadedCatalogue empty(ChipWriter{}), one(ChipWriter().Mfr("M").Device({.Part = "D"}));
    EXPECT_TRUE(chip::DiffCatalogues(empty.Cat, empty.Cat).Empty());
    EXPECT_EQ(chip::DiffCatalogues(empty.Cat, one.Cat).Added.size(), 1u);
    EXPECT_EQ(chip::DiffCatalogues(one.Cat, empty.Cat).Removed.size(), 1u);
}

} // namespace
