// SPDX-License-Identifier: GPL-3.0-or-later
// The command line through the POSIX shell: exit codes, messages and the list through the same core as
// the program. On Windows, scripts/windows/compare.sh holds chipbin.exe to this build's output instead.
#include "core/catalogue/ChipWriter.h"
#include "core/output/ExportText.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using chip::ChipWriter;
using testsupport::RunCommand;
using testsupport::ShellQuote;

namespace {

// Each test gets a fresh temporary folder. The folder holds CHIP.BIN, written from one small
// catalogue: two manufacturers, three devices, two types, two adapters, one board, two packages
// and one converter. Tests that need other contents either overwrite path or write a second file
// beside it.
class Chipbin : public ::testing::Test {
protected:
    void SetUp() override {
        ChipWriter w;
        w.Version("DEMO 1.0").Type("EPROM").Type("Flash").Adapter(1, "ADP1").Adapter(2, "ADP2");
        w.Board(1, 3, "SB-3").Package(1, "DIP8").Package(2, "PLCC,32").Converter(4, "CNV \"4\"");
        // AT28C256 is stored with Level 2, and the csv lists below show it with level 3. The shown
        // level is the stored one plus one; EL1's stored 9 shows as 10, and a device with no Level
        // set shows 1.
        w.Mfr("Atmel").Device(
            {.Part = "AT28C256", .AdapterId = 1, .BoardId = 3, .Packages = {1}, .Level = 2});
        // The packages are given in the order 2, 1, and the csv list joins them in that order as
        // "PLCC,32, DIP8". The converter name holds quotes, so both the csv and the json quoting
        // get exercised.
        w.Device({.Part = "AT29C010", .AdapterId = 2, .Packages = {2, 1}, .Converters = {4}, .TypeIndex = 1});
        // TypeIndex 7 points past the two types. list warns about it once on standard error and
        // shows an empty Type. The manufacturer name holds a byte above 127, which the json output
        // writes as two bytes.
        w.Mfr("\xc9lan Semi").Device({.Part = "EL1", .AdapterId = 2, .TypeIndex = 7, .Level = 9});
        path = dir.File("CHIP.BIN");
        w.WriteFile(path);
    }
    // CHIPBIN_EXE comes from the build, and args are appended unquoted. Callers must therefore
    // pass file names through ShellQuote themselves.
    testsupport::CommandResult Run(const std::string& args) {
        return RunCommand(std::string(CHIPBIN_EXE) + " " + args);
    }
    testsupport::TempDir dir;
    std::string path;
};

TEST_F(Chipbin, InfoReportsCountsAndCheck) {
    auto r = Run("info " + ShellQuote(path));
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Version: DEMO 1.0"), std::string::npos);
    // Two manufacturers and three devices make five entries in the sequence.
    EXPECT_NE(r.Out.find("ChipSequence 5"), std::string::npos) << r.Out;

    // The header claims three manufacturers and one type, but the file holds one manufacturer, one
    // device and no types. info must report all three count errors, in the order manufacturer,
    // device, type, and exit with 1.
    ChipWriter().MfrCount(3).TypeCount(1).Mfr("M").Device({.Part = "D"}).WriteFile(path);
    r = Run("info " + ShellQuote(path));
    EXPECT_EQ(r.ExitCode, 1);
    const auto m = r.Out.find("Manufacture record count error\n"),
               d = r.Out.find("Device record count error\n"), t = r.Out.find("Type record count error\n");
    EXPECT_TRUE(m != std::string::npos && d != std::string::npos && t != std::string::npos && m < d && d < t)
        << r.Out;

    // The counts of what was read agree, but the last record (an adapter's first byte) is cut off.
    ChipWriter().Mfr("M").Device({.Part = "D"}).Raw("\x06").WriteFile(path);
    r = Run("info " + ShellQuote(path));
    EXPECT_EQ(r.ExitCode, 1) << r.Out;
    EXPECT_NE(r.Out.find("a record runs past the end of the file"), std::string::npos) << r.Out;
}

// Each command must stop with exit 2 and a message on standard error. The cases are: a missing
// file, a folder given as the catalogue, an adapter position past the two adapters, a board
// position that is not a number, an unknown sort name, list with no file, and an unknown command.
TEST_F(Chipbin, UnusableInputsExitTwo) {
    const std::string cases[] = {"info " + ShellQuote(dir.File("missing.bin")),
                                 "dump " + ShellQuote(dir.Folder()),
                                 "list " + ShellQuote(path) + " --adapter 3",
                                 "list " + ShellQuote(path) + " --board x",
                                 "list " + ShellQuote(path) + " --sort nothing",
                                 "list",
                                 "frobnicate"};
    for (const std::string& args : cases) {
        const auto r = Run(args);
        EXPECT_EQ(r.ExitCode, 2) << args;
        EXPECT_FALSE(r.Err.empty()) << args;
    }
}

TEST_F(Chipbin, DumpShowsRecordsAndWhatWasNotRead) {
    // One device is written with AltKind. After the end record come three bytes that no record
    // covers; dump must count them rather than fail, and still exit with 0.
    ChipWriter().Mfr("M").Device({.Part = "D", .AltKind = true}).End().Raw("xyz").WriteFile(path);
    const auto r = Run("dump " + ShellQuote(path));
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Out.find("manufacturer  len=3 name=\"M\""), std::string::npos) << r.Out;
    // The AltKind device shows its kind byte as it was stored in the file.
    EXPECT_NE(r.Out.find("stored=0xF1"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("after end record: 3 bytes not read"), std::string::npos) << r.Out;

    // A file of many blocks: the records cut before the last block came in show their texts too.
    ChipWriter many;
    // Each name is over a hundred bytes, so three thousand of them make a file of several hundred
    // kilobytes. The first name and the last name must both show in full.
    for (int i = 0; i < 3000; ++i)
        many.Mfr("Maker " + std::to_string(i) + std::string(100, '.'));
    many.WriteFile(path);
    const auto m = Run("dump " + ShellQuote(path));
    EXPECT_NE(m.Out.find("name=\"Maker 0...."), std::string::npos) << m.Out.substr(0, 400);
    EXPECT_NE(m.Out.find("name=\"Maker 2999...."), std::string::npos);
}

TEST_F(Chipbin, ListTextIsTheExportFile) {
    const auto r = Run("list " + ShellQuote(path));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The list starts with the core's export header line, ended by CR LF, just as the export file
    // does.
    EXPECT_EQ(r.Out.substr(0, chip::ExportHeaderLine().size() + 2), chip::ExportHeaderLine() + "\r\n");
    EXPECT_NE(r.Err.find("List index out of bounds (7)"), std::string::npos)
        << "one warning for the bad type";

    const std::string out = dir.File("list.txt");
    // With --output, the file must receive exactly what standard output received in the run above,
    // byte for byte.
    ASSERT_EQ(Run("list " + ShellQuote(path) + " --output " + ShellQuote(out)).ExitCode, 0);
    std::ifstream f(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), r.Out);
}

// Three outputs must each be refused with exit 2 and one exact message: the catalogue itself, a
// symbolic link to it, and a file the owner may only read. Afterwards, both files must still hold
// what they held before.
TEST_F(Chipbin, ListOutputNeverReplacesWhatItMustNot) {
    const std::string before = [&] {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }();
    const std::string link = dir.File("link.bin");
    // The link resolves to the catalogue, so the refusal must hold even though the name given
    // differs from the catalogue's.
    std::filesystem::create_symlink(path, link);
    const std::string readOnly = dir.File("readonly.txt");
    std::ofstream(readOnly) << "keep me";
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    const struct {
        std::string output;
        std::string message;
    } cases[] = {
        {path, path + ": cannot replace the device catalogue being read"},
        {link, link + ": cannot replace the device catalogue being read"},
        {readOnly, readOnly + ": cannot create file: the file is read-only"},
    };
    for (const auto& c : cases) {
        const auto r = Run("list " + ShellQuote(path) + " --output " + ShellQuote(c.output));
        EXPECT_EQ(r.ExitCode, 2) << c.output;
        EXPECT_EQ(r.Err, "chipbin: " + c.message + "\n");
    }
    std::ifstream f(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), before);
    std::ifstream g(readOnly, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(g), {}), "keep me");
}

// --output naming standard output (/dev/stdout, /dev/fd/1, a link to it) writes where the shell sends
// standard output: after the lines of a file opened with >>, at the position of one opened with > (two runs
// leave both lists), into a pipe.
TEST_F(Chipbin, ListOutputToStandardOutputGoesWhereTheShellSendsIt) {
    // This list, written to standard output without --output, is the reference that every
    // redirection below is compared with.
    const std::string list = Run("list " + ShellQuote(path)).Out;
    const std::string log = dir.File("log.txt"), earlier = "earlier line 1\nearlier line 2\n";
    // This link checks that a name reaching standard output through a symbolic link behaves like
    // /dev/stdout itself.
    std::filesystem::create_symlink("/dev/stdout", dir.File("stdout-link"));
    auto read = [](const std::string& file) {
        std::ifstream f(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    for (const std::string& name :
         {std::string("/dev/stdout"), std::string("/dev/fd/1"), dir.File("stdout-link")}) {
        const std::string command =
            std::string(CHIPBIN_EXE) + " list " + ShellQuote(path) + " --output " + ShellQuote(name);
        // The log is rewritten with the same two lines for each name, so the append case always
        // starts from the same contents.
        std::ofstream(log, std::ios::binary) << earlier;
        // With >>, the list must land after the two earlier lines, not over them.
        auto r = RunCommand("(" + command + " >>" + ShellQuote(log) + ")");
        EXPECT_EQ(r.ExitCode, 0) << name << ": " << r.Err;
        EXPECT_EQ(read(log), earlier + list) << name;

        // Both runs inherit the one descriptor that the outer subshell opened with >. The expected
        // file is therefore the list twice, the second copy following the first.
        r = RunCommand("((" + command + "; " + command + ") >" + ShellQuote(log) + ")");
        EXPECT_EQ(r.ExitCode, 0) << name << ": " << r.Err;
        EXPECT_EQ(read(log), list + list) << name;

        // Only the first ten bytes reach head. Exit 0 is expected here for the fixture's short
        // list, unlike the long list of the next test.
        r = RunCommand("(" + command + " | head -c 10)");
        EXPECT_EQ(r.ExitCode, 0) << name << ": " << r.Err;
        EXPECT_EQ(r.Out, list.substr(0, 10)) << name;
    }
}

// A reader that leaves early (head) ends chipbin as it does when chipbin writes standard output itself,
// whatever --output names it: by SIGPIPE, or where that is ignored, with the write's error (exit 2). The
// list is far longer than a pipe holds, so that it is still being written when head has gone.
TEST_F(Chipbin, ListOutputToAReaderThatLeavesEndsAsStandardOutputDoes) {
    ChipWriter w;
    w.Type("EPROM").Adapter(1, "ADP1").Package(1, "DIP8").Mfr("Maker");
    // Twenty thousand devices make a list far longer than a pipe holds. chipbin is therefore still
    // writing when head exits.
    for (int i = 0; i < 20000; ++i)
        w.Device({.Part = "PART" + std::to_string(i), .AdapterId = 1, .Packages = {1}});
    w.WriteFile(path);
    const std::string status = dir.File("status");
    std::vector<std::string> statuses;
    // The empty string makes list write standard output itself; the other two name standard output
    // through --output.
    for (const char* output : {"", " --output /dev/stdout", " --output /dev/fd/1"}) {
        // The pipeline's status is head's, so the shell inside the braces writes chipbin's own
        // status to a file, which is read back afterwards.
        const auto r = RunCommand("({ " + std::string(CHIPBIN_EXE) + " list " + ShellQuote(path) + output +
                                  "; echo $? >" + ShellQuote(status) + "; } | head -c 10)");
        // head keeps ten bytes, and all of them come from the header line.
        EXPECT_EQ(r.Out, chip::ExportHeaderLine().substr(0, 10)) << output;
        std::ifstream f(status);
        statuses.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // The first run must not end with 0. Whatever nonzero status it ends with, by signal or by a
    // write error, both --output runs must end with the same.
    EXPECT_NE(statuses[0], "0\n");
    EXPECT_EQ(statuses[1], statuses[0]);
    EXPECT_EQ(statuses[2], statuses[0]);
}

// Each case runs list on the fixture and compares standard output exactly; --status prints only
// the manufacturer and part counts. "at" finds both Atmel parts in any letter case. "28 10" finds
// no part holding both words, but with --or, AT28C256 holds 28 and AT29C010 holds 10. The filters
// take table positions: adapter 1 is ADP2 (AT29C010 and EL1), package 0 is DIP8, and board 0 is
// SB-3.
TEST_F(Chipbin, ListOptions) {
    struct Case {
        std::string args;
        std::string out;
    } cases[] = {
        {"--status", "2 Mfr., 3 Parts Found.\n"},
        {"--status --search at", "1 Mfr., 2 Parts Found.\n"},
        {"--status --search '28 10'", "0 Mfr., 0 Parts Found.\n"},
        {"--status --search '28 10' --or", "1 Mfr., 2 Parts Found.\n"},
        {"--status --adapter 1", "2 Mfr., 2 Parts Found.\n"},
        {"--status --package 0", "1 Mfr., 2 Parts Found.\n"},
        {"--status --board 0", "1 Mfr., 1 Parts Found.\n"},
        {"--mfr-list", "Atmel\n\xc9lan Semi\n"},
        {"--mfr-list --search '\xc3\xa9lan'", ""},
        {"--mfr-list --search '\xc3\x89lan'", "\xc9lan Semi\n"},
        {"--mfr-list --sort part --desc", "Atmel\n\xc9lan Semi\n"},
        {"--format csv --search AT29",
         "Manufacturer,Part Number,Package,DB/SB,Converter,Adapter,Level,Type\r\n"
         "Atmel,AT29C010,\"PLCC,32, DIP8\",none,\"CNV \"\"4\"\"\",ADP2,1,Flash\r\n"},
        {"--format json --search EL1",
         "[\n{\"Manufacturer\":\"\xc3\x89lan Semi\",\"Part "
         "Number\":\"EL1\",\"Package\":\"\",\"DB/SB\":\"none\","
         "\"Converter\":\"\",\"Adapter\":\"ADP2\",\"Level\":10,\"Type\":\"\"}\n]\n"},
        {"--format csv --sort level --desc --search AT",
         "Manufacturer,Part Number,Package,DB/SB,Converter,Adapter,Level,Type\r\n"
         "Atmel,AT28C256,DIP8,SB-3,,ADP1,3,EPROM\r\n"
         "Atmel,AT29C010,\"PLCC,32, DIP8\",none,\"CNV \"\"4\"\"\",ADP2,1,Flash\r\n"},
    };
    // Of the two manufacturer searches with two-byte sequences, only the second matches the stored
    // name. --sort with --desc leaves the manufacturer list in catalogue order. Sorting by level
    // descending puts level 3 before level 1.
    for (const Case& c : cases) {
        const auto r = Run("list " + ShellQuote(path) + " " + c.args);
        EXPECT_EQ(r.ExitCode, 0) << c.args << ": " << r.Err;
        EXPECT_EQ(r.Out, c.out) << c.args;
    }
}

// --closest applies only when a search finds nothing. It then lists what the closest text finds
// and reports each replaced word on standard error. A search that already finds parts, or whose
// words have no piece any part holds, stays as typed and writes nothing to standard error.
TEST_F(Chipbin, ListClosest) {
    const std::string replaced = "closest: \"AT28C256-15PU\" -> \"AT28C256\"\n";
    struct Case {
        std::string args;
        std::string out, err;
    } cases[] = {
        {"--status --search AT28C256-15PU", "0 Mfr., 0 Parts Found.\n", ""},
        {"--status --search AT28C256-15PU --closest", "1 Mfr., 1 Parts Found.\n", replaced},
        {"--mfr-list --search 'atmel at28c256-15pu' --closest", "Atmel\n",
         "closest: \"at28c256-15pu\" -> \"at28c256\"\n"},
        // Adapter ADP2 leaves AT29C010 and EL1: AT2 is the longest piece one of them holds.
        {"--format csv --search AT28C256-15PU --closest --adapter 1",
         "Manufacturer,Part Number,Package,DB/SB,Converter,Adapter,Level,Type\r\n"
         "Atmel,AT29C010,\"PLCC,32, DIP8\",none,\"CNV \"\"4\"\"\",ADP2,1,Flash\r\n",
         "closest: \"AT28C256-15PU\" -> \"AT2\"\n"},
        {"--format csv --search 'AT28C256-15PU AT29C010-70' --or --closest --sort part --desc",
         "Manufacturer,Part Number,Package,DB/SB,Converter,Adapter,Level,Type\r\n"
         "Atmel,AT29C010,\"PLCC,32, DIP8\",none,\"CNV \"\"4\"\"\",ADP2,1,Flash\r\n"
         "Atmel,AT28C256,DIP8,SB-3,,ADP1,3,EPROM\r\n",
         replaced + "closest: \"AT29C010-70\" -> \"AT29C010\"\n"},
        // And: the piece and 29 meet in no part; the new text is still what is listed.
        {"--status --search 'AT28C256-15PU 29' --closest", "0 Mfr., 0 Parts Found.\n", replaced},
        {"--status --search 'AT28C256-15PU 29' --or --closest", "1 Mfr., 1 Parts Found.\n", ""},
        {"--status --search QQZZ-15 --closest", "0 Mfr., 0 Parts Found.\n", ""},
        {"--status --search AT28 --closest", "1 Mfr., 1 Parts Found.\n", ""},
    };
    for (const Case& c : cases) {
        const auto r = Run("list " + ShellQuote(path) + " " + c.args);
        EXPECT_EQ(r.ExitCode, 0) << c.args << ": " << r.Err;
        EXPECT_EQ(r.Out, c.out) << c.args;
        EXPECT_EQ(r.Err, c.err) << c.args;
    }
}

// A board chosen alone brings its adapter, as the program's boxes do; a search character that the
// catalogue's code page cannot hold matches nothing (never the '?' it would become).
TEST_F(Chipbin, ListBoardCascadeAndCharactersWithoutAByte) {
    // Board id 5 exists under three adapter ids, so board positions 0, 1 and 2 name the same id on
    // adapters 1, 2 and 9. Position 3, one past them, lists all five devices.
    ChipWriter w;
    w.Type("EPROM").Adapter(1, "ADP1").Adapter(2, "ADP2");
    // Board id 5 on both adapters, and on adapter 9 that the table lacks.
    w.Board(1, 5, "SB-5 of 1").Board(2, 5, "SB-5 of 2").Board(9, 5, "SB-5 of 9");
    w.Package(1, "DIP8").Package(2, "SO8");
    // The manufacturer and two parts hold '?', so a '?' typed in a search must match that
    // character itself.
    w.Mfr("?Tech").Device({.Part = "AT?1", .AdapterId = 1, .BoardId = 5, .Packages = {1}});
    w.Device({.Part = "AT?2", .AdapterId = 1, .BoardId = 5, .Packages = {2}});
    w.Device({.Part = "AT3", .AdapterId = 2, .BoardId = 5, .Packages = {1}});
    w.Device({.Part = "AT4", .AdapterId = 9, .BoardId = 5, .Packages = {1}});
    // AT5 has no board, so no board position lists it; it appears only with position 3 and in the
    // Or search.
    w.Device({.Part = "AT5", .AdapterId = 1, .BoardId = 0, .Packages = {1}});
    const std::string cat = dir.File("CASCADE.BIN");
    w.WriteFile(cat);
    const std::string a = "\xc4\x80"; // U+0100, not in Windows-1252
    const std::string emoji = "\xf0\x9f\x98\x80";
    struct Case {
        std::string args;
        std::string parts; // the part numbers listed, blank-separated
        std::string err = "";
    } cases[] = {
        {"--board 0", "AT?1 AT?2"},         // adapter 1 chosen with its board
        {"--board 1", "AT3"},               // adapter 2
        {"--board 2", "AT?1 AT?2 AT3 AT4"}, // adapter 9 is not in the table: no adapter filter
        {"--board 0 --package 1", "AT?2"},  // the package stays as given
        {"--board 0 --adapter 1", "AT3"},   // both given: both filter
        {"--board 0 --adapter 2", "AT?1 AT?2 AT3 AT4"},
        {"--board 3", "AT?1 AT?2 AT3 AT4 AT5"}, // All
        {"--search 'AT?'", "AT?1 AT?2"},        // a '?' typed is a '?'
        {"--search 'AT" + a + "'", ""},
        {"--search " + a, ""}, // not the whole list
        {"--search '" + emoji + "'", ""},
        {"--search '" + a + "tech'", ""}, // no manufacturer word either
        {"--search '" + a + "tech AT5'", ""},
        {"--search '" + a + " AT5' --or", "AT5"}, // Or: the word adds nothing
        {"--search '" + a + " " + emoji + "' --or", ""},
        {"--search '?tech " + a + "' --or", ""}, // nor does it leave the manufacturer word alone
        {"--search 'AT?1" + a + "' --closest", "AT?1", "closest: \"AT?1\xef\xbf\xbd\" -> \"AT?1\"\n"},
        {"--search 'A" + a + "' --closest", ""},
    };
    // Each case lists as csv and keeps only the part numbers, so the expectations do not depend on
    // the other columns.
    for (const Case& c : cases) {
        const auto r = Run("list " + ShellQuote(cat) + " --format csv " + c.args);
        EXPECT_EQ(r.ExitCode, 0) << c.args << ": " << r.Err;
        std::string parts;
        std::istringstream lines(r.Out);
        std::string line;
        std::getline(lines, line); // the captions
        while (std::getline(lines, line)) {
            // The part number is the second field. The first field is "?Tech" in every line, so no
            // comma before the part shifts it.
            const size_t from = line.find(',') + 1;
            parts += (parts.empty() ? "" : " ") + line.substr(from, line.find(',', from) - from);
        }
        EXPECT_EQ(parts, c.parts) << c.args;
        EXPECT_EQ(r.Err, c.err) << c.args;
    }
}

// diff exits with 1 when the catalogues differ, 0 when they do not, and 2 when it cannot run.
TEST_F(Chipbin, DiffTextJsonAndExitStatus) {
    // The fixture's next version: AT28C256 moves to ADP2 and level 4, AT29C010 goes, AT49F040 comes.
    ChipWriter w;
    w.Version("DEMO 1.1").Type("EPROM").Type("Flash").Adapter(1, "ADP1").Adapter(2, "ADP2");
    w.Board(1, 3, "SB-3").Package(1, "DIP8").Package(2, "PLCC,32").Converter(4, "CNV \"4\"");
    // AT28C256 keeps board id 3 but moves to adapter 2, which has no board 3, so its DB/SB reads
    // "not found". Its stored level 3 shows as 4 against the older 2 shown as 3.
    w.Mfr("Atmel").Device({.Part = "AT28C256", .AdapterId = 2, .BoardId = 3, .Packages = {1}, .Level = 3});
    w.Device({.Part = "AT49F040", .AdapterId = 2, .Packages = {2}, .TypeIndex = 1});
    w.Mfr("\xc9lan Semi").Device({.Part = "EL1", .AdapterId = 2, .TypeIndex = 7, .Level = 9});
    const std::string newer = dir.File("NEW.BIN");
    w.WriteFile(newer);
    const std::string both = ShellQuote(path) + " " + ShellQuote(newer);

    // The text lists removed, then added, then changed devices, each by manufacturer and part. It
    // ends with the three counts.
    auto r = Run("diff " + both);
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_EQ(r.Out, "- Atmel AT29C010\n"
                     "+ Atmel AT49F040\n"
                     "~ Atmel AT28C256; DB/SB: SB-3 -> not found; Adapter: ADP1 -> ADP2; Level: 3 -> 4\n"
                     "1 removed, 1 added, 1 changed\n");
    EXPECT_EQ(r.Err, "") << "EL1's bad type index reads as the same empty Type in both";

    r = Run("diff " + both + " --format json");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out,
              "{\"removed\":[\n"
              "{\"Manufacturer\":\"Atmel\",\"Part Number\":\"AT29C010\",\"Package\":\"PLCC,32, DIP8\","
              "\"DB/SB\":\"none\",\"Converter\":\"CNV \\\"4\\\"\",\"Adapter\":\"ADP2\",\"Level\":1,"
              "\"Type\":\"Flash\"}\n],\"added\":[\n"
              "{\"Manufacturer\":\"Atmel\",\"Part Number\":\"AT49F040\",\"Package\":\"PLCC,32\","
              "\"DB/SB\":\"none\",\"Converter\":\"\",\"Adapter\":\"ADP2\",\"Level\":1,\"Type\":"
              "\"Flash\"}\n],\"changed\":[\n"
              "{\"Manufacturer\":\"Atmel\",\"Part Number\":\"AT28C256\",\"changes\":{\"DB/SB\":[\"SB-3\","
              "\"not found\"],\"Adapter\":[\"ADP1\",\"ADP2\"],\"Level\":[3,4]}}\n]}\n");

    // A catalogue compared with itself gives three empty arrays and exit 0.
    r = Run("diff " + ShellQuote(newer) + " " + ShellQuote(newer) + " --format json");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "{\"removed\":[],\"added\":[],\"changed\":[]}\n");
    EXPECT_EQ(Run("diff " + ShellQuote(path) + " " + ShellQuote(path)).Out,
              "0 removed, 0 added, 0 changed\n");

    // --output: the file holds what standard output would; neither catalogue is ever replaced.
    const std::string out = dir.File("changes.txt");
    r = Run("diff " + both + " --output " + ShellQuote(out));
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    std::ifstream f(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), Run("diff " + both).Out);
    // Naming the second catalogue as the output is refused with the same message list gives.
    r = Run("diff " + both + " --output " + ShellQuote(newer));
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err, "chipbin: " + newer + ": cannot replace the device catalogue being read\n");

    // The cases are a missing file on either side, only one file, and the csv format. Each exits
    // with 2, writes nothing to standard output, and writes a message to standard error.
    for (const std::string& args : {ShellQuote(path) + " " + ShellQuote(dir.File("missing.bin")),
                                    ShellQuote(dir.File("missing.bin")) + " " + ShellQuote(path),
                                    ShellQuote(path), both + " --format csv"}) {
        r = Run("diff " + args);
        EXPECT_EQ(r.ExitCode, 2) << args;
        EXPECT_TRUE(r.Out.empty()) << args;
        EXPECT_FALSE(r.Err.empty()) << args;
    }
}

// Each sort name must give the same csv as its column number, both ascending and descending. The
// help text must name the sorts in that column order.
TEST_F(Chipbin, SortNamesAreTheColumnNumbers) {
    const std::string names[] = {"manufacturer", "part",    "package", "board",
                                 "converter",    "adapter", "level",   "type"};
    for (size_t column = 0; column < std::size(names); ++column) {
        for (const std::string order : {"", " --desc"}) {
            const std::string list = "list " + ShellQuote(path) + " --format csv" + order + " --sort ";
            const auto byName = Run(list + names[column]);
            EXPECT_EQ(byName.ExitCode, 0) << names[column] << ": " << byName.Err;
            EXPECT_EQ(byName.Out, Run(list + std::to_string(column)).Out) << names[column] << order;
        }
    }
    EXPECT_NE(Run("list --help")
                  .Out.find("sort ascending by manufacturer, part, package, board, converter, "
                            "adapter, level or type (or 0 to 7)"),
              std::string::npos);
}

// Unfiltered and descending, ADP2's AT29C010 comes before ADP1's AT28C256. With --adapter chosen,
// the adapter sort is skipped, so among the ADP2 devices AT29C010 stays before EL1, as written.
TEST_F(Chipbin, ListSortSkippedForAFilteredAdapter) {
    const auto sorted = Run("list " + ShellQuote(path) + " --format csv --sort adapter --desc");
    const auto filtered = Run("list " + ShellQuote(path) + " --format csv --sort adapter --desc --adapter 1");
    EXPECT_NE(sorted.Out.find("EL1"), std::string::npos);
    EXPECT_LT(sorted.Out.find("AT29C010"), sorted.Out.find("AT28C256")) << "ADP2 before ADP1 descending";
    EXPECT_LT(filtered.Out.find("AT29C010"), filtered.Out.find("EL1")) << "catalogue order kept";
}

} // namespace
