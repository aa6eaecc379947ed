// SPDX-License-Identifier: GPL-3.0-or-later
// The generated demo catalogue: the same seed gives the same bytes, the tool writes what the generator
// library (which the benchmarks use) makes, and the file holds the cases the browser must show (loaded
// through the real loader, the header matching the tables).
#include "core/catalogue/ChipBinThr.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "tools/chipgen/Generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// Runs the chipgen tool with the given options, writing into dir, and returns the file's bytes. A
// failed run is reported but still returns whatever the file holds, which is empty if nothing was
// written.
std::string Generate(const testsupport::TempDir& dir, const std::string& name, const std::string& options) {
    const std::string path = dir.File(name);
    const testsupport::CommandResult r = testsupport::RunCommand(
        testsupport::ShellQuote(CHIPGEN_EXE) + " " + options + " --output " + testsupport::ShellQuote(path));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Chipgen, SameSeedSameBytes) {
    testsupport::TempDir dir;
    const std::string a = Generate(dir, "a.bin", "--devices 3000 --manufacturers 60 --seed 5");
    const std::string b = Generate(dir, "b.bin", "--devices 3000 --manufacturers 60 --seed 5");
    const std::string c = Generate(dir, "c.bin", "--devices 3000 --manufacturers 60 --seed 6");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The tool's file must equal the library's bytes for the same three options, so the tool adds
    // nothing of its own.
    EXPECT_EQ(a, chipgen::Generate({.Devices = 3000, .Manufacturers = 60, .Seed = 5}).Bytes())
        << "chipgen passes its options to the library as given";
}

TEST(Chipgen, RevisionIsALaterVersionOfTheSeedsCatalogue) {
    testsupport::TempDir dir;
    // Both files share seed and sizes; only --revision 2 sets the next one apart.
    const std::string base = Generate(dir, "base.bin", "--devices 20000 --manufacturers 100 --seed 3");
    const std::string next =
        Generate(dir, "next.bin", "--devices 20000 --manufacturers 100 --seed 3 --revision 2");
    EXPECT_EQ(next,
              chipgen::Generate({.Devices = 20000, .Manufacturers = 100, .Seed = 3, .Revision = 2}).Bytes());
    chip::Catalogue older, newer;
    // The loaders get an empty folder and read the file named by FilePath instead.
    chip::LoadChipBin a(older, "", nullptr), b(newer, "", nullptr);
    a.FilePath = dir.File("base.bin");
    b.FilePath = dir.File("next.bin");
    a.Execute();
    b.Execute();
    // The revised file's header must agree with its tables, and it must keep the same number of
    // manufacturers as the base.
    EXPECT_TRUE(chip::LoadCheckFailures(newer).empty());
    EXPECT_EQ(older.ManufacturerTable.size(), newer.ManufacturerTable.size());
    // About 1 in 100 devices each dropped and added: the count stays near, but the files differ.
    EXPECT_NE(base, next);
    EXPECT_NEAR(double(newer.DeviceCount()), 20000.0, 100.0);
}

TEST(Chipgen, HoldsTheCasesTheBrowserShows) {
    testsupport::TempDir dir;
    // Only the folder is given to the loader below; the file is written there under the name
    // CHIP.BIN.
    Generate(dir, "CHIP.BIN", "--devices 20000 --manufacturers 300 --seed 1");
    chip::Catalogue c;
    chip::LoadChipBin loader(c, dir.Folder(), nullptr);
    size_t storedAlt = 0;
    // OnRecord sees each record's stored kind, so counting DeviceAlt proves that the file uses
    // that kind.
    loader.OnRecord = [&](chip::RecordRef, uint8_t storedKind, const chip::RecordInfo&) {
        storedAlt += storedKind == chip::Kind::DeviceAlt;
    };
    loader.Execute();
    ASSERT_TRUE(c.ChipLoaded);
    EXPECT_EQ(loader.ParseEnd, chip::LoadChipBin::End::EndRecord);
    EXPECT_TRUE(chip::LoadCheckFailures(c).empty());
    EXPECT_EQ(c.DeviceCount(), 20000u);
    EXPECT_LT(c.ManufacturerTable.size(), 300u) << "some manufacturers have no device";
    EXPECT_EQ(c.VersionText(), "5.91 (2026-11-02)");
    EXPECT_GT(storedAlt, 0u);
    EXPECT_GE(c.PackageTable.size(), 30u);
    EXPECT_LE(c.PackageTable.size(), 200u);
    // Adapter id 255 must be in the table, and adapter 10 must have a board with id 0.
    EXPECT_GE(c.AdapterIndexOf(255), 0);
    EXPECT_NE(c.BoardName(10, 0), "not found");
    EXPECT_FALSE(c.DeviceDriverTable.empty());
    EXPECT_FALSE(c.ArchDriverTable.empty());

    bool longName = false, highByte = false;
    for (chip::RecordRef m : c.ManufacturerTable) {
        const std::string_view name = c.Manufacturer(m).Name();
        longName |= name.size() > 32;
        highByte |= std::any_of(name.begin(), name.end(), [](char ch) { return uint8_t(ch) > 127; });
    }
    EXPECT_TRUE(longName);
    EXPECT_TRUE(highByte);

    size_t noPackage = 0, severalPackages = 0, noBoard = 0, noHelp = 0, lowerCase = 0;
    std::set<uint16_t> helps;
    for (chip::RecordRef r : c.ChipSequence) {
        if (!c.IsDevice(r)) continue;
        const chip::DeviceRecord d = c.Device(r);
        noPackage += d.PackageCount() == 0;
        severalPackages += d.PackageCount() > 1;
        // Board id 0 on adapter 10 names a real board, as checked above, so those devices are not
        // counted as having no board.
        noBoard += d.BoardId() == 0 && d.AdapterId() != 10;
        noHelp += d.HelpContext() == 0;
        if (d.HelpContext()) helps.insert(d.HelpContext());
        const std::string_view part = c.PartName(r);
        lowerCase += std::any_of(part.begin(), part.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
        EXPECT_LT(d.Level(), 16);
        EXPECT_NO_THROW((void)c.TypeName(d.TypeIndex()));
    }
    EXPECT_GT(noPackage, 0u);
    EXPECT_GT(severalPackages, 0u);
    EXPECT_GT(noBoard, 20000u / 2) << "most devices need no board";
    EXPECT_GT(noHelp, 0u);
    // Fewer distinct help contexts than devices that have one means at least two devices share a
    // context.
    EXPECT_LT(helps.size(), 20000u - noHelp) << "some devices share a help topic";
    EXPECT_GT(lowerCase, 0u);
}
