#include "core/output/ExportText.h"

#include <algorithm>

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

WriteResult WriteExportFile(const std::string& path, const Catalogue& cat, const DeviceRefList& rows,
                            const std::vector<ProtectedFile>& protectedFiles) {
    return WriteFileAtomically(
        path, [&](std::FILE* f) { return WriteExportText(f, cat, rows); }, protectedFiles);
}

void AppendExportRowLine(const Catalogue& cat, const DeviceRef& ref, std::string& out) {
    for (size_t c = 0; c < ExportFieldCount; ++c) {
        if (c > 0) out += ' ';
        const size_t begin = out.size();
        AppendCellText(cat, ref, int(c), out);
        const size_t width = ColumnTable[c].Export->Width;
        if (out.size() - begin < width) out.append(width - (out.size() - begin), ' ');
    }
}

namespace {
// The header line, then each line that appendLine(i, block) appends for rows 0 to rowCount-1, each ended
// by CR LF, written in blocks of about BlockBytes.
constexpr size_t BlockBytes = size_t(1) << 20;

template <class AppendLine>
bool WriteLines(std::FILE* f, size_t rowCount, AppendLine appendLine) {
    std::string block;
    block.reserve(BlockBytes + 4096);
    block = ExportHeaderLine() + "\r\n";
    for (size_t i = 0; i < rowCount; ++i) {
        appendLine(i, block);
        block += "\r\n";
        if (block.size() >= BlockBytes) {
            if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) return false;
            block.clear();
        }
    }
    return std::fwrite(block.data(), 1, block.size(), f) == block.size();
}
} // namespace

bool WriteExportText(std::FILE* f, size_t rowCount, const std::function<DeviceRow(size_t)>& row) {
    return WriteLines(f, rowCount, [&](size_t i, std::string& block) { block += ExportRowLine(row(i)); });
}

bool WriteExportText(std::FILE* f, const Catalogue& cat, const DeviceRefList& rows) {
    // Sorted rows visit the records in no useful order: each row's records are fetched this many rows ahead.
    // (Making the next block on a second thread while one is written was measured slower on two cores.)
    constexpr size_t PrefetchAhead = 8;
    return WriteLines(f, rows.size(), [&](size_t i, std::string& block) {
        if (i + PrefetchAhead < rows.size()) {
            cat.Prefetch(rows[i + PrefetchAhead].Device);
            cat.Prefetch(rows[i + PrefetchAhead].Mfr);
        }
        AppendExportRowLine(cat, rows[i], block);
    });
}

} // namespace chip
