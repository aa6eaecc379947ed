// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue corpus for the corpus tests and the fuzzers' seeds: damaged files that each show one fault,
// and whole files that are hard on what runs after loading.
#pragma once

#include <string>
#include <vector>

namespace chipgen {

struct CorpusFile {
    std::string Name;  // file name, ending in .bin
    std::string Bytes; // the whole file
};

std::vector<CorpusFile> CorpusCatalogues();

} // namespace chipgen
