#include "Common.h"

namespace chipbin {

void LoadCatalogue(chip::Catalogue& catalogue, chip::LoadChipBin& loader, const std::string& path) {
    loader.FilePath = path;
    loader.Execute();
    if (!catalogue.FileError.empty()) throw UsageError{catalogue.FileError};
}

void WriteQuoted(std::ostream& out, std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    out << '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out << '\\' << char(c);
        } else if (c < 32) {
            out << "\\x" << hex[c >> 4] << hex[c & 15];
        } else {
            out << char(c);
        }
    }
    out << '"';
}

} // namespace chipbin
