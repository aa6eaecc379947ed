// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/ExportText.h"
#include "core/base/Win1252.h"
#include "core/browser/DeviceBrowser.h"
#include "core/browser/HardwareFilters.h"
#include "core/catalogue/ChipWriter.h"
#include "support/CatalogueFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

// Every device as the unfiltered list shows it, in catalogue order.
chip::DeviceRefList AllRows(const chip::Catalogue& cat) {
    chip::DeviceRefList rows;
    // BuildCandidates fills rows from every position AllPositions gives, so the list holds each
    // device with no filter applied.
    chip::BuildCandidates(cat, chip::AllPositions(cat), rows);
    return rows;
}

// Only the eight texts are set; the line and field formatters under test read nothing else of a
// row.
chip::DeviceRow Row(std::array<std::string, 8> texts) {
    chip::DeviceRow r;
    r.Text = std::move(texts);
    return r;
}

TEST(ExportText, Lines) {
    // The header fixes the field widths 18, 18, 14, 16, 25 and 10 before Level, each followed by
    // one blank.
    EXPECT_EQ(chip::ExportHeaderLine(),
              "Manufacturer       Part Number        Package        Socket/Daughter  "
              "Converter                 Adapter    Level");
    // The expected lines pad each text to its width plus a blank and drop the eighth text, as the
    // first case's "TypeNotWritten" shows. An over-long text is not cut; the rest moves right. A
    // byte above 127 counts as one column, so "\xe9" takes 17 pad blanks like any single
    // character.
    struct Case {
        const char* what;
        std::array<std::string, 8> texts;
        std::string line;
    } cases[] = {
        {"18 characters take the field and one blank",
         {std::string(18, 'M'), "P", "", "", "", "", "1", "TypeNotWritten"},
         std::string(18, 'M') + " P" + std::string(17, ' ') + " " + std::string(14, ' ') + " " +
             std::string(16, ' ') + " " + std::string(25, ' ') + " " + std::string(10, ' ') + " 1"},
        {"19 characters push the rest one place",
         {std::string(19, 'M'), "P", "", "", "", "", "1", ""},
         std::string(19, 'M') + " P" + std::string(17, ' ') + " " + std::string(14, ' ') + " " +
             std::string(16, ' ') + " " + std::string(25, ' ') + " " + std::string(10, ' ') + " 1"},
        {"an empty last field leaves the separating blank",
         {"M", "P", "PK", "DB", "CV", "AD", "", ""},
         "M" + std::string(17, ' ') + " P" + std::string(17, ' ') + " PK" + std::string(12, ' ') + " DB" +
             std::string(14, ' ') + " CV" + std::string(23, ' ') + " AD" + std::string(8, ' ') + " "},
        {"bytes above 127 as they are",
         {"\xe9", "", "", "", "", "", "2", ""},
         "\xe9" + std::string(17, ' ') + std::string(1 + 18 + 1 + 14 + 1 + 16 + 1 + 25 + 1 + 10 + 1, ' ') +
             "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chip::ExportRowLine(Row(c.texts)), c.line) << c.what;
}

TEST(ExportText, WritesHeaderRowsAndCrLf) {
    testsupport::TempDir dir;
    const std::string path = dir.File("List.txt");
    // The old content is longer than the new text, so an in-place write without truncation would
    // leave its tail behind.
    std::ofstream(path) << "an older and much longer content that must disappear entirely\n";
    const std::vector<chip::DeviceRow> rows = {Row({"A", "1", "", "", "", "", "1", "T"}),
                                               Row({"B", "2", "", "", "", "", "3", "T"})};
    // The writer takes a row count and a callback that yields row i on demand.
    auto result = chip::WriteExportFile(path, rows.size(), [&](size_t i) { return rows[i]; });
    ASSERT_TRUE(result.Ok) << result.Error;
    const std::string expected = chip::ExportHeaderLine() + "\r\n" + chip::ExportRowLine(rows[0]) + "\r\n" +
                                 chip::ExportRowLine(rows[1]) + "\r\n";
    EXPECT_EQ(testsupport::ReadFile(path), expected);

    // With a count of zero the callback is never needed, and the file holds the header alone.
    result = chip::WriteExportFile(path, 0, [&](size_t i) { return rows[i]; });
    EXPECT_EQ(testsupport::ReadFile(path), chip::ExportHeaderLine() + "\r\n") << "no rows: the header alone";
    // Only List.txt remains in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
        << "no temporary file left";
}

// The lines made straight from the catalogue are those of the rows' texts, whatever the records hold:
// every source of each field, a line of more than a megabyte and a text longer than a write block.
TEST(ExportText, LinesFromTheCatalogueAreTheRowsLines) {
    chip::ChipWriter w;
    // Adapter 10 has only board 0, and board 9 of adapter 3 does not exist, so the board texts
    // come from several sources.
    w.Adapter(3, "ADP-03 SOIC8/16").Adapter(10, "Ten").Board(3, 1, "SB-1").Board(10, 0, "Board zero");
    w.Package(1, "DIP8").Package(2, "").Package(3, std::string(40, 'P')).Converter(7, "CNV-7");
    std::vector<uint16_t> many;
    // 255 packages of 5000 bytes each (ids 100 to 354) give one device a package field of more
    // than a megabyte.
    for (uint16_t id = 100; id < 355; ++id) {
        w.Package(id, std::string(5000, char('a' + id % 26)));
        many.push_back(id);
    }
    w.Type("EEPROM");
    w.Mfr("Altair").Device({.Part = "24C02", .AdapterId = 3, .BoardId = 1, .Packages = {1}, .Level = 0});
    w.Device(
        {.Part = "board 0 of adapter 10", .AdapterId = 10, .Packages = {3}, .Converters = {7}, .Level = 255});
    w.Device(
        {.Part = "board not found", .AdapterId = 3, .BoardId = 9, .Packages = {9}, .Converters = {7, 8, 7}});
    w.Device({.Part = "no adapter, empty first name", .AdapterId = 99, .Packages = {2, 1, 9, 3}});
    // A 300-byte maker with a 3000-byte part and all 255 long packages; this is row 4 of the list.
    w.Mfr(std::string(300, 'M')).Device({.Part = std::string(3000, 'X'), .Packages = many, .TypeIndex = 5});
    w.Device({.Part = "", .Packages = {}, .Level = 9});
    // A part of one MiB plus 7 bytes, making row 6 a line of more than a megabyte by itself.
    w.Device({.Part = std::string((size_t(1) << 20) + 7, 'L'), .Packages = {1}});
    testsupport::LoadedCatalogue loaded(w);
    const chip::DeviceRefList rows = AllRows(loaded.Cat);
    ASSERT_EQ(rows.size(), 7u);

    // Append adds to the string it is given; the "before " prefix checks that nothing already
    // there is replaced.
    const chip::ExportLineFormatter format(loaded.Cat);
    std::string expected = chip::ExportHeaderLine() + "\r\n";
    for (const chip::DeviceRef& ref : rows) {
        const std::string line = chip::ExportRowLine(chip::MakeDeviceRow(loaded.Cat, ref));
        std::string appended = "before ";
        format.Append(ref, appended);
        EXPECT_EQ(appended, "before " + line);
        expected += line + "\r\n";
    }
    // The whole text must exceed one MiB, so the file write crosses many write blocks.
    EXPECT_GT(expected.size(), size_t(1) << 20);
    testsupport::TempDir dir;
    // This overload formats the lines straight from the catalogue and the refs, not from prebuilt
    // rows.
    const auto result = chip::WriteExportFile(dir.File("List.txt"), loaded.Cat, rows);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(testsupport::ReadFile(dir.File("List.txt")), expected);

    // A long list is made on two threads in chunks of rows: its lines still come in the rows' order, the
    // long ones too, wherever they fall (first and last rows, either side of a chunk's end).
    std::vector<std::string> lines;
    for (const chip::DeviceRef& ref : rows)
        lines.push_back(chip::ExportRowLine(chip::MakeDeviceRow(loaded.Cat, ref)));
    chip::DeviceRefList manyRows;
    std::string manyExpected = chip::ExportHeaderLine() + "\r\n";
    for (size_t i = 0; i < 70001; ++i) {
        // Rows 4 and 6 make lines of more than a megabyte; the others take turns.
        const bool longLine = i == 0 || i == 2047 || i == 2048 || i == 40000 || i == 70000;
        // Long indices pick row 4 when even and row 6 when odd: 2047 gives 6 and 2048 gives 4.
        // Other indices cycle through rows 0 to 3; for i = 5 the pick is (35 + 1) % 4 = 0.
        const size_t pick = longLine ? 4 + i % 2 * 2 : (i * 7 + i / 3) % 4;
        manyRows.push_back(rows[pick]);
        manyExpected += lines[pick] + "\r\n";
    }
    ASSERT_TRUE(chip::WriteExportFile(dir.File("Long.txt"), loaded.Cat, manyRows).Ok);
    // Comparing with == keeps a failure from printing both texts, which run to tens of megabytes.
    EXPECT_TRUE(testsupport::ReadFile(dir.File("Long.txt")) == manyExpected)
        << "the long list's text differs";

    // A write that fails ends both threads and says so.
    if (std::FILE* full = std::fopen("/dev/full", "wb")) {
        // The FILE-based writer reports the failure by returning false, after its threads stop.
        EXPECT_FALSE(chip::WriteExportText(full, loaded.Cat, manyRows));
        std::fclose(full);
    }
}

TEST(ExportText, FailuresNameTheFileAndKeepTheOldOne) {
    testsupport::TempDir dir;
    const std::string old = dir.File("old.txt");
    std::ofstream(old) << "keep me";
    std::ofstream(dir.File("plainfile")) << "x";
    // The parent folder is missing, the parent is a plain file, and the target is the folder
    // itself. Each must fail with a message that names the target.
    const std::string targets[] = {dir.File("missing/List.txt"), dir.File("plainfile/List.txt"),
                                   dir.Folder()};
    for (const std::string& target : targets) {
        const auto result = chip::WriteExportFile(target, 0, [](size_t) { return chip::DeviceRow(); });
        EXPECT_FALSE(result.Ok) << target;
        EXPECT_NE(result.Error.find(target), std::string::npos) << result.Error;
    }
    // A body that fails midway leaves the old file as it was and no temporary file behind.
    const auto result = chip::WriteFileAtomically(old, [](std::FILE* f) {
        // The body writes some text and then reports failure, so the replaced file must never
        // appear.
        std::fputs("partial", f);
        return false;
    });
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(testsupport::ReadFile(old), "keep me");
    // The two entries are old.txt and plainfile; the body's temporary file is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

// The escapers give what the JSON library writes and what CSV readers expect, for every byte.
TEST(ExportText, CsvAndJsonEncodersAgreeWithAJsonLibraryOnEveryByte) {
    // Every byte but zero is tried, with 'a' and 'z' around it so the escaping of a single byte
    // inside a text is seen.
    for (int b = 1; b < 256; ++b) {
        const std::string text = "a" + std::string(1, char(b)) + "z";
        // Both encoders take Windows-1252 bytes, so the expected forms are built from the UTF-8
        // conversion.
        const std::string utf8 = chip::Win1252ToUtf8(text);
        std::string json;
        chip::AppendJsonString(json, text);
        EXPECT_EQ(json, nlohmann::json(utf8).dump()) << "byte " << b;
        std::string csv;
        chip::AppendCsvField(csv, text);
        // Only a comma, a quote, CR or LF makes a CSV field quoted; inside, a quote is doubled and
        // every other byte stays as its UTF-8 form.
        const bool quoted = b == ',' || b == '"' || b == '\r' || b == '\n';
        EXPECT_EQ(csv,
                  quoted ? "\"a" + std::string(b == '"' ? "\"\"" : std::string(1, char(b))) + "z\"" : utf8)
            << "byte " << b;
    }
    std::string level;
    // Level is written as a bare JSON number and Type as a string, even with the same text "256".
    chip::AppendJsonValue(level, chip::ColLevel, "256");
    chip::AppendJsonValue(level, chip::ColType, "256");
    EXPECT_EQ(level, "256\"256\"");
}

// CSV lines and JSON objects made straight from the catalogue are the rows' texts, encoded (a JSON
// library's dump of the row's object), whatever the texts hold; and the whole list, long or short, is
// the caption line and the lines, or an array of the objects one to a line.
TEST(ExportText, CsvAndJsonRowsAreTheRowsTexts) {
    chip::ChipWriter w;
    // The names carry quotes, commas, a backslash, a tab, CR LF, control bytes and 0x80, which
    // each need escaping in CSV or JSON.
    w.Adapter(3, "ADP \"3\", SOIC").Board(3, 1, "SB\\1").Board(10, 0, "Board\tzero");
    w.Package(1, "DIP8").Package(2, "").Package(3, "PLCC,32").Package(4, "\x80uro\r\nline");
    w.Converter(7, "CNV-7").Converter(8, "\x01\x1f\x7f");
    w.Type("EEPROM").Type("\"quoted\"");
    w.Mfr("Altair, Inc.").Device({.Part = "24C02", .AdapterId = 3, .BoardId = 1, .Packages = {1}});
    w.Device({.Part = "\xe9\xff\"\\/", .AdapterId = 10, .Packages = {3}, .Converters = {7}, .Level = 255});
    w.Device({.Part = "lists",
              .AdapterId = 3,
              .BoardId = 9,
              .Packages = {2, 1, 9, 4},
              .Converters = {8, 7},
              .TypeIndex = 1});
    // TypeIndex 9 lies beyond the two types the catalogue holds.
    w.Device({.Part = "no adapter, type beyond", .AdapterId = 99, .Packages = {4}, .TypeIndex = 9});
    w.Mfr(std::string(300, 'M')).Device({.Part = std::string(3000, '"'), .Packages = {}, .Level = 9});
    testsupport::LoadedCatalogue loaded(w);
    const chip::DeviceRefList rows = AllRows(loaded.Cat);
    ASSERT_EQ(rows.size(), 5u);

    // This is the reference CSV encoder. A field is quoted only when its UTF-8 form holds a comma,
    // quote, CR or LF, and its quotes are then doubled.
    auto csvLine = [&](const chip::DeviceRow& row) {
        std::string line;
        for (size_t c = 0; c < chip::ColumnCount; ++c) {
            if (c) line += ',';
            const std::string utf8 = chip::Win1252ToUtf8(row.Text[c]);
            if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
                line += utf8;
                continue;
            }
            line += '"';
            for (char ch : utf8)
                line += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            line += '"';
        }
        return line;
    };
    auto jsonObject = [&](const chip::DeviceRow& row) {
        // ordered_json keeps the keys in ColumnTable order, which the formatter's output must
        // match.
        nlohmann::ordered_json obj;
        for (const chip::ColumnInfo& column : chip::ColumnTable) {
            const std::string& text = row.Text[column.Id];
            // JsonNumber columns go in as integers through stoi, so their texts must be decimal
            // numbers.
            if (column.JsonNumber)
                obj[std::string(column.Caption)] = std::stoi(text);
            else
                obj[std::string(column.Caption)] = chip::Win1252ToUtf8(text);
        }
        return obj.dump();
    };
    const chip::RowFormatter csv(loaded.Cat, chip::ListFormat::Csv), json(loaded.Cat, chip::ListFormat::Json);
    std::vector<std::string> csvLines, jsonObjects;
    for (const chip::DeviceRef& ref : rows) {
        const chip::DeviceRow row = chip::MakeDeviceRow(loaded.Cat, ref);
        csvLines.push_back(csvLine(row));
        jsonObjects.push_back(jsonObject(row));
        // The "x" prefix checks that Append adds to the string rather than replacing it.
        std::string made = "x";
        csv.Append(ref, made);
        EXPECT_EQ(made, "x" + csvLines.back());
        made = "x";
        json.Append(ref, made);
        EXPECT_EQ(made, "x" + jsonObjects.back());
    }

    // Lists of 0, 5 and 70,001 rows (the long one made on two threads) in both formats.
    testsupport::TempDir dir;
    // Writes the list to a fresh file in the given format and returns what the file holds.
    auto written = [&](const chip::DeviceRefList& list, chip::ListFormat format) {
        std::FILE* f = std::fopen(dir.File("list").c_str(), "wb");
        EXPECT_TRUE(chip::WriteList(f, loaded.Cat, list, format));
        std::fclose(f);
        return testsupport::ReadFile(dir.File("list"));
    };
    for (size_t count : {size_t(0), rows.size(), size_t(70001)}) {
        chip::DeviceRefList list;
        // The CSV caption line is fixed text, ended by CR LF like every row.
        std::string csvText = "Manufacturer,Part Number,Package,DB/SB,Converter,Adapter,Level,Type\r\n";
        // Each object goes on its own line, with a comma before every one after the first. Zero
        // rows give "[\n]\n".
        std::string jsonText = "[";
        for (size_t i = 0; i < count; ++i) {
            // Same cycling as the long export list, over five rows: i = 4 gives (28 + 1) % 5 = 4.
            const size_t pick = (i * 7 + i / 3) % rows.size();
            list.push_back(rows[pick]);
            csvText += csvLines[pick] + "\r\n";
            jsonText += (i ? ",\n" : "\n") + jsonObjects[pick];
        }
        jsonText += "\n]\n";
        EXPECT_TRUE(written(list, chip::ListFormat::Csv) == csvText) << count << " rows: the CSV differs";
        EXPECT_TRUE(written(list, chip::ListFormat::Json) == jsonText) << count << " rows: the JSON differs";
    }
}

} // namespace
