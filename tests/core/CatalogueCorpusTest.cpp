// SPDX-License-Identifier: GPL-3.0-or-later
// The damaged-catalogue corpus (tests/corpus/catalogue, made by tests/corpus/make-catalogue-corpus.sh and
// grown by the fuzzer) through the loader, every lookup of every device, the load check and chipbin.
// Nothing may crash or read past the image; the sanitizer build of this test is what proves the latter.
#include "core/catalogue/ChipBinThr.h"
#include "support/LookupSweep.h"
#include "support/RunCommand.h"
#include "support/System.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using End = chip::LoadChipBin::End;

namespace {

// Every regular file directly in the corpus catalogue folder, subfolders skipped, sorted by path
// because directory_iterator gives no order and each run should visit the files in the same order.
std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(CHIP_CORPUS_DIR) / "catalogue"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

testsupport::CommandResult RunChipbin(const std::string& args) {
    // Only the executable path is quoted here; callers quote each file argument themselves with
    // ShellQuote.
    return testsupport::RunCommand(testsupport::ShellQuote(CHIPBIN_EXE) + " " + args);
}

} // namespace

// Each file gets a fresh Catalogue and loader, so no table carries over between files. The checks
// at the top of the loop hold for every file; ParseEnd and the device count are checked only for
// the named ones.
TEST(CatalogueCorpus, LoadsAndLooksUpEveryDevice) {
    // How the files that show one fault each end (files the fuzzer added are only run).
    const std::map<std::string, std::pair<End, size_t>> expected = {
        {"empty.bin", {End::EndOfData, 0}},
        {"version-without-nul.bin", {End::EndOfData, 0}},
        {"truncated-header.bin", {End::EndOfData, 0}},
        {"name-runs-past-end.bin", {End::Truncated, 1}},
        {"device-head-runs-past-end.bin", {End::Truncated, 1}},
        {"part-number-runs-past-end.bin", {End::Truncated, 0}},
        {"package-count-past-end.bin", {End::Truncated, 0}},
        {"converter-count-past-end.bin", {End::Truncated, 0}},
        {"kind-f1-last-byte.bin", {End::Truncated, 1}},
        {"kind-f1-head-at-end.bin", {End::Truncated, 1}},
        {"huge-header-counts.bin", {End::EndRecord, 1}},
        {"junk-after-end.bin", {End::EndRecord, 24}},
        {"no-end-record.bin", {End::EndOfData, 24}},
        {"valid-small.bin", {End::EndRecord, 24}},
    };
    // Counts the named files that were met, so a corpus without them fails below instead of
    // passing with nothing checked.
    size_t seen = 0;
    for (const fs::path& path : CorpusFiles()) {
        const std::string name = path.filename().string();
        chip::Catalogue cat;
        // No folder and no progress target; setting FilePath afterwards makes the loader open the
        // corpus file itself.
        chip::LoadChipBin loader(cat, "", nullptr);
        loader.FilePath = path.string();
        loader.Execute();
        EXPECT_TRUE(cat.ChipLoaded) << name << ": an existing file always parses to some end";
        // The image never counts more bytes than the file has, however the header and records are
        // damaged.
        EXPECT_LE(cat.ImageSize, fs::file_size(path)) << name;
        EXPECT_EQ(testsupport::SweepLookups(cat), std::vector<std::string>()) << name;
        // Five is the number of count messages the load check has (see
        // LoadCheck.ComparisonsInOrder), so a damaged header may raise all of them but never more.
        EXPECT_LE(chip::LoadCheckFailures(cat).size(), 5u) << name;
        if (auto it = expected.find(name); it != expected.end()) {
            ++seen;
            EXPECT_EQ(loader.ParseEnd, it->second.first) << name;
            EXPECT_EQ(cat.DeviceCount(), it->second.second) << name;
        }
    }
    EXPECT_EQ(seen, expected.size()) << "corpus files are missing: run tests/corpus/make-catalogue-corpus.sh";
}

TEST(CatalogueCorpus, LoadCheckOfDamagedHeaders) {
    const fs::path dir = fs::path(CHIP_CORPUS_DIR) / "catalogue";
    const struct {
        const char* file;
        size_t failures;
    } cases[] = {
        {"valid-small.bin", 0}, {"junk-after-end.bin", 0}, {"huge-header-counts.bin", 5}, {"empty.bin", 0}};
    // huge-header-counts.bin must fail all five count comparisons, while a file with junk after
    // its end record, or with no bytes at all, fails none.
    for (const auto& c : cases) {
        chip::Catalogue cat;
        chip::LoadChipBin loader(cat, "", nullptr);
        loader.FilePath = (dir / c.file).string();
        loader.Execute();
        EXPECT_EQ(chip::LoadCheckFailures(cat).size(), c.failures) << c.file;
    }
}

TEST(CatalogueCorpus, ChipbinReadsEveryFile) {
    for (const fs::path& path : CorpusFiles()) {
        const std::string name = path.filename().string();
        // dump must always exit 0 with an empty stderr; info may exit 1, but it too must print
        // nothing on stderr.
        const testsupport::CommandResult dump = RunChipbin("dump " + testsupport::ShellQuote(path.string()));
        EXPECT_EQ(dump.ExitCode, 0) << name << ": " << dump.Err;
        EXPECT_EQ(dump.Err, "") << name;
        const testsupport::CommandResult info = RunChipbin("info " + testsupport::ShellQuote(path.string()));
        EXPECT_TRUE(info.ExitCode == 0 || info.ExitCode == 1)
            << name << ": " << info.ExitCode << " " << info.Err;
        EXPECT_EQ(info.Err, "") << name;
        // list may refuse a file (a type index beyond the table is an error there), but never crashes.
        const testsupport::CommandResult list = RunChipbin("list " + testsupport::ShellQuote(path.string()));
        EXPECT_TRUE(list.ExitCode == 0 || list.ExitCode == 2)
            << name << ": " << list.ExitCode << " " << list.Err;
        // Where list refuses a file it may write an error, so only a sanitizer report, which names
        // its sanitizer, counts as a failure here.
        EXPECT_EQ(list.Err.find("Sanitizer"), std::string::npos) << name << ": " << list.Err;
    }
}

// The loader's reason, as the window shows it too.
void ExpectRefused(const std::string& path, const std::string& reason) {
    // Both commands must exit with code 2 and print exactly one stderr line: the loader's message
    // prefixed with the tool name, ending in the system's text for the failed open.
    for (const char* command : {"info", "dump"}) {
        const testsupport::CommandResult r =
            RunChipbin(std::string(command) + " " + testsupport::ShellQuote(path));
        EXPECT_EQ(r.ExitCode, 2) << command << " " << path;
        EXPECT_EQ(r.Err, "chipbin: Cannot open the device catalogue " + path + ": " + reason + "\n")
            << command;
    }
}

TEST(CatalogueCorpus, ChipbinRefusesWhatIsNoFile) {
    testsupport::TempDir dir;
    // A folder named like the catalogue file exists but cannot be read as one, which gives the Is
    // a directory reason.
    fs::create_directory(dir.Path() / "CHIP.BIN");
    ExpectRefused(dir.File("CHIP.BIN"), "Is a directory");
    ExpectRefused(dir.File("absent.bin"), "No such file or directory");
}

TEST(CatalogueCorpus, ChipbinRefusesAnUnreadableFile) {
    if (!testsupport::FilePermissionsApply())
        GTEST_SKIP() << "root reads a file whatever its permissions say, and Windows has no such permission";
    testsupport::TempDir dir;
    const std::string path = dir.File("unreadable.bin");
    // The content is never read, because the open itself is refused once every permission is
    // removed.
    std::ofstream(path) << "Q5.91";
    fs::permissions(path, fs::perms::none);
    ExpectRefused(path, "Permission denied");
}
