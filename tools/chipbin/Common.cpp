#include "Common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace chipbin {

void RequireReadableFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) throw UsageError{path + ": no such file"};
    if (!fs::is_regular_file(st)) throw UsageError{path + ": not a regular file"};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw UsageError{path + ": cannot open: " + std::strerror(errno)};
    std::fclose(f);
}

void LoadCatalogue(chip::LoadChipBin& loader, const std::string& path) {
    RequireReadableFile(path);
    loader.FilePath = path;
    loader.Execute();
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
