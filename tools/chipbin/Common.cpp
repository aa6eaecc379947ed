// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common.h"

#include <iostream>

namespace chipbin {

void LoadCatalogue(chip::Catalogue& catalogue, chip::LoadChipBin& loader, const std::string& path) {
    loader.FilePath = path;
    loader.Execute();
    // A non-empty FileError means the file could not be opened or read. A record that runs past
    // the end of the file is not an error here; info reports it separately.
    if (!catalogue.FileError.empty()) throw UsageError{catalogue.FileError};
}

void LoadCatalogueWarning(chip::Catalogue& catalogue, chip::LoadChipBin& loader, const std::string& path,
                          const std::string& label) {
    LoadCatalogue(catalogue, loader, path);
    // Each failing comparison becomes its own warning line, prefixed with the label when one is
    // given, as diff can use to tell two files apart.
    for (std::string_view message : chip::LoadCheckFailures(catalogue))
        std::cerr << "chipbin: warning: " << (label.empty() ? "" : label + ": ") << message << '\n';
}

void WriteQuoted(std::ostream& out, std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    out << '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out << '\\' << char(c);
        } else if (c < 32) {
            // Example: byte 0x0A gives hex[0] and hex[10], printed as \x0A. Bytes of 128 and above
            // pass unchanged.
            out << "\\x" << hex[c >> 4] << hex[c & 15];
        } else {
            out << char(c);
        }
    }
    out << '"';
}

void TypeIndexWarning::Check(const chip::DeviceRef& ref) {
    const uint16_t type = cat_.Device(ref.Device).TypeIndex();
    // warned_ is tested first, so only the first out-of-range row is reported. A type index equal
    // to the table size already counts as beyond it.
    if (warned_ || type < cat_.TypeTable.size()) return;
    std::cerr << "chipbin: warning: " << (label_.empty() ? "" : label_ + ": ")
              << chip::ListIndexError(type).what()
              << " (a type index beyond the type table; the Type text is left empty)\n";
    warned_ = true;
}

bool BlockWriter::Flush() {
    // After one failed write, ok_ stays false: later calls write nothing, but still drop the
    // buffer so it cannot grow.
    if (ok_ && !out_.empty()) ok_ = std::fwrite(out_.data(), 1, out_.size(), f_) == out_.size();
    out_.clear();
    return ok_;
}

} // namespace chipbin
