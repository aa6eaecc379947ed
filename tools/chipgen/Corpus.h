// Damaged catalogues for the corpus test and the fuzzer's seeds: each one file that shows one fault.
#pragma once

#include <string>
#include <vector>

namespace chipgen {

struct CorpusFile {
    std::string Name;  // file name, ending in .bin
    std::string Bytes; // the whole file
};

std::vector<CorpusFile> DamagedCatalogues();

} // namespace chipgen
