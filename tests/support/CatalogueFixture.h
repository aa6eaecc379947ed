// SPDX-License-Identifier: GPL-3.0-or-later
// Loads catalogue bytes made by ChipWriter (or raw bytes) through the real loader, from a file in a
// temporary folder.
#pragma once

#include "core/catalogue/ChipBinThr.h"
#include "core/catalogue/ChipWriter.h"
#include "support/TempDir.h"

#include <fstream>
#include <memory>
#include <string>

namespace testsupport {

struct LoadedCatalogue {
    TempDir Dir;
    chip::Catalogue Cat;
    std::unique_ptr<chip::LoadChipBin> Loader;

    explicit LoadedCatalogue(const std::string& fileBytes, chip::ProgressTarget* progress = nullptr) {
        std::ofstream(Dir.File("CHIP.BIN"), std::ios::binary) << fileBytes;
        Loader = std::make_unique<chip::LoadChipBin>(Cat, Dir.Folder(), progress);
        Loader->Execute();
    }
    explicit LoadedCatalogue(const chip::ChipWriter& w, chip::ProgressTarget* progress = nullptr)
        : LoadedCatalogue(w.Bytes(), progress) {}
};

} // namespace testsupport
