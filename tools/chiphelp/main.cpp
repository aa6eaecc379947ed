// SPDX-License-Identifier: GPL-3.0-or-later
// chiphelp: writes the device help file (Device.hlp) for a catalogue, one topic per help context.
#include "core/base/FileName.h"
#include "core/catalogue/ChipBinThr.h"
#include "core/output/DeviceHelp.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"chiphelp - write the device help file (WinHelp) for a device catalogue (CHIP.BIN)"};
    // "/name" is a file name on every system, never an option (CLI11 reads it as one on Windows).
    app.allow_windows_style_options(false);
    std::string catalogue, output;
    bool plain = false;
    app.add_option("CATALOGUE", catalogue, "the catalogue file (CHIP.BIN)")->required();
    app.add_option("-o,--output", output, "the help file to write")->required();
    app.add_flag("--plain", plain, "write topic blocks without LZ77 packing");
    chip::ProgramArguments args(argc, argv);
    CLI11_PARSE(app, args.Count(), args.Values());
    try {
        chip::Catalogue cat;
        chip::LoadChipBin loader(cat, "", nullptr);
        loader.FilePath = catalogue;
        loader.Execute();
        if (!cat.FileError.empty()) {
            std::cerr << "chiphelp: " << cat.FileError << '\n';
            return 2;
        }
        const chip::WriteResult written = chip::winhelp::DeviceHelp(cat).Packed(!plain).Save(output);
        if (!written.Ok) {
            std::cerr << "chiphelp: " << written.Error << '\n';
            return 2;
        }
    } catch (const std::exception& e) { // a topic too long for the help format
        std::cerr << "chiphelp: " << e.what() << '\n';
        return 2;
    }
    return 0;
}
