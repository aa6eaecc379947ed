// SPDX-License-Identifier: GPL-3.0-or-later
// Export targets on Windows: the read-only mark, the catalogue by file identity whatever names it,
// links, names beyond MAX_PATH and names outside the ANSI code page.
#include "core/base/FileName.h"
#include "core/output/ExportText.h"
#include "support/System.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Exporting zero rows writes only the header line ended by CRLF, so every successful case compares
// the whole target with this string.
const std::string Header = chip::ExportHeaderLine() + "\r\n";

// Zero rows are exported to target, and dir's CHIP.BIN is named as the file that must not be
// replaced. Its description is the text the refusal ends with, as in "x: cannot replace the device
// catalogue being read".
chip::WriteResult Export(const std::string& target, const testsupport::TempDir& dir) {
    return chip::WriteExportFile(target, 0, [](size_t) { return chip::DeviceRow(); },
                                 {{dir.File("CHIP.BIN"), "the device catalogue being read"}});
}

// Every case gets a fresh directory holding old.txt and CHIP.BIN, then makes its target. Two
// checks hold for every case: CHIP.BIN keeps its content, and no .tmp file is left behind. A
// refused case must also leave old.txt as it was, and a written one must hold only the header.
TEST(ExportTextWindows, TargetsAreRefusedOrReplaced) {
    struct Case {
        const char* what;
        // make runs after both files exist, so it can change their permissions or link to them.
        std::function<std::string(const testsupport::TempDir&)> make; // makes the target and names it
        // Only the text after the "target: " prefix; the test builds the full expected message
        // itself.
        const char* error;                                            // "" when written
    };
    const Case cases[] = {
        {"a read-only file",
         [](const auto& d) {
             // With no write bit left, the file is read-only, and the export must report that
             // rather than write over it.
             fs::permissions(d.File("old.txt"), fs::perms::owner_read | fs::perms::group_read);
             return d.File("old.txt");
         },
         "cannot create file: the file is read-only"},
        {"the catalogue by its own name", [](const auto& d) { return d.File("CHIP.BIN"); },
         "cannot replace the device catalogue being read"},
        {"the catalogue in other letters, with forward slashes",
         [](const auto& d) { return d.Path().generic_string() + "/chip.bin"; },
         "cannot replace the device catalogue being read"},
        {"the catalogue through a detour",
         [](const auto& d) {
             // The detour names a real folder and then climbs back out of it. The name then
             // differs from CHIP.BIN's as written, yet it reaches the same file.
             fs::create_directory(d.Path() / "sub");
             return d.File("sub\\..\\CHIP.BIN");
         },
         "cannot replace the device catalogue being read"},
        {"the catalogue through a hard link",
         [](const auto& d) {
             // The hard link gives the catalogue a second name with nothing in common with
             // "CHIP.BIN", so only the file's identity can show it is the catalogue.
             fs::create_hard_link(d.File("CHIP.BIN"), d.File("other.txt"));
             return d.File("other.txt");
         },
         "cannot replace the device catalogue being read"},
        {"a file that is not there yet", [](const auto& d) { return d.File("new.txt"); }, ""},
        {"a file there, replaced", [](const auto& d) { return d.File("old.txt"); }, ""},
    };
    // Each case has its own TempDir, so a read-only mark or a link made by one case cannot reach
    // the next.
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        // Both files are written before make runs, because the permission change and the hard link
        // need them to exist.
        std::ofstream(dir.File("old.txt")) << "keep me";
        std::ofstream(dir.File("CHIP.BIN")) << "catalogue";
        const std::string target = c.make(dir);
        const chip::WriteResult result = Export(target, dir);
        EXPECT_EQ(testsupport::ReadFile(dir.File("CHIP.BIN")), "catalogue") << c.what;
        // An empty error string means the case expects the file to be written.
        if (*c.error) {
            EXPECT_FALSE(result.Ok) << c.what;
            // The message starts with the target exactly as given, so the slashes, letters and
            // detour that the user wrote stay visible.
            EXPECT_EQ(result.Error, target + ": " + c.error) << c.what;
            EXPECT_EQ(testsupport::ReadFile(dir.File("old.txt")), "keep me") << c.what;
        } else {
            EXPECT_TRUE(result.Ok) << c.what << ": " << result.Error;
            EXPECT_EQ(testsupport::ReadFile(target), Header) << c.what;
        }
        // Any name whose extension contains ".tmp" counts as a temporary file left behind, whether
        // the case was refused or written.
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().extension().string().find(".tmp"), std::string::npos)
                << c.what << ": a temporary file was left: " << entry.path().string();
        // The read-only mark of the first case is undone here, in every case, before dir is left.
        fs::permissions(dir.File("old.txt"), fs::perms::owner_all);
    }
}

// Both names pass through NameFromPath and PathFromName, the program's own conversion between
// paths and names. Each name must be written, then rewritten to the same size, and read back by
// OpenFile.
TEST(ExportTextWindows, NamesOutsideTheCodePageAndBeyondMaxPath) {
    testsupport::TempDir dir;
    // Letters of no single Windows code page, and one outside the Basic Multilingual Plane.
    const fs::path unicode = dir.Path() / fs::path(u8"Liste \u0100\u03a9\u0416 \U0001F642.txt");
    const std::string unicodeName = chip::NameFromPath(unicode);
    // Folders deep enough that the file's name is past MAX_PATH (260).
    fs::path deep = dir.Path();
    // Six folders of 50 letters each, "aaa…" to "fff…", add 6 × 51 = 306 characters to the
    // temporary folder's path. The check below therefore holds wherever the temporary folder lies.
    for (int i = 0; i < 6; ++i)
        deep /= std::string(50, char('a' + i));
    const std::string deepName = chip::NameFromPath(deep / "List.txt");
    ASSERT_GT(deepName.size(), 300u);
    // Only the folders are made here; Export has to create the file at the end of this long path
    // itself.
    fs::create_directories(deep);
    for (const std::string& target : {unicodeName, deepName}) {
        const chip::WriteResult result = Export(target, dir);
        ASSERT_TRUE(result.Ok) << result.Error;
        {
            // The file is read in binary mode, so the CRLF of the header is compared as written.
            std::ifstream in(chip::PathFromName(target), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text, Header) << target;
        }
        // Written again: the old file is replaced, not added to.
        const chip::WriteResult again = Export(target, dir);
        ASSERT_TRUE(again.Ok) << again.Error;
        // After a second export the size still equals one header, which shows the file was
        // replaced and not appended to.
        EXPECT_EQ(fs::file_size(chip::PathFromName(target)), Header.size());
    }
    // The file is looked up by the original fs::path, which confirms that the name survived the
    // round trip through the program's string form.
    EXPECT_TRUE(fs::exists(unicode));
    // A name that does not exist gives nullptr and not a file.
    EXPECT_EQ(chip::OpenFile(unicodeName + ".absent", "rb"), nullptr);
    std::FILE* f = chip::OpenFile(unicodeName, "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

// A link to an ordinary file is written through, leaving the link itself in place. A link to the
// catalogue is refused like the catalogue itself, with the link's own name in the message.
TEST(ExportTextWindows, ASymbolicLinkIsFollowedToTheFileItNames) {
    testsupport::TempDir dir;
    std::ofstream(dir.File("old.txt")) << "keep me";
    std::ofstream(dir.File("CHIP.BIN")) << "catalogue";
    // A false result from the first link means links cannot be made here, so the test is skipped
    // rather than failed.
    if (!testsupport::MakeSymbolicLink("old.txt", dir.Path() / "link.txt"))
        GTEST_SKIP() << "this account may not make symbolic links";
    // Once the first link could be made, the second one must work too.
    ASSERT_TRUE(testsupport::MakeSymbolicLink("CHIP.BIN", dir.Path() / "catalogue-link.txt"));
    const chip::WriteResult written = Export(dir.File("link.txt"), dir);
    EXPECT_TRUE(written.Ok) << written.Error;
    // The header lands in old.txt, the file the link names.
    EXPECT_EQ(testsupport::ReadFile(dir.File("old.txt")), Header);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.txt"));
    // Only the error text is checked here; the check after it confirms that the catalogue was left
    // as it was.
    const chip::WriteResult refused = Export(dir.File("catalogue-link.txt"), dir);
    EXPECT_EQ(refused.Error,
              dir.File("catalogue-link.txt") + ": cannot replace the device catalogue being read");
    EXPECT_EQ(testsupport::ReadFile(dir.File("CHIP.BIN")), "catalogue");
}

} // namespace
