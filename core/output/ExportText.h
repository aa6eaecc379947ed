// The text export of the device list: fixed-column lines, CR LF, bytes as stored, written so that a
// failed export leaves any old file as it was (core/base/FileReplace.h).
#pragma once

#include "core/base/FileReplace.h"
#include "core/browser/Columns.h"
#include "core/browser/DeviceRows.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace chip {

// The export fields of the column table, separated by blanks: each text padded to its field's width,
// longer texts written whole (ExportFormat() in printf's notation).
std::string ExportLine(const std::array<std::string_view, ExportFieldCount>& fields);
// The line's format in printf's notation, "%-18s ... %s", as the help texts show it.
std::string ExportFormat();
// The header line: the export captions.
std::string ExportHeaderLine();
// A row's line: the texts of the exported columns (all but Type).
std::string ExportRowLine(const DeviceRow& row);

// The same lines made straight from the devices of a catalogue, with no row built. Texts that come from
// a small table (adapter, board, level, a device's one package or converter) are padded once, with the
// blank before them, and copied whole; the others are copied from the records and padded in place.
class ExportLineFormatter {
public:
    explicit ExportLineFormatter(const Catalogue& cat);
    // Appends ref's line, without its line end, to out.
    void Append(const DeviceRef& ref, std::string& out) const;
    // Writes ref's line, without its line end, into sink (core/output/ExportText.cpp).
    template <class Sink>
    void Write(const DeviceRef& ref, Sink& sink) const;

private:
    struct Piece {
        uint32_t At = 0;
        uint32_t Size = 0;
    };
    // The field's text padded to its width, after the blank that separates it from the field before.
    Piece Add(size_t field, std::string_view text);
    template <class Sink>
    void WriteNameList(const DeviceRecord& d, bool packages, Sink& sink) const;

    const Catalogue& cat_;
    std::string pool_;                         // the pieces, and blanks that may be read past the last
    std::vector<Piece> packages_, converters_; // by table position
    std::vector<Piece> boards_, adapters_;     // by table position
    Piece noPackage_, noConverter_, noneBoard_, boardNotFound_, noAdapter_;
    std::array<Piece, 256> levels_{}; // by the level byte
};

// The catalogue the exported rows were read from, which an export never replaces.
inline ProtectedFile CatalogueBeingRead(const std::string& path) {
    return {path, "the device catalogue being read"};
}

// The export file: the header line and one line per row (rows 0 to rowCount-1), each ended by CR LF.
// protectedFiles (the catalogue the rows come from) are never replaced.
WriteResult WriteExportFile(const std::string& path, size_t rowCount,
                            const std::function<DeviceRow(size_t)>& row,
                            const std::vector<ProtectedFile>& protectedFiles = {});

// The same for rows of cat, each line made by ExportLineFormatter: the window's export and chipbin's list.
WriteResult WriteExportFile(const std::string& path, const Catalogue& cat, const DeviceRefList& rows,
                            const std::vector<ProtectedFile>& protectedFiles = {});

// The export text (the header line and rows 0 to rowCount-1, each ended by CR LF) written to f in blocks;
// false when a write fails. WriteExportFile and chipbin's text output both write through it.
bool WriteExportText(std::FILE* f, size_t rowCount, const std::function<DeviceRow(size_t)>& row);
bool WriteExportText(std::FILE* f, const Catalogue& cat, const DeviceRefList& rows);

} // namespace chip
