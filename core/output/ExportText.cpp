#include "core/output/ExportText.h"

namespace chip {

namespace {

void AppendPadded(std::string& line, std::string_view text, size_t width) {
    line += text;
    if (text.size() < width) line.append(width - text.size(), ' ');
}

} // namespace

std::string ExportLine(const std::array<std::string_view, ExportFieldCount>& fields) {
    std::string line;
    line.reserve(120);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ' ';
        AppendPadded(line, fields[i], ColumnTable[i].Export->Width);
    }
    return line;
}

std::string ExportFormat() {
    std::string format;
    for (size_t i = 0; i < ExportFieldCount; ++i) {
        const size_t width = ColumnTable[i].Export->Width;
        format += i > 0 ? " %" : "%";
        if (width > 0) {
            format += '-';
            format += std::to_string(width);
        }
        format += 's';
    }
    return format;
}

std::string ExportHeaderLine() {
    std::array<std::string_view, ExportFieldCount> captions;
    for (size_t i = 0; i < captions.size(); ++i)
        captions[i] = ColumnTable[i].ExportCaption();
    return ExportLine(captions);
}

std::string ExportRowLine(const DeviceRow& row) {
    std::array<std::string_view, ExportFieldCount> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = row.Text[i];
    return ExportLine(texts);
}

WriteResult WriteExportFile(const std::string& path, size_t rowCount,
                            const std::function<DeviceRow(size_t)>& row,
                            const std::vector<ProtectedFile>& protectedFiles) {
    return WriteFileAtomically(
        path, [&](std::FILE* f) { return WriteExportText(f, rowCount, row); }, protectedFiles);
}

bool WriteExportText(std::FILE* f, size_t rowCount, const std::function<DeviceRow(size_t)>& row) {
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
}

} // namespace chip
