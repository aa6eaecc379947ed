// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the catalogue of a data folder once and prints the peak resident memory of this process in KiB.
// Run on its own (bench/load.sh does), so the figure holds nothing but the program and one loaded catalogue.
#include "core/catalogue/ChipBinThr.h"

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_load_peak DATA_FOLDER/\n");
        return 2;
    }
    chip::Catalogue catalogue;
    chip::LoadCatalogueFile(catalogue, argv[1]);
    if (!catalogue.ChipLoaded) {
        std::fprintf(stderr, "bench_load_peak: no catalogue loaded from %s\n", argv[1]);
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
