// SPDX-License-Identifier: GPL-3.0-or-later
// chipbin info: version, header counts, table sizes and the load check of one catalogue.
#include "Commands.h"
#include "Common.h"

#include <iostream>

namespace chipbin {

namespace {
// Exit 2 never comes from here: LoadCatalogue throws UsageError when the file cannot be read, and
// main turns that into ExitError. Otherwise the result is ExitOk only when parsing reached its end
// and every count comparison holds.
int RunInfo(const std::string& path) {
    chip::Catalogue cat;
    // The loader writes into cat. LoadCatalogue sets its FilePath before running it.
    chip::LoadChipBin loader(cat, "", nullptr);
    LoadCatalogue(cat, loader, path);
    std::ostream& out = std::cout;
    // These are the counts the file's header claims. The table sizes printed next are what parsing
    // actually produced, so the two lines can be compared by eye.
    const chip::ChipHeaderBytes& h = cat.ChipHeader;
    out << "Version: " << cat.VersionText() << '\n';
    out << "Header: MfrCount " << h.MfrCount() << ", TypeCount " << h.TypeCount() << ", DeviceDriverCount "
        << h.DeviceDriverCount() << ", DeviceCount " << h.DeviceCount() << ", ArchDriverCount "
        << h.ArchDriverCount() << '\n';
    out << "Tables: ChipSequence " << cat.ChipSequence.size() << ", ManufacturerTable "
        << cat.ManufacturerTable.size() << ", DeviceDriverTable " << cat.DeviceDriverTable.size()
        << ", TypeTable " << cat.TypeTable.size() << ", ArchDriverTable " << cat.ArchDriverTable.size()
        << ", AdapterTable " << cat.AdapterTable.size() << ", BoardTable " << cat.BoardTable.size()
        << ", ConverterTable " << cat.ConverterTable.size() << ", PackageTable " << cat.PackageTable.size()
        << '\n';
    out << "Devices: " << cat.DeviceCount() << '\n';
    // A record that runs past the end of the file ends parsing early: the catalogue is not whole even when
    // the counts of what came before it agree with the header.
    const bool whole = cat.ChipLoaded && loader.ParseEnd != chip::LoadChipBin::End::Truncated;
    if (loader.ParseEnd == chip::LoadChipBin::End::Truncated)
        out << "Parsing ended at stream offset " << loader.ParsePos
            << ": a record runs past the end of the file\n";
    // The check runs even after a truncated parse. Both the truncation line and each failing
    // comparison are then printed, one message per line through the callback.
    const bool passed = chip::RunLoadCheck(cat, [&](std::string_view message) { out << message << '\n'; });
    return whole && passed ? ExitOk : ExitCheckFailed;
}
} // namespace

void RegisterInfo(CLI::App& app, Action& action) {
    auto* cmd =
        app.add_subcommand("info", "Version text, header counts, table sizes and load check. Exit 0 "
                                   "when parsing completed and all five count comparisons hold, 1 when "
                                   "not, 2 when the file cannot be read.");
    // The path lives in a shared_ptr so that the option's target outlives RegisterInfo. Both
    // lambdas copy the pointer, not a reference to a local.
    auto path = std::make_shared<std::string>();
    cmd->add_option("CATALOGUE", *path, "the catalogue file (CHIP.BIN)")->required()->type_name("");
    cmd->footer(R"(
Output: the version text, the five counts the header states, the entries of each catalogue table, the
device count, and one line for each count comparison that fails.

Examples:
  chipbin info /usr/share/devicelist/bin/CHIP.BIN
  chipbin info CHIP.BIN >/dev/null || echo "damaged catalogue")");
    // Parsing only stores the action. main runs it afterwards, inside the try that maps UsageError
    // and other exceptions to exit 2.
    cmd->callback([&action, path] { action = [path] { return RunInfo(*path); }; });
}

} // namespace chipbin
