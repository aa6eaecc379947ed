// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/catalogue/ChipBinThr.h"
#include "core/catalogue/ChipWriter.h"
#include "support/CatalogueFixture.h"
#include "tools/chipgen/Generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using chip::ChipWriter;
using chip::DeviceSpec;
using ::testing::ElementsAre;
using testsupport::LoadedCatalogue;

namespace {

// Names each reference in order: the part name for a device record and the manufacturer name for
// any other, so a mixed table reads as one list.
std::vector<std::string> Names(const chip::Catalogue& c, const chip::RecordTable& refs) {
    std::vector<std::string> out;
    for (chip::RecordRef r : refs) {
        if (c.IsDevice(r))
            out.emplace_back(c.PartName(r));
        else
            out.emplace_back(c.Manufacturer(r).Name());
    }
    return out;
}

// --- record lengths ---------------------------------------------------------------------------------

struct LengthCase {
    const char* what;
    std::string bytes;
    // Expected cut length; 0 means the record cannot be cut from the bytes given.
    uint32_t length;
    uint8_t kind;
};

TEST(RecordLength, CutsEachKind) {
    // A device record is a 22-byte head, then package and converter counts at bytes 22 and 23,
    // their ids, and a NUL-ended part. Here that is 22 + 2 + 6 bytes of ids (aabbcc for two
    // packages and one converter) + 3 for PN and its NUL, which gives 33.
    const LengthCase cases[] = {
        {"manufacturer, 4-char name",
         std::string("\x00"
                     "ACME\x00",
                     6),
         6, 0x00},
        {"device, 2 packages, 1 converter, 2-char part",
         std::string(22, '\x01').replace(0, 1, "\x01") + std::string("\x02\x01"
                                                                     "aabbccPN\x00",
                                                                     11),
         33, 0x01},
        {"skipped kind 0x0A",
         std::string("\x0A"
                     "xy\x00",
                     4),
         4, 0x0A},
        {"end record", std::string("\x05\x00", 2), 2, 0x05},
        {"end record with text",
         std::string("\x05"
                     "abc\x00",
                     5),
         5, 0x05},
        {"type",
         std::string("\x03\x01\x02"
                     "EPROM\x00",
                     9),
         9, 0x03},
        {"converter",
         std::string("\x08\x01\x00\x00\x00\x00\x00"
                     "C\x00",
                     9),
         9, 0x08},
        {"name without NUL",
         std::string("\x00"
                     "ACME",
                     5),
         0, 0x00},
        {"device counts point past the end",
         std::string(22, '\x01') + std::string("\x09\x09"
                                               "ab\x00",
                                               5),
         0, 0x01},
        {"device head cut short", std::string(10, '\x01'), 0, 0x01},
    };
    for (const LengthCase& c : cases) {
        // A mutable copy is needed because RecordLength takes a writable pointer and can rewrite
        // the kind byte in place, as the next test shows.
        std::string image = c.bytes;
        const chip::RecordInfo info =
            chip::RecordLength(reinterpret_cast<uint8_t*>(image.data()), image.size(), 0);
        EXPECT_EQ(info.Length, c.length) << c.what;
        EXPECT_EQ(info.Kind, c.kind) << c.what;
    }
}

TEST(RecordLength, RewritesKindF1ToDevice) {
    // The 24 zero bytes are a device head with both counts 0, so the record is 24 + PN + NUL = 27
    // bytes; only its first byte is then set to 0xF1.
    std::string image = std::string(24, '\0') + "PN";
    image[0] = char(0xF1);
    image += '\0';
    const chip::RecordInfo info =
        chip::RecordLength(reinterpret_cast<uint8_t*>(image.data()), image.size(), 0);
    EXPECT_EQ(info.Kind, chip::Kind::Device);
    EXPECT_EQ(info.Length, 27u);
    // The kind is rewritten in the image itself, so any later read of this record sees an ordinary
    // device.
    EXPECT_EQ(uint8_t(image[0]), 0x01);
}

// --- parsing and the tables ---------------------------------------------------------------------------

TEST(ParseRecords, EmptyManufacturerRule) {
    // Each case writes a stream and lists the manufacturers and the sequence it must leave. A
    // manufacturer followed by another manufacturer with no device between is dropped, even when
    // an adapter record lies between them. A manufacturer left at the end after a device stays.
    struct Case {
        std::function<void(ChipWriter&)> stream;
        std::vector<std::string> mfrs, sequence;
    } cases[] = {
        {[](ChipWriter& w) { w.Mfr("M1").Mfr("M2").Device({.Part = "D1"}); }, {"M2"}, {"M2", "D1"}},
        {[](ChipWriter& w) { w.Mfr("M1").Device({.Part = "D1"}).Mfr("M2"); },
         {"M1", "M2"},
         {"M1", "D1", "M2"}},
        {[](ChipWriter& w) { w.Mfr("M1").Mfr("M2").Mfr("M3").Device({.Part = "D1"}); }, {"M3"}, {"M3", "D1"}},
        {[](ChipWriter& w) { w.Mfr("M1").Adapter(1, "A1").Mfr("M2").Device({.Part = "D1"}); },
         {"M2"},
         {"M2", "D1"}},
    };
    for (auto& c : cases) {
        ChipWriter w;
        c.stream(w);
        LoadedCatalogue l(w);
        EXPECT_EQ(Names(l.Cat, l.Cat.ManufacturerTable), c.mfrs);
        EXPECT_EQ(Names(l.Cat, l.Cat.ChipSequence), c.sequence);
        EXPECT_TRUE(l.Cat.ChipLoaded);
        EXPECT_TRUE(chip::LoadCheckFailures(l.Cat).empty()); // the writer counts as the rule does
    }
}

TEST(ParseRecords, FillsEveryTableInStreamOrder) {
    ChipWriter w;
    // One record of each table kind, plus a raw 0x0B record that must leave no trace in the table
    // counts or the sequence.
    w.Version("V 9.1").Type("T0").Adapter(3, "A3").Board(3, 7, "B37").Converter(500, "C500").Package(5, "P5");
    w.DeviceDriver("DD").ArchDriver("AD").Raw(std::string("\x0B"
                                                          "junk\x00",
                                                          6));
    w.Mfr("ACME").Device({.Part = "X1", .AdapterId = 3, .AltKind = true}).Device({.Part = "X2"});
    // Records after the end record are not parsed into the tables, so LATE and X3 are missing from
    // the sequence below and parsing ends at EndRecord.
    w.End().Mfr("LATE").Device({.Part = "X3"});
    LoadedCatalogue l(w);
    const chip::Catalogue& c = l.Cat;
    EXPECT_EQ(c.VersionText(), "V 9.1");
    EXPECT_EQ(c.TypeTable.size(), 1u);
    EXPECT_EQ(c.AdapterTable.size(), 1u);
    EXPECT_EQ(c.BoardTable.size(), 1u);
    EXPECT_EQ(c.ConverterTable.size(), 1u);
    EXPECT_EQ(c.PackageTable.size(), 1u);
    EXPECT_EQ(c.DeviceDriverTable.size(), 1u);
    EXPECT_EQ(c.ArchDriverTable.size(), 1u);
    EXPECT_EQ(Names(c, c.ChipSequence), (std::vector<std::string>{"ACME", "X1", "X2"}));
    EXPECT_EQ(c.Record(c.ChipSequence[1]).RecordKind(), 0x01); // stored as 0xF1
    EXPECT_EQ(l.Loader->ParseEnd, chip::LoadChipBin::End::EndRecord);
    EXPECT_TRUE(c.ChipLoaded);
}

TEST(ParseRecords, StreamEdges) {
    {
        // An end record first leaves an empty sequence, yet the catalogue still counts as loaded.
        LoadedCatalogue l(ChipWriter().End().Mfr("M").Device({.Part = "D"}));
        EXPECT_TRUE(l.Cat.ChipSequence.empty());
        EXPECT_TRUE(l.Cat.ChipLoaded);
    }
    {
        // Without an end record, parsing stops where the data runs out: EndOfData, with both
        // records kept.
        LoadedCatalogue l(ChipWriter().Mfr("M").Device({.Part = "D"}));
        EXPECT_EQ(l.Cat.ChipSequence.size(), 2u);
        EXPECT_EQ(l.Loader->ParseEnd, chip::LoadChipBin::End::EndOfData);
        EXPECT_TRUE(l.Cat.ChipLoaded);
    }
    {
        // The last record runs past the end: what came before stays and parsing counts as complete.
        LoadedCatalogue l(ChipWriter()
                              .Mfr("M")
                              .Device({.Part = "D"})
                              .Raw(std::string("\x00"
                                               "CUT",
                                               4)));
        EXPECT_EQ(Names(l.Cat, l.Cat.ChipSequence), (std::vector<std::string>{"M", "D"}));
        EXPECT_EQ(l.Loader->ParseEnd, chip::LoadChipBin::End::Truncated);
        EXPECT_TRUE(l.Cat.ChipLoaded);
    }
}

TEST(LoadChipBin, ALongFileIsReadAheadOfItsParse) {
    // From a few megabytes on, the file is read on a thread of its own while its records are cut as each
    // block comes in. The tables must be those of the same stream cut in memory, for the whole file and
    // for one that ends in the middle of a record.
    const std::string whole = chipgen::Generate({.Devices = 150000, .Manufacturers = 40, .Seed = 5}).Bytes();
    // At least 5 MiB, so the file is long enough to be read on a thread of its own.
    ASSERT_GT(whole.size(), size_t(5) << 20);
    // The second stream is cut at two thirds plus 3 bytes, which ends inside a record. It still
    // holds over 90000 records, since two thirds of 150000 devices alone is 100000.
    for (const std::string& bytes : {whole, whole.substr(0, whole.size() * 2 / 3 + 3)}) {
        LoadedCatalogue l(bytes);
        // The image holds only the stream after the header, so its size is the byte count less
        // StreamOffset.
        ASSERT_EQ(l.Cat.ImageSize, bytes.size() - size_t(l.Loader->StreamOffset));
        chip::Catalogue again;
        // A second catalogue gets a copy of the same image and is parsed in one go in memory; this
        // is the reference the threaded read must match.
        again.ChipImage = chip::ImageBuffer::Allocate(l.Cat.ImageSize);
        std::memcpy(again.ChipImage.get(), l.Cat.ChipImage.get(), l.Cat.ImageSize);
        again.ImageSize = l.Cat.ImageSize;
        chip::LoadChipBin parse(again, "", nullptr);
        parse.ParseRecords(int32_t(again.ImageSize));
        EXPECT_EQ(l.Loader->ParseEnd, parse.ParseEnd);
        EXPECT_GT(l.Cat.ChipSequence.size(), 90000u);
        EXPECT_TRUE(l.Cat.ChipSequence == again.ChipSequence);
        for (auto table : {&chip::Catalogue::ManufacturerTable, &chip::Catalogue::PackageTable,
                           &chip::Catalogue::AdapterTable, &chip::Catalogue::TypeTable})
            EXPECT_TRUE(l.Cat.*table == again.*table);
    }
}

TEST(LoadChipBin, HeaderAndVersionText) {
    // Lead byte and header bytes 12 to 19 carry nothing.
    std::string bytes = ChipWriter().Lead(0xEE).Version("ABC").Mfr("M").Device({.Part = "D"}).Bytes();
    // bytes[5 + i] is header byte i, because the lead byte, ABC and its NUL take the first 5
    // bytes.
    for (int i = 12; i < 20; ++i)
        bytes[5 + i] = char(0xA5);
    LoadedCatalogue l(bytes);
    EXPECT_EQ(l.Cat.VersionText(), "ABC");
    EXPECT_EQ(l.Cat.ChipHeader.MfrCount(), 1);
    EXPECT_EQ(l.Cat.ChipHeader.DeviceCount(), 1u);
    EXPECT_TRUE(chip::LoadCheckFailures(l.Cat).empty());

    // A version text longer than 32 bytes: the header after its NUL is still found; 32 bytes are kept.
    const std::string longVersion(40, 'V');
    // With 40 bytes of version text, the loader keeps the first 32 and still finds the header
    // after the NUL, so the records parse.
    LoadedCatalogue lv(ChipWriter().Version(longVersion).Mfr("M").Device({.Part = "D"}));
    EXPECT_EQ(lv.Cat.VersionText(), std::string(32, 'V'));
    EXPECT_EQ(lv.Cat.ChipSequence.size(), 2u);
    EXPECT_TRUE(chip::LoadCheckFailures(lv.Cat).empty());
}

TEST(LoadChipBin, ShortFiles) {
    // No bytes, a lead byte only, a version without NUL, and a header cut after three bytes: none
    // of these yields a record, and each still counts as loaded.
    for (const std::string& bytes : {std::string(), std::string("\x51", 1),
                                     std::string("\x51"
                                                 "VER",
                                                 4),
                                     std::string("\x51"
                                                 "V\x00\x02\x00\x01",
                                                 6)}) {
        LoadedCatalogue l(bytes);
        EXPECT_TRUE(l.Cat.ChipSequence.empty());
        EXPECT_TRUE(l.Cat.ChipLoaded) << "an empty stream parses to its end";
    }
    // A short header read keeps the bytes it did not reach.
    LoadedCatalogue l(std::string("\x51"
                                  "V\x00\x02\x00\x01",
                                  6));
    // Of the three header bytes present, 02 00 gives the manufacturer count 2 and 01 gives the
    // type count 1.
    EXPECT_EQ(l.Cat.ChipHeader.MfrCount(), 2);
    EXPECT_EQ(l.Cat.ChipHeader.TypeCount(), 1);
    EXPECT_EQ(l.Cat.VersionText(), "V");
}

TEST(LoadChipBin, MissingFileOrFolderOfThatName) {
    testsupport::TempDir dir;
    chip::Catalogue cat;
    // LoadCatalogueFile looks for CHIP.BIN in the folder. When it is missing, the version text
    // falls back to unknown and FileError holds the system's reason.
    chip::LoadCatalogueFile(cat, dir.Folder());
    EXPECT_EQ(cat.VersionText(), "unknown");
    EXPECT_FALSE(cat.ChipLoaded);
    EXPECT_TRUE(chip::LoadCheckFailures(cat).empty());
    EXPECT_EQ(cat.FileError,
              "Cannot open the device catalogue " + dir.File("CHIP.BIN") + ": No such file or directory");

    std::filesystem::create_directory(dir.Path() / "CHIP.BIN");
    // The same catalogue is reused for all three loads, so each load must set FileError and
    // ChipLoaded afresh.
    chip::LoadCatalogueFile(cat, dir.Folder());
    EXPECT_EQ(cat.VersionText(), "unknown");
    EXPECT_FALSE(cat.ChipLoaded);
    EXPECT_EQ(cat.FileError, "Cannot open the device catalogue " + dir.File("CHIP.BIN") + ": Is a directory");

    std::filesystem::remove(dir.Path() / "CHIP.BIN");
    ChipWriter().Mfr("M").Device({.Part = "D"}).WriteFile(dir.File("CHIP.BIN"));
    chip::LoadCatalogueFile(cat, dir.Folder());
    EXPECT_TRUE(cat.ChipLoaded);
    EXPECT_EQ(cat.FileError, "") << "a file read to its end";
    EXPECT_EQ(cat.SourceFile, dir.File("CHIP.BIN"));
}

TEST(LoadChipBin, FindsTheFileWhateverTheCaseOfItsName) {
    testsupport::TempDir dir;
    ChipWriter().Mfr("M").Device({.Part = "D"}).WriteFile(dir.File("chip.bin"));
    chip::Catalogue cat;
    // The file is written as chip.bin yet is still found.
    chip::LoadCatalogueFile(cat, dir.Folder());
    EXPECT_EQ(cat.ChipSequence.size(), 2u);
}

TEST(LoadChipBin, StopRequestClearsTheCatalogue) {
    ChipWriter w;
    w.Mfr("M");
    for (int i = 0; i < 100; ++i)
        w.Device({.Part = "D" + std::to_string(i)});
    testsupport::TempDir dir;
    w.WriteFile(dir.File("CHIP.BIN"));
    chip::Catalogue cat;
    chip::LoadChipBin loader(cat, dir.Folder(), nullptr);
    // A stop requested before Execute ends the load as Stopped and leaves the catalogue empty and
    // not loaded, rather than partly filled.
    loader.Terminate();
    loader.Execute();
    EXPECT_TRUE(cat.ChipSequence.empty());
    EXPECT_FALSE(cat.ChipLoaded);
    EXPECT_EQ(loader.ParseEnd, chip::LoadChipBin::End::Stopped);
}

// --- progress -------------------------------------------------------------------------------------------

struct RecordingBar : chip::ProgressTarget {
    std::vector<int> positions;
    // Stays -1 until SetMax is called, so a test can tell the maximum was never set.
    int max = -1;
    void SetPosition(int p) override { positions.push_back(p); }
    void SetMax(int m) override { max = m; }
};

TEST(LoadChipBin, ProgressOncePerNewBlock) {
    // 40-byte records: a manufacturer record with a 38-character name.
    ChipWriter w;
    // Each record is the kind byte, 38 name bytes and a NUL: 40 bytes each, 480 in all, which is
    // what SetMax receives.
    for (int i = 0; i < 12; ++i)
        w.Mfr(std::string(38, char('A' + i)));
    RecordingBar bar;
    LoadedCatalogue l(w, &bar);
    // Records start at 0, 40, 80 and so on up to 440. A start counts only when it is past 64 and
    // its 128-byte block differs from that of the last report. So 80 and 120 still lie in block 0,
    // 160 opens block 128, 280 block 256 and 400 block 384.
    EXPECT_THAT(bar.positions, ElementsAre(160, 280, 400));
    EXPECT_EQ(bar.max, 480);
}

TEST(LoadChipBin, ProgressPositionsFollowTheBlockRuleBelow128000Bytes) {
    // Records of mixed lengths (names of 5, 60 and 200 bytes): every record start that enters a new
    // 128-byte block past byte 64 is reported, exactly as the rule says, however small the step.
    const size_t nameLengths[] = {5, 60, 5, 5, 200, 60};
    // Stream sizes stay below 128000 bytes, and the records cycle through names of 5, 60, 5, 5,
    // 200 and 60 bytes.
    for (size_t records : {3u, 40u, 600u, 1200u}) {
        ChipWriter w;
        for (size_t i = 0; i < records; ++i)
            w.Mfr(std::string(nameLengths[i % 6], 'N'));
        ASSERT_LT(w.StreamSize(), 128000u);
        RecordingBar bar;
        testsupport::TempDir dir;
        std::ofstream(dir.File("CHIP.BIN"), std::ios::binary) << w.Bytes();
        chip::Catalogue cat;
        chip::LoadChipBin loader(cat, dir.Folder(), &bar);
        std::vector<int> expected;
        int last = 0;
        // OnRecord sees every record as it is cut; this applies the block rule independently to
        // build the positions the bar must receive.
        loader.OnRecord = [&](chip::RecordRef at, uint8_t, const chip::RecordInfo&) {
            const int pos = int(at);
            // 0xFFF80 clears the low 7 bits, giving the 128-byte block. With names of 5, 60, 5, 5
            // and 200 bytes the records start at 0, 7, 69, 76, 83 and 285. So 69, 76 and 83 are
            // past 64 but still in block 0 like last, while 285 opens block 256 and is reported.
            if (pos > 64 && (last & 0xFFF80) != (pos & 0xFFF80)) {
                expected.push_back(pos);
                last = pos;
            }
        };
        loader.Execute();
        EXPECT_EQ(bar.positions, expected) << records << " records, " << w.StreamSize() << " bytes";
    }
}

TEST(LoadChipBin, ReportIntervalThinsOnlyLargeStreams) {
    // A target that can tell reports apart only an hour after each other: a large stream reports the
    // first due position and then waits; a small one still reports every new block.
    struct SlowBar : RecordingBar {
        std::chrono::nanoseconds ReportInterval() const override { return std::chrono::hours(1); }
    };
    // The large stream gets only its first report, at 160, and the small one gets the three
    // reports of ProgressOncePerNewBlock.
    for (const auto& [records, reports] : {std::pair{4000, 1}, std::pair{12, 3}}) { // 160,000 and 480 bytes
        ChipWriter w;
        for (int i = 0; i < records; ++i)
            w.Mfr(std::string(38, char('A' + i % 26)));
        SlowBar bar;
        LoadedCatalogue l(w, &bar);
        EXPECT_EQ(bar.positions.size(), size_t(reports)) << records << " records";
        EXPECT_EQ(bar.positions.front(), 160);
        EXPECT_EQ(l.Loader->ParsePos, 40 * records); // the walk itself goes on to the end
    }
}

TEST(LoadChipBin, LargeStreamsGetAboutAThousandReports) {
    ChipWriter w;
    w.Mfr("M");
    for (int i = 0; i < 60000; ++i)
        w.Device({.Part = "PART" + std::to_string(i)});
    RecordingBar bar;
    LoadedCatalogue l(w, &bar);
    // 60000 devices push the stream far past 128000 bytes, where the reports are spread out to
    // between 900 and 1000, in rising order.
    EXPECT_GT(bar.positions.size(), 900u);
    EXPECT_LE(bar.positions.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(bar.positions.begin(), bar.positions.end()));
}

// --- lookups --------------------------------------------------------------------------------------------

class Lookups : public ::testing::Test {
protected:
    static ChipWriter Fixture() {
        // Adapter 3 and package 5 each appear twice, to show that the first match wins, and
        // package 6 has an empty name. Device ids 9, 8, 7 and 99 and board 8 match no record, and
        // type index 3 lies past the three types.
        ChipWriter w;
        w.Type("T0").Type("T1").Type("T2");
        w.Adapter(3, "A3").Adapter(3, "A3-second").Adapter(255, "A255").Adapter(10, "A10");
        w.Board(3, 7, "B3-7").Board(10, 0, "B10-0").Board(4, 7, "B4-7");
        w.Package(5, "DIP8").Package(0xFFFF, "PFFFF").Package(6, "").Package(5, "DIP8-second");
        w.Converter(1, "CNV1").Converter(2, "CNV2");
        w.Mfr("ACME");
        w.Device({.Part = "P1",
                  .AdapterId = 3,
                  .BoardId = 7,
                  .Packages = {5, 9, 5},
                  .Converters = {2, 8, 1},
                  .TypeIndex = 2});
        w.Device({.Part = "P2", .AdapterId = 10, .BoardId = 0, .TypeIndex = 3});
        w.Device({.Part = "P3", .AdapterId = 255, .BoardId = 0, .Packages = {6, 5, 6}, .Converters = {7}});
        w.Device({.Part = "P4", .AdapterId = 99, .BoardId = 8, .Packages = {0xFFFF, 7}});
        return w;
    }
    LoadedCatalogue l{Fixture()};
    const chip::Catalogue& c = l.Cat;
    // ChipSequence[0] is ACME, so D(0) to D(3) are P1 to P4.
    chip::RecordRef D(int i) const { return c.ChipSequence[1 + i]; }
};

TEST_F(Lookups, NameLists) {
    EXPECT_EQ(c.PartName(D(0)), "P1");
    // P1's packages 5, 9, 5 give DIP8 twice, from the first record with id 5, while 9 has no
    // record and is left out; converter 8 is left out the same way.
    EXPECT_EQ(c.PackageNames(D(0)), "DIP8, DIP8");
    EXPECT_EQ(c.ConverterNames(D(0)), "CNV2, CNV1");
    EXPECT_EQ(c.PackageNames(D(1)), "");
    EXPECT_EQ(c.PackageNames(D(2)), "DIP8, ") << "an empty name adds nothing first, a bare separator later";
    EXPECT_EQ(c.ConverterNames(D(2)), "");
}

TEST_F(Lookups, HasPackageReadsOnlyTheDevice) {
    // HasPackage answers from the device's own ids, so 9 is found even though no package record
    // has it.
    EXPECT_TRUE(c.HasPackage(D(0), 9));
    EXPECT_TRUE(c.HasPackage(D(0), 5));
    EXPECT_FALSE(c.HasPackage(D(0), 6));
    EXPECT_FALSE(c.HasPackage(D(1), 0));
}

TEST_F(Lookups, Positions) {
    // PackageIndexOf gives the table position of the device's first package id: 5 is at 0, 6 at 2,
    // and 0xFFFF at 1.
    EXPECT_EQ(c.PackageIndexOf(D(0)), 0);
    EXPECT_EQ(c.PackageIndexOf(D(2)), 2);
    EXPECT_EQ(c.PackageIndexOf(D(3)), 1);
    // The first record with the id wins, so 3 is at 0 rather than at A3-second's position 1; an
    // unknown id gives -1.
    EXPECT_EQ(c.AdapterIndexOf(3), 0);
    EXPECT_EQ(c.AdapterIndexOf(10), 3);
    EXPECT_EQ(c.AdapterIndexOf(4), -1);
    // Boards match by adapter and board together. Board 0 and an unmatched pair both give 3, the
    // position just past the three board records.
    EXPECT_EQ(c.BoardIndexOf(3, 7), 0);
    EXPECT_EQ(c.BoardIndexOf(4, 7), 2);
    EXPECT_EQ(c.BoardIndexOf(10, 0), 3) << "board 0 gives the All position whatever the adapter";
    EXPECT_EQ(c.BoardIndexOf(3, 0), 3);
    EXPECT_EQ(c.BoardIndexOf(3, 9), 3);
}

TEST_F(Lookups, NamesById) {
    EXPECT_EQ(c.AdapterName(3), "A3");
    EXPECT_EQ(c.AdapterName(255), "A255") << "no cache answers for an id it never looked up";
    EXPECT_EQ(c.AdapterName(4), "");
    EXPECT_EQ(c.PackageNameById(0xFFFF), "PFFFF");
    EXPECT_EQ(c.PackageNameById(5), "DIP8");
    EXPECT_EQ(c.PackageNameById(1234), "");
    // Board 0 of adapter 3, which has no board-0 record, reads none, while adapter 10 has one and
    // gets its name. Board 8 of adapter 3 reads not found.
    EXPECT_EQ(c.BoardName(3, 0), "none");
    EXPECT_EQ(c.BoardName(10, 0), "B10-0");
    EXPECT_EQ(c.BoardName(3, 7), "B3-7");
    EXPECT_EQ(c.BoardName(3, 8), "not found");
    EXPECT_EQ(c.TypeName(2), "T2");
}

TEST_F(Lookups, TypeNameBeyondTheTableRaises) {
    // TypeName indexes the three-entry type table and throws ListIndexError naming the index for
    // anything past it.
    try {
        (void)c.TypeName(3);
        FAIL() << "no error";
    } catch (const chip::ListIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
}

// With no adapter, board or package records at all, ids 255 and 0xFFFF give empty names and board
// 0 gives not found rather than none. A device without packages reports position 0.
TEST(LookupsEmpty, AdapterAndPackageEdgeIdsWithoutRecords) {
    LoadedCatalogue l(ChipWriter().Mfr("M").Device({.Part = "D"}));
    EXPECT_EQ(l.Cat.AdapterName(255), "");
    EXPECT_EQ(l.Cat.PackageNameById(0xFFFF), "");
    EXPECT_EQ(l.Cat.BoardName(10, 0), "not found");
    EXPECT_EQ(l.Cat.PackageIndexOf(l.Cat.ChipSequence[1]), 0);
}

// --- load check -----------------------------------------------------------------------------------------

TEST(LoadCheck, ComparisonsInOrder) {
    // One type, one of each driver, one manufacturer and one device, so the header counts written
    // for this stream all match.
    auto base = [] {
        ChipWriter w;
        w.Type("T").DeviceDriver("DD").ArchDriver("AD").Mfr("M").Device({.Part = "D"});
        return w;
    };
    struct Case {
        const char* what;
        std::function<void(ChipWriter&)> change;
        // Messages appear in the order RunLoadCheck shows them: manufacturer, device, device
        // driver, architecture driver, type, as the every count case sets out.
        std::vector<std::string> messages;
    } cases[] = {
        {"all equal", [](ChipWriter&) {}, {}},
        {"type count", [](ChipWriter& w) { w.TypeCount(2); }, {"Type record count error"}},
        {"manufacturer count one too high",
         [](ChipWriter& w) { w.MfrCount(2); },
         {"Manufacture record count error", "Device record count error"}},
        {"device count", [](ChipWriter& w) { w.DeviceCount(0); }, {"Device record count error"}},
        {"drivers",
         [](ChipWriter& w) { w.DeviceDriverCount(0).ArchDriverCount(3); },
         {"Device driver record count error", "Architecture driver record count error"}},
        {"records after the end counted",
         [](ChipWriter& w) { w.End().Type("LATE").TypeCount(2); },
         {"Type record count error"}},
        {"every count",
         [](ChipWriter& w) { w.MfrCount(9).TypeCount(9).DeviceDriverCount(9).ArchDriverCount(9); },
         {"Manufacture record count error", "Device record count error", "Device driver record count error",
          "Architecture driver record count error", "Type record count error"}},
    };
    for (auto& c : cases) {
        ChipWriter w = base();
        c.change(w);
        LoadedCatalogue l(w);
        std::vector<std::string> shown;
        // RunLoadCheck calls the callback once per failed comparison and returns true only when
        // none failed.
        const bool ok = chip::RunLoadCheck(l.Cat, [&](std::string_view m) {
            EXPECT_FALSE(l.Cat.ChipLoaded) << "ChipLoaded is cleared before the message shows";
            shown.emplace_back(m);
        });
        EXPECT_EQ(shown, c.messages) << c.what;
        EXPECT_EQ(ok, c.messages.empty()) << c.what;
        EXPECT_EQ(l.Cat.ChipSequence.empty(), false) << "the check never clears the tables";
    }
}

} // namespace
