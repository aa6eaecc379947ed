// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged help files (tests/corpus/winhelp, grown by fuzz/fuzz_winhelp.cpp) through the whole reader:
// each either opens or gives an error message, and every topic, picture, context and keyword of those
// that open can be read. The sanitizer build of this test is what catches a read past a buffer.
#include "core/winhelp/WinHelpFile.h"
#include "support/HelpPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace chip::winhelp;

namespace {

TEST(WinHelpCorpus, EveryFileOpensOrGivesAReason) {
    const std::filesystem::path dir = std::filesystem::path(CHIP_CORPUS_DIR) / "winhelp";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".hlp") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        const auto f = WinHelpFile::FromBytes(std::move(bytes), error);
        if (f)
            testsupport::ReadEverything(*f);
        else
            EXPECT_FALSE(error.empty()) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 10u);
}

} // namespace
