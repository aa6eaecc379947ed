#include "core/output/ExportText.h"

namespace chip {

namespace {
constexpr std::array<size_t, 6> FieldWidths = {18, 18, 14, 16, 25, 10};

void AppendPadded(std::string& line, std::string_view text, size_t width) {
    line += text;
    if (text.size() < width) line.append(width - text.size(), ' ');
}

} // namespace

std::string ExportLine(const std::array<std::string_view, 7>& fields) {
    std::string line;
    line.reserve(120);
    for (size_t i = 0; i < FieldWidths.size(); ++i) {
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

WriteResult WriteExportFile(const std::string& path, size_t rowCount,
                            const std::function<DeviceRow(size_t)>& row,
                            const std::vector<ProtectedFile>& protectedFiles) {
    return WriteFileAtomically(
        path,
        [&](std::FILE* f) {
            std::string block = ExportHeaderLine() + "\r\n";
            for (size_t i = 0; i < rowCount; ++i) {
                block += ExportRowLine(row(i));
                block += "\r\n";
                if (block.size() >= (1u << 16)) {
                    if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) return false;
                    block.clear();
                }
            }
            return std::fwrite(block.data(), 1, block.size(), f) == block.size();
        },
        protectedFiles);
}

} // namespace chip
