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
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every device as the unfiltered list shows it, in catalogue order.
chip::DeviceRefList AllRows(const chip::Catalogue& cat) {
    chip::DeviceRefList rows;
    chip::BuildCandidates(cat, chip::AllPositions(cat), rows);
    return rows;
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

// The lines made straight from the catalogue are those of the rows' texts, whatever the records hold:
// every source of each field, a line of more than a megabyte and a text longer than a write block.
TEST(ExportText, LinesFromTheCatalogueAreTheRowsLines) {
    chip::ChipWriter w;
    w.Adapter(3, "ADP-03 SOIC8/16").Adapter(10, "Ten").Board(3, 1, "SB-1").Board(10, 0, "Board zero");
    w.Package(1, "DIP8").Package(2, "").Package(3, std::string(40, 'P')).Converter(7, "CNV-7");
    std::vector<uint16_t> many;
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
    w.Mfr(std::string(300, 'M')).Device({.Part = std::string(3000, 'X'), .Packages = many, .TypeIndex = 5});
    w.Device({.Part = "", .Packages = {}, .Level = 9});
    w.Device({.Part = std::string((size_t(1) << 20) + 7, 'L'), .Packages = {1}});
    testsupport::LoadedCatalogue loaded(w);
    const chip::DeviceRefList rows = AllRows(loaded.Cat);
    ASSERT_EQ(rows.size(), 7u);

    const chip::ExportLineFormatter format(loaded.Cat);
    std::string expected = chip::ExportHeaderLine() + "\r\n";
    for (const chip::DeviceRef& ref : rows) {
        const std::string line = chip::ExportRowLine(chip::MakeDeviceRow(loaded.Cat, ref));
        std::string appended = "before ";
        format.Append(ref, appended);
        EXPECT_EQ(appended, "before " + line);
        expected += line + "\r\n";
    }
    EXPECT_GT(expected.size(), size_t(1) << 20);
    testsupport::TempDir dir;
    const auto result = chip::WriteExportFile(dir.File("List.txt"), loaded.Cat, rows);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(ReadAll(dir.File("List.txt")), expected);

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
        const size_t pick = longLine ? 4 + i % 2 * 2 : (i * 7 + i / 3) % 4;
        manyRows.push_back(rows[pick]);
        manyExpected += lines[pick] + "\r\n";
    }
    ASSERT_TRUE(chip::WriteExportFile(dir.File("Long.txt"), loaded.Cat, manyRows).Ok);
    EXPECT_TRUE(ReadAll(dir.File("Long.txt")) == manyExpected) << "the long list's text differs";

    // A write that fails ends both threads and says so.
    if (std::FILE* full = std::fopen("/dev/full", "wb")) {
        EXPECT_FALSE(chip::WriteExportText(full, loaded.Cat, manyRows));
        std::fclose(full);
    }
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

// The escapers give what the JSON library writes and what CSV readers expect, for every byte.
TEST(ExportText, CsvAndJsonEncodersAgreeWithAJsonLibraryOnEveryByte) {
    for (int b = 1; b < 256; ++b) {
        const std::string text = "a" + std::string(1, char(b)) + "z";
        const std::string utf8 = chip::Win1252ToUtf8(text);
        std::string json;
        chip::AppendJsonString(json, text);
        EXPECT_EQ(json, nlohmann::json(utf8).dump()) << "byte " << b;
        std::string csv;
        chip::AppendCsvField(csv, text);
        const bool quoted = b == ',' || b == '"' || b == '\r' || b == '\n';
        EXPECT_EQ(csv,
                  quoted ? "\"a" + std::string(b == '"' ? "\"\"" : std::string(1, char(b))) + "z\"" : utf8)
            << "byte " << b;
    }
    std::string level;
    chip::AppendJsonValue(level, chip::ColLevel, "256");
    chip::AppendJsonValue(level, chip::ColType, "256");
    EXPECT_EQ(level, "256\"256\"");
}

// CSV lines and JSON objects made straight from the catalogue are the rows' texts, encoded (a JSON
// library's dump of the row's object), whatever the texts hold; and the whole list, long or short, is
// the caption line and the lines, or an array of the objects one to a line.
TEST(ExportText, CsvAndJsonRowsAreTheRowsTexts) {
    chip::ChipWriter w;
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
    w.Device({.Part = "no adapter, type beyond", .AdapterId = 99, .Packages = {4}, .TypeIndex = 9});
    w.Mfr(std::string(300, 'M')).Device({.Part = std::string(3000, '"'), .Packages = {}, .Level = 9});
    testsupport::LoadedCatalogue loaded(w);
    const chip::DeviceRefList rows = AllRows(loaded.Cat);
    ASSERT_EQ(rows.size(), 5u);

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
        nlohmann::ordered_json obj;
        for (const chip::ColumnInfo& column : chip::ColumnTable) {
            const std::string& text = row.Text[column.Id];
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
        std::string made = "x";
        csv.Append(ref, made);
        EXPECT_EQ(made, "x" + csvLines.back());
        made = "x";
        json.Append(ref, made);
        EXPECT_EQ(made, "x" + jsonObjects.back());
    }

    // Lists of 0, 5 and 70,001 rows (the long one made on two threads) in both formats.
    testsupport::TempDir dir;
    auto written = [&](const chip::DeviceRefList& list, chip::ListFormat format) {
        std::FILE* f = std::fopen(dir.File("list").c_str(), "wb");
        EXPECT_TRUE(chip::WriteList(f, loaded.Cat, list, format));
        std::fclose(f);
        return ReadAll(dir.File("list"));
    };
    for (size_t count : {size_t(0), rows.size(), size_t(70001)}) {
        chip::DeviceRefList list;
        std::string csvText = "Manufacturer,Part Number,Package,DB/SB,Converter,Adapter,Level,Type\r\n";
        std::string jsonText = "[";
        for (size_t i = 0; i < count; ++i) {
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

// The target as the user names it: what the export writes to and what it must leave alone.
TEST(ExportText, TargetsAreFollowedRefusedOrKept) {
    namespace fs = std::filesystem;
    const std::string header = chip::ExportHeaderLine() + "\r\n";
    struct Case {
        const char* what;
        // Makes the target in the folder and names it; the old file is "old.txt" holding "keep me".
        std::function<std::string(const testsupport::TempDir&)> make;
        bool written;           // the new text arrives (in old.txt where a link leads there)
        const char* error = ""; // part of the refusal's message
        int newEntries = 0;     // folder entries the write adds
    };
    const Case cases[] = {
        {"a read-only file is refused, whoever asks",
         [](const auto& d) {
             fs::permissions(d.File("old.txt"), fs::perms::owner_read | fs::perms::group_read);
             return d.File("old.txt");
         },
         false, "cannot create file: the file is read-only"},
        {"the catalogue being read, by its own name", [](const auto& d) { return d.File("CHIP.BIN"); }, false,
         "cannot replace the device catalogue being read"},
        {"the catalogue being read, through a hard link",
         [](const auto& d) {
             fs::create_hard_link(d.File("CHIP.BIN"), d.File("other.txt"));
             return d.File("other.txt");
         },
         false, "cannot replace the device catalogue being read"},
        {"the catalogue being read, through a symbolic link",
         [](const auto& d) {
             fs::create_symlink("CHIP.BIN", d.File("link.txt"));
             return d.File("link.txt");
         },
         false, "cannot replace the device catalogue being read"},
        {"a symbolic link is followed to the file it names",
         [](const auto& d) {
             fs::create_directory(d.Path() / "sub");
             fs::create_symlink("../old.txt", d.Path() / "sub" / "link1.txt");
             fs::create_symlink(d.Path() / "sub" / "link1.txt", d.File("link2.txt"));
             return d.File("link2.txt");
         },
         true},
        {"a link that names no file yet creates that file",
         [](const auto& d) {
             fs::remove(d.File("old.txt"));
             fs::create_symlink("old.txt", d.File("dangling.txt"));
             return d.File("dangling.txt");
         },
         true, "", 1},
        {"a loop of links is refused",
         [](const auto& d) {
             fs::create_symlink("b.txt", d.File("a.txt"));
             fs::create_symlink("a.txt", d.File("b.txt"));
             return d.File("a.txt");
         },
         false, "cannot create file"},
        {"a file name of 255 bytes",
         [](const auto& d) {
             fs::rename(d.File("old.txt"), d.File(std::string(251, 'n') + ".txt"));
             fs::create_symlink(std::string(251, 'n') + ".txt", d.File("old.txt"));
             return d.File(std::string(251, 'n') + ".txt");
         },
         true},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        std::ofstream(dir.File("old.txt")) << "keep me";
        std::ofstream(dir.File("CHIP.BIN")) << "catalogue";
        const std::string target = c.make(dir);
        const auto entriesBefore = std::distance(fs::directory_iterator(dir.Path()), {});
        const auto result =
            chip::WriteExportFile(target, 0, [](size_t) { return chip::DeviceRow(); },
                                  {{dir.File("CHIP.BIN"), "the device catalogue being read"}});
        EXPECT_EQ(result.Ok, c.written) << c.what << ": " << result.Error;
        EXPECT_EQ(ReadAll(dir.File("CHIP.BIN")), "catalogue") << c.what;
        if (c.written) {
            EXPECT_EQ(ReadAll(dir.File("old.txt")), header) << c.what;
            EXPECT_EQ(ReadAll(target), header) << c.what;
        } else {
            EXPECT_NE(result.Error.find(target + ": " + c.error), std::string::npos)
                << c.what << ": " << result.Error;
            EXPECT_EQ(ReadAll(dir.File("old.txt")), "keep me") << c.what;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), entriesBefore + c.newEntries)
            << c.what << ": links stay links, and no temporary file is left";
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const bool link = entry.path().filename().string().starts_with("link");
            EXPECT_TRUE(!link || fs::is_symlink(fs::symlink_status(entry.path()))) << c.what;
        }
    }
}

// What everything read from fd until its end holds; fd is closed.
std::string ReadToEnd(int fd) {
    std::string text;
    char block[4096];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
        text.append(block, size_t(n));
    ::close(fd);
    return text;
}

// Where a case of the stream targets' table sends its text, made when the case asks, and what arrived
// there once the write is over. The test's own descriptors stay open across the write and are closed
// after it; readers of a fifo or socket run on a thread, as the writer waits for them.
class Sinks {
public:
    static constexpr const char* EarlierLines = "earlier line 1\nearlier line 2\n";

    explicit Sinks(const testsupport::TempDir& dir) : dir_(dir) {}
    ~Sinks() { Arrived(); }
    const testsupport::TempDir& Dir() const { return dir_; }

    // The write end of a pipe whose read end is read after the write, or closed at once.
    int Pipe(bool readerGone = false) {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::pipe(ends), 0);
        if (readerGone)
            ::close(ends[0]);
        else
            pipeRead_ = ends[0];
        return Keep(ends[1]);
    }
    // "log.txt" holding EarlierLines, opened with flags (O_APPEND, or not: then its position is at the end).
    int LogFile(int flags) {
        std::ofstream(File(dir_.File("log.txt")), std::ios::binary) << EarlierLines;
        const int fd = Open(file_, O_WRONLY | flags);
        ::lseek(fd, 0, SEEK_END);
        return fd;
    }
    int Open(const std::string& path, int flags) { return Keep(::open(path.c_str(), flags)); }
    // A descriptor number that is not open.
    int Closed() {
        const int fd = ::open("/dev/null", O_RDONLY);
        ::close(fd);
        return fd;
    }
    // A file whose content is what arrived.
    std::string File(const std::string& path) { return file_ = path; }
    // Names fd as /dev/stdout: fd stands in for standard output during the write.
    std::string AsStdout(int fd) {
        stdout_ = fd;
        return "/dev/stdout";
    }
    // A fifo that a thread reads.
    std::string Fifo() {
        const std::string path = dir_.File("fifo");
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        reader_ = std::thread([this, path] {
            received_ = ReadToEnd(::open(path.c_str(), O_RDONLY));
            done_ = true;
        });
        // A reader still waiting to open the fifo (the write failed) opens with a writer that leaves.
        unblock_ = [this, path] {
            while (!done_) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    break;
                }
                std::this_thread::yield();
            }
        };
        return path;
    }
    // A UNIX socket file whose first connection a thread reads.
    std::string Socket() {
        const std::string path = dir_.File("socket");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const int listener = listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 2), 0);
        reader_ =
            std::thread([this, listener] { received_ = ReadToEnd(::accept(listener, nullptr, nullptr)); });
        // A connection that ends at once, for a reader still waiting for the first (the write failed).
        unblock_ = [address] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            ::close(fd);
        };
        return path;
    }

    chip::WriteResult Write(const std::string& target,
                            const std::vector<chip::ProtectedFile>& protectedFiles) {
        auto write = [&] {
            return chip::WriteExportFile(
                target, 0, [](size_t) { return chip::DeviceRow(); }, protectedFiles);
        };
        if (stdout_ < 0) return write();
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(stdout_, STDOUT_FILENO);
        const chip::WriteResult result = write();
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        return result;
    }

    // What arrived: the pipe's or reader's text, or the file's content. The test's descriptors must still
    // be open: the writer closes only its duplicates.
    std::string Arrived() {
        for (int fd : kept_) {
            EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " was closed";
            ::close(fd);
        }
        kept_.clear();
        if (pipeRead_ >= 0) received_ = ReadToEnd(std::exchange(pipeRead_, -1));
        if (reader_.joinable()) {
            unblock_();
            reader_.join();
        }
        if (listener_ >= 0) ::close(std::exchange(listener_, -1));
        return file_.empty() ? received_ : ReadAll(file_);
    }

private:
    int Keep(int fd) {
        EXPECT_GE(fd, 0) << std::strerror(errno);
        if (fd >= 0) kept_.push_back(fd);
        return fd;
    }
    const testsupport::TempDir& dir_;
    std::vector<int> kept_;
    int pipeRead_ = -1;
    int listener_ = -1;
    int stdout_ = -1;
    std::string file_;
    std::thread reader_;
    std::function<void()> unblock_;
    std::string received_;
    std::atomic<bool> done_ = false;
};

// While it lives, a write to a pipe without a reader fails with EPIPE instead of ending the tests.
class IgnoredSigpipe {
public:
    IgnoredSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &old_);
    }
    ~IgnoredSigpipe() { ::sigaction(SIGPIPE, &old_, nullptr); }

private:
    struct sigaction old_ {};
};

// Targets that are not files to replace, named directly or through a descriptor of ours, beside the files
// that are: each named as given and through a symbolic link to that name.
TEST(ExportText, StreamsAndDescriptorsAreWrittenWhereTheyStand) {
    const IgnoredSigpipe ignored;
    const std::string header = chip::ExportHeaderLine() + "\r\n";
    const std::string earlier = Sinks::EarlierLines;
    auto fd = [](const char* folder, int n) { return folder + std::to_string(n); };
    struct Case {
        const char* what;
        std::function<std::string(Sinks&)> make; // makes the target and names it
        const char* error;                       // "" when written, else the message after the name
        std::string arrives;                     // at the sink, once the write is over
    };
    const Case cases[] = {
        {"a pipe by /proc/self/fd/N", [&](Sinks& s) { return fd("/proc/self/fd/", s.Pipe()); }, "", header},
        {"a pipe by /dev/fd/N", [&](Sinks& s) { return fd("/dev/fd/", s.Pipe()); }, "", header},
        {"a pipe by /proc/thread-self/fd/N", [&](Sinks& s) { return fd("/proc/thread-self/fd/", s.Pipe()); },
         "", header},
        {"a pipe by our process id",
         [&](Sinks& s) { return fd(("/proc/" + std::to_string(::getpid()) + "/fd/").c_str(), s.Pipe()); }, "",
         header},
        {"a pipe behind /dev/stdout", [](Sinks& s) { return s.AsStdout(s.Pipe()); }, "", header},
        {"a file opened for appending behind /dev/stdout keeps its lines",
         [](Sinks& s) { return s.AsStdout(s.LogFile(O_APPEND)); }, "", earlier + header},
        {"a file opened for appending by /dev/fd/N",
         [&](Sinks& s) { return fd("/dev/fd/", s.LogFile(O_APPEND)); }, "", earlier + header},
        {"a file opened for writing takes the text at the descriptor's position",
         [&](Sinks& s) { return fd("/proc/self/fd/", s.LogFile(0)); }, "", earlier + header},
        {"/dev/null", [](Sinks&) { return "/dev/null"; }, "", ""},
        {"a fifo", [](Sinks& s) { return s.Fifo(); }, "", header},
        {"a UNIX socket file", [](Sinks& s) { return s.Socket(); }, "", header},
        {"a regular file is replaced", [](Sinks& s) { return s.File(s.Dir().File("old.txt")); }, "", header},
        {"a read-only file is refused",
         [](Sinks& s) {
             std::filesystem::permissions(s.Dir().File("old.txt"), std::filesystem::perms::owner_read);
             return s.File(s.Dir().File("old.txt"));
         },
         "cannot create file: the file is read-only", "keep me"},
        {"the catalogue", [](Sinks& s) { return s.Dir().File("CHIP.BIN"); },
         "cannot replace the device catalogue being read", ""},
        {"the catalogue behind a descriptor",
         [&](Sinks& s) { return fd("/dev/fd/", s.Open(s.Dir().File("CHIP.BIN"), O_WRONLY | O_APPEND)); },
         "cannot replace the device catalogue being read", ""},
        {"a folder behind a descriptor",
         [&](Sinks& s) { return fd("/dev/fd/", s.Open(s.Dir().Path(), O_RDONLY | O_DIRECTORY)); },
         "is a folder", ""},
        {"a descriptor open only for reading",
         [&](Sinks& s) { return fd("/dev/fd/", s.Open(s.File(s.Dir().File("old.txt")), O_RDONLY)); },
         "cannot write file: open for reading only", "keep me"},
        {"a descriptor that is not open", [&](Sinks& s) { return fd("/proc/self/fd/", s.Closed()); },
         "cannot create file: Bad file descriptor", ""},
        {"a pipe whose reader has gone", [&](Sinks& s) { return fd("/dev/fd/", s.Pipe(true)); },
         "cannot write file: Broken pipe", ""},
    };
    for (const Case& c : cases) {
        for (const bool viaLink : {false, true}) {
            testsupport::TempDir dir;
            std::ofstream(dir.File("old.txt")) << "keep me";
            std::ofstream(dir.File("CHIP.BIN")) << "catalogue";
            const std::string what = c.what + std::string(viaLink ? ", through a link" : "");
            Sinks sinks(dir);
            std::string target = c.make(sinks);
            if (viaLink) {
                std::filesystem::create_symlink(target, dir.File("link"));
                target = dir.File("link");
            }
            const auto entriesBefore = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
            const auto result =
                sinks.Write(target, {{dir.File("CHIP.BIN"), "the device catalogue being read"}});
            if (*c.error == '\0')
                EXPECT_TRUE(result.Ok) << what << ": " << result.Error;
            else
                EXPECT_EQ(result.Error, target + ": " + c.error) << what;
            EXPECT_EQ(sinks.Arrived(), c.arrives) << what;
            EXPECT_EQ(ReadAll(dir.File("CHIP.BIN")), "catalogue") << what;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), entriesBefore)
                << what << ": no temporary file is left";
            EXPECT_TRUE(!viaLink || std::filesystem::is_symlink(std::filesystem::symlink_status(target)))
                << what;
        }
    }
}

TEST(ExportText, ReplacedFileKeepsItsPermissionsAndDevicesAreWrittenDirectly) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    const std::string path = dir.File("List.txt");
    std::ofstream(path) << "old";
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, mode);
    ASSERT_TRUE(chip::WriteExportFile(path, 0, [](size_t) { return chip::DeviceRow(); }).Ok);
    EXPECT_EQ(fs::status(path).permissions(), mode);
    EXPECT_EQ(ReadAll(path), chip::ExportHeaderLine() + "\r\n");
    // /dev/null has no text to keep and must stay the device it is.
    const auto result = chip::WriteExportFile("/dev/null", 0, [](size_t) { return chip::DeviceRow(); });
    EXPECT_TRUE(result.Ok) << result.Error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(ExportText, AFileTheUserMayNotWriteIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write every file that has a write permission";
    testsupport::TempDir dir;
    const std::string path = dir.File("List.txt");
    std::ofstream(path) << "keep me";
    // Writable by the group and others, but not by its owner, who is this user.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write);
    const auto result = chip::WriteExportFile(path, 0, [](size_t) { return chip::DeviceRow(); });
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, path + ": cannot create file: Permission denied");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadAll(path), "keep me");
}

} // namespace
