// What the chipbin subcommands share: loading a named catalogue file and reporting usage errors.
#pragma once

#include "core/catalogue/ChipBinThr.h"

#include <ostream>
#include <string>
#include <string_view>

namespace chipbin {

// Exit codes of every subcommand.
constexpr int ExitOk = 0;
constexpr int ExitCheckFailed = 1;
constexpr int ExitError = 2;

// Thrown for a missing, unreadable or unusable input; main prints it and exits with ExitError.
struct UsageError {
    std::string Message;
};

// Loads the catalogue file at path with loader into catalogue (the loader's); throws UsageError with the
// loader's reason when the file could not be opened or read.
void LoadCatalogue(chip::Catalogue& catalogue, chip::LoadChipBin& loader, const std::string& path);

// Writes the bytes of text as they are, quoted, with " and \ escaped and bytes below 32 as \xNN.
void WriteQuoted(std::ostream& out, std::string_view text);

} // namespace chipbin
