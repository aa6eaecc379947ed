// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as a CHIP.BIN file through the loader, then what a user does next: the
// boxes, candidates, name searches, sorts of every column both ways, manufacturer jumps, the export lines
// and the printed rows (tests/support/UserPath.h). The input's bytes also choose the user's steps.
#include "core/catalogue/ChipBinThr.h"
#include "support/FuzzInput.h"
#include "support/UserPath.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    chip::Catalogue catalogue;
    chip::LoadChipBin loader(catalogue, "", nullptr);
    loader.FilePath = testsupport::WriteFuzzInput(bytes);
    loader.Execute();
    if (!catalogue.ChipLoaded) std::abort(); // an existing file always parses to some end
    for (const std::string& rule : testsupport::RunUserPath(catalogue, testsupport::SeedOf(bytes))) {
        std::fprintf(stderr, "broken: %s\n", rule.c_str());
        std::abort();
    }
    return 0;
}
