// SPDX-License-Identifier: GPL-3.0-or-later
// What the chipbin subcommands share: loading a named catalogue file and reporting usage errors.
#pragma once

#include "core/browser/Columns.h"
#include "core/catalogue/ChipBinThr.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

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

// Loads the catalogue like LoadCatalogue and warns on standard error of each failed count comparison
// (prefixed by label when it is not empty): the program goes on after the load check, and so does chipbin.
void LoadCatalogueWarning(chip::Catalogue& catalogue, chip::LoadChipBin& loader, const std::string& path,
                          const std::string& label = {});

// Writes the bytes of text as they are, quoted, with " and \ escaped and bytes below 32 as \xNN.
void WriteQuoted(std::ostream& out, std::string_view text);

// The warning on standard error (prefixed by label when it is not empty) of the first row of a catalogue
// whose type index lies beyond the type table, given once whatever rows are checked after it: the row's
// Type text is left empty, as the program shows it.
class TypeIndexWarning {
public:
    explicit TypeIndexWarning(const chip::Catalogue& cat, std::string label = {})
        : cat_(cat), label_(std::move(label)) {}
    void Check(const chip::DeviceRef& ref);
    void Check(const chip::DeviceRefList& rows) {
        for (const chip::DeviceRef& ref : rows)
            if (!warned_) Check(ref);
    }

private:
    const chip::Catalogue& cat_;
    std::string label_;
    bool warned_ = false;
};

// Collects output and writes it to a file in blocks; every call returns false once a write has failed.
class BlockWriter {
public:
    explicit BlockWriter(std::FILE* f) : f_(f) {}
    bool Add(std::string_view text) {
        out_ += text;
        return out_.size() < (1u << 16) || Flush();
    }
    bool Flush();

private:
    std::FILE* f_;
    std::string out_;
    bool ok_ = true;
};

} // namespace chipbin
