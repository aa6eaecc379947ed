// SPDX-License-Identifier: GPL-3.0-or-later
// chipgen: writes invented device catalogues (demo and benchmark data) and the catalogue corpus.
#include "Corpus.h"
#include "Generator.h"
#include "core/base/FileName.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{
        "chipgen - write an invented device catalogue (CHIP.BIN); the same options give the same bytes"};
    // "/name" is a file name on every system, never an option (CLI11 reads it as one on Windows).
    app.allow_windows_style_options(false);
    chipgen::Options options;
    std::string output;
    std::string corpus;
    // The range checks reject values before Generate runs: up to 20,000,000 devices, and 1..65535
    // manufacturers to fit the header's 16-bit count.
    app.add_option("--devices", options.Devices, "number of device records")
        ->check(CLI::Range(0u, 20000000u));
    app.add_option("--manufacturers", options.Manufacturers,
                   "number of manufacturer records (some stay empty)")
        ->check(CLI::Range(1u, 65535u));
    app.add_option("--seed", options.Seed, "seed of the random choices");
    app.add_option("--revision", options.Revision,
                   "a later version of the seed's catalogue: about 1% of the devices dropped, 2% changed "
                   "(level or adapter), 1% new ones added (default 0: the seed's own)");
    auto* out = app.add_option("--output", output, "catalogue file to write");
    auto* dir =
        app.add_option("--corpus", corpus,
                       "write the catalogue corpus (damaged and awkward files) into this folder instead");
    // Each option excludes the other, so giving both is a parse error; giving neither is caught
    // after parsing.
    out->excludes(dir);
    dir->excludes(out);
    chip::ProgramArguments args(argc, argv);
    // On a parse error or a help request, CLI11_PARSE returns from main with CLI11's exit code.
    CLI11_PARSE(app, args.Count(), args.Values());

    // Corpus mode writes the fixed corpus files and never calls Generate, so the catalogue options
    // have no effect there.
    if (!corpus.empty()) {
        std::error_code ec;
        const std::filesystem::path folder = chip::PathFromName(corpus);
        // The error_code overload does not throw; a folder that cannot be made shows up as the
        // first failed write below.
        std::filesystem::create_directories(folder, ec);
        for (const chipgen::CorpusFile& f : chipgen::CorpusCatalogues()) {
            const std::filesystem::path filePath = folder / f.Name;
            const std::string path = chip::NameFromPath(filePath);
            std::ofstream file(filePath, std::ios::binary | std::ios::trunc);
            // Binary mode and truncation keep the bytes exact and replace older files. The first
            // failed write stops with exit code 2 and leaves the earlier files in place.
            if (!file.write(f.Bytes.data(), std::streamsize(f.Bytes.size())).flush()) {
                std::cerr << "chipgen: cannot write " << path << '\n';
                return 2;
            }
        }
        return 0;
    }
    if (output.empty()) {
        std::cerr << "chipgen: give --output FILE (or --corpus DIR)\n";
        return 2;
    }
    // Exit code 2 covers both a missing output name and a failed write.
    if (!chipgen::Generate(options).WriteFile(output)) {
        std::cerr << "chipgen: cannot write " << output << '\n';
        return 2;
    }
    return 0;
}
