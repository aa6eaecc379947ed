#include "output/ExportText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

chip::DeviceRow Row(std::array<std::string, 8> texts) {
    chip::DeviceRow r;
    r.Text = std::move(texts);
    return r;
}

TEST(ExportText, Lines) {
    EXPECT_EQ(chip::ExportHeaderLine(),
              "Manufacturer       Part Number        Package        Socket/Daughter  "
              "Converter                 Adapter    Level");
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
    std::ofstream(path) << "an older and much longer content that must disappear entirely\n";
    const std::vector<chip::DeviceRow> rows = {Row({"A", "1", "", "", "", "", "1", "T"}),
                                               Row({"B", "2", "", "", "", "", "3", "T"})};
    auto result = chip::WriteExportFile(path, rows.size(), [&](size_t i) { return rows[i]; });
    ASSERT_TRUE(result.Ok) << result.Error;
    const std::string expected = chip::ExportHeaderLine() + "\r\n" + chip::ExportRowLine(rows[0]) + "\r\n" +
                                 chip::ExportRowLine(rows[1]) + "\r\n";
    EXPECT_EQ(ReadAll(path), expected);

    result = chip::WriteExportFile(path, 0, [&](size_t i) { return rows[i]; });
    EXPECT_EQ(ReadAll(path), chip::ExportHeaderLine() + "\r\n") << "no rows: the header alone";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
        << "no temporary file left";
}

TEST(ExportText, FailuresNameTheFileAndKeepTheOldOne) {
    testsupport::TempDir dir;
    const std::string old = dir.File("old.txt");
    std::ofstream(old) << "keep me";
    std::ofstream(dir.File("plainfile")) << "x";
    const std::string targets[] = {dir.File("missing/List.txt"), dir.File("plainfile/List.txt"),
                                   dir.Folder()};
    for (const std::string& target : targets) {
        const auto result = chip::WriteExportFile(target, 0, [](size_t) { return chip::DeviceRow(); });
        EXPECT_FALSE(result.Ok) << target;
        EXPECT_NE(result.Error.find(target), std::string::npos) << result.Error;
    }
    // A body that fails midway leaves the old file as it was and no temporary file behind.
    const auto result = chip::WriteFileAtomically(old, [](std::FILE* f) {
        std::fputs("partial", f);
        return false;
    });
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(ReadAll(old), "keep me");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

} // namespace
