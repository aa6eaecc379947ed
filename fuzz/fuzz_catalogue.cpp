// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as a CHIP.BIN file through the loader, then every lookup of every device.
// The bytes go through a real file so that the whole path runs: lead byte, version text, header, image.
#include "core/catalogue/ChipBinThr.h"
#include "support/FuzzInput.h"
#include "support/LookupSweep.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    chip::Catalogue catalogue;
    chip::LoadChipBin loader(catalogue, "", nullptr);
    loader.FilePath = testsupport::WriteFuzzInput(std::string(reinterpret_cast<const char*>(data), size));
    loader.Execute();
    if (!catalogue.ChipLoaded) std::abort(); // an existing file always parses to some end
    for (const std::string& rule : testsupport::SweepLookups(catalogue)) {
        std::fprintf(stderr, "broken: %s\n", rule.c_str());
        std::abort();
    }
    (void)chip::LoadCheckFailures(catalogue);
    return 0;
}
