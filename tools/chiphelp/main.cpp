// chiphelp: writes the device help file (Device.hlp) for a catalogue, one topic per help context.
#include "catalogue/ChipBinThr.h"
#include "platform/winhelp/DeviceHelp.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"chiphelp - write the device help file (WinHelp) for a device catalogue (CHIP.BIN)"};
    std::string catalogue, output;
    bool plain = false;
    app.add_option("CATALOGUE", catalogue, "the catalogue file (CHIP.BIN)")->required();
    app.add_option("-o,--output", output, "the help file to write")->required();
    app.add_flag("--plain", plain, "write topic blocks without LZ77 packing");
    CLI11_PARSE(app, argc, argv);
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(catalogue, ec)) {
            std::cerr << "chiphelp: " << catalogue << ": no such file\n";
            return 2;
        }
        chip::Catalogue cat;
        chip::LoadChipBin loader(cat, "", nullptr);
        loader.FilePath = catalogue;
        loader.Execute();
        if (!cat.ChipLoaded && cat.ChipSequence.empty()) {
            std::cerr << "chiphelp: " << catalogue << ": cannot read the catalogue\n";
            return 2;
        }
        chip::winhelp::WinHelpWriter writer = chip::winhelp::DeviceHelp(cat);
        writer.Packed(!plain).Save(output);
    } catch (const std::exception& e) {
        std::cerr << "chiphelp: " << e.what() << '\n';
        return 2;
    }
    return 0;
}
