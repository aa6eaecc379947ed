/*
 * Formats device rows as fixed-width text lines, one column per field with CRLF endings, and
 * writes them to a file through a temporary file that is renamed over the target. WriteExportFile
 * builds the header and each row from the caller's row function inside a body run by
 * WriteFileAtomically. WriteFileAtomically creates the temporary, runs the body, flushes, closes
 * and renames. It reports each failure with the path and the system's message.
 */
#include "output/ExportText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace chip {

namespace {
// Widths of the first six fields; the seventh, Level, ends the line unpadded.
constexpr std::array<size_t, 6> FieldWidths = {18, 18, 14, 16, 25, 10};

void AppendPadded(std::string& line, std::string_view text, size_t width) {
    line += text;
    // Longer text is kept whole and pushes every later column to the right.
    if (text.size() < width) line.append(width - text.size(), ' ');
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}
} // namespace

std::string ExportLine(const std::array<std::string_view, 7>& fields) {
    std::string line;
    line.reserve(120);
    for (size_t i = 0; i < FieldWidths.size(); ++i) {
        // For example, the package "DIP8" in width 14 gets 10 spaces, and the separator puts the
        // next field 15 characters on.
        AppendPadded(line, fields[i], FieldWidths[i]);
        line += ' ';
    }
    line += fields[6];
    return line;
}

std::string ExportHeaderLine() {
    return ExportLine(
        {"Manufacturer", "Part Number", "Package", "Socket/Daughter", "Converter", "Adapter", "Level"});
}

std::string ExportRowLine(const DeviceRow& row) {
    const auto& t = row.Text;
    return ExportLine({t[ColManufacturer], t[ColPartNumber], t[ColPackage], t[ColBoard], t[ColConverter],
                       t[ColAdapter], t[ColLevel]});
}

WriteResult WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& body) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code ec;
    if (fs::is_directory(target, ec)) return {false, path + ": is a folder"};
    // The temporary file lies beside the target so that the final rename stays on one file system.
    std::random_device rd;
    const fs::path temp =
        target.parent_path() / ("." + target.filename().string() + "." + std::to_string(rd()) + ".tmp");
    std::FILE* f = std::fopen(temp.string().c_str(), "wb");
    if (!f) return {false, path + ": cannot create file: " + ErrnoText(errno)};
    // Cleared so that an error seen after the body comes from the body; a zero falls back to
    // "write failed".
    errno = 0;
    bool ok = body(f);
    int err = errno;
    if (ok && std::fflush(f) != 0) {
        ok = false;
        err = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        fs::remove(temp, ec);
        return {false, path + ": cannot write file: " + (err ? ErrnoText(err) : std::string("write failed"))};
    }
    // A replaced file keeps its permissions.
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::is_regular_file(old)) fs::permissions(temp, old.permissions(), ec);
    // The rename replaces an existing target; on failure the temporary is removed and the target
    // is left as it was.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return {false, path + ": cannot replace file: " + ec.message()};
    }
    return {};
}

WriteResult WriteExportFile(const std::string& path, size_t rowCount,
                            const std::function<DeviceRow(size_t)>& row) {
    return WriteFileAtomically(path, [&](std::FILE* f) {
        std::string block = ExportHeaderLine() + "\r\n";
        for (size_t i = 0; i < rowCount; ++i) {
            block += ExportRowLine(row(i));
            block += "\r\n";
            // Written out in blocks of at least 64 KiB, so a long list never needs the whole text
            // in memory at once.
            if (block.size() >= (1u << 16)) {
                if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) return false;
                block.clear();
            }
        }
        return std::fwrite(block.data(), 1, block.size(), f) == block.size();
    });
}

} // namespace chip
