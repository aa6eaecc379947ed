// SPDX-License-Identifier: GPL-3.0-or-later
// Both catalogue corpora (tests/corpus/catalogue and the inputs the whole-path fuzzer kept in
// tests/corpus/browse) through what a user does after loading. Nothing may crash, hang or break a rule;
// the sanitizer build of this test is what proves nothing reads outside the image.
#include "core/catalogue/ChipBinThr.h"
#include "support/UserPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(UserPathCorpus, EveryCorpusFileThroughTheWholePath) {
    std::vector<fs::path> files;
    for (const char* corpus : {"catalogue", "browse"})
        for (const auto& entry : fs::directory_iterator(fs::path(CHIP_CORPUS_DIR) / corpus))
            if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 40u);
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        chip::Catalogue cat;
        chip::LoadChipBin loader(cat, "", nullptr);
        loader.FilePath = path.string();
        loader.Execute();
        ASSERT_TRUE(cat.ChipLoaded) << path;
        // The seed the fuzzer used for this input, and one more run of other steps.
        for (uint64_t seed : {testsupport::SeedOf(bytes.str()), uint64_t(1)})
            EXPECT_EQ(testsupport::RunUserPath(cat, seed), std::vector<std::string>()) << path.filename();
    }
}
