// SPDX-License-Identifier: GPL-3.0-or-later
// The device list as text: the export file (fixed-column lines, CR LF, bytes as stored), CSV and JSON,
// written in blocks; the export file so that a failed export leaves any old file as it was
// (core/base/FileReplace.h).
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

// The formats a list of rows is written in: the export file's fixed columns, CSV and JSON.
enum class ListFormat { Text, Csv, Json };

// A row of a format made straight from the devices of a catalogue, with no row built: the export line
// (the seven exported columns, without its line end), the CSV line (every column, without its line end)
// or the JSON object (every column, keyed by its caption, Level a number). Texts that come from a small
// table (adapter, board, level, type, a device's one package or converter) are encoded once, with what
// goes before them, and copied whole; the others are encoded from the records as they are written. CSV
// and JSON texts are UTF-8 (decoded from Windows-1252); a CSV field holding a comma, quote or line break
// is quoted; a JSON string is escaped as a JSON library writes it compactly (\", \\, \b, \f, \n, \r, \t,
// other bytes below 32 as \u00xx; every other character as it is).
class RowFormatter {
public:
    RowFormatter(const Catalogue& cat, ListFormat format);
    ListFormat Format() const { return format_; }
    // Appends ref's row to out.
    void Append(const DeviceRef& ref, std::string& out) const;
    // Writes ref's row into sink (core/output/ExportText.cpp).
    template <class Sink>
    void Write(const DeviceRef& ref, Sink& sink) const;

private:
    struct Piece {
        uint32_t At = 0;
        uint32_t Size = 0;
    };
    // The field's text encoded, after what goes before it (a blank, a comma, a JSON key).
    Piece Add(size_t field, std::string_view text);
    template <class Sink>
    void PutPiece(const Piece& piece, Sink& sink) const;
    template <class Sink>
    void PutField(size_t field, std::string_view text, Sink& sink) const;
    template <class Sink>
    void WriteNameList(RecordRef device, const DeviceRecord& d, bool packages, Sink& sink) const;

    const Catalogue& cat_;
    ListFormat format_;
    size_t fields_;                               // the columns written: 0 to fields_ - 1
    std::array<std::string, ColumnCount> before_; // what goes before each field's text
    std::string pool_;                            // the pieces, and blanks that may be read past the last
    std::vector<Piece> packages_, converters_;    // by table position
    std::vector<Piece> boards_, adapters_;        // by table position
    std::vector<Piece> types_;                    // by table position
    Piece noPackage_, noConverter_, noneBoard_, boardNotFound_, noAdapter_, noType_;
    std::array<Piece, 256> levels_{}; // by the level byte
};

// The export line's formatter.
class ExportLineFormatter : public RowFormatter {
public:
    explicit ExportLineFormatter(const Catalogue& cat) : RowFormatter(cat, ListFormat::Text) {}
};

// Text encoders of the formats, appending to out: a CSV field and a JSON string of Windows-1252 bytes,
// and a column's JSON value (a number for a numeric column, else a string).
void AppendCsvField(std::string& out, std::string_view bytes);
void AppendJsonString(std::string& out, std::string_view bytes);
void AppendJsonValue(std::string& out, Column column, std::string_view bytes);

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
// false when a write fails. WriteExportFile writes through it.
bool WriteExportText(std::FILE* f, size_t rowCount, const std::function<DeviceRow(size_t)>& row);
bool WriteExportText(std::FILE* f, const Catalogue& cat, const DeviceRefList& rows);

// rows of cat in a format, written to f in blocks, made on two threads when the list is long: header, each
// row (RowFormatter) with its line end (CR LF for Text and CSV) or, for JSON, after "\n" (the first) or
// ",\n" (the others), then footer. False when a write fails.
bool WriteRows(std::FILE* f, const Catalogue& cat, const DeviceRefList& rows, ListFormat format,
               std::string_view header, std::string_view footer);

// The whole list in a format: Text the export file; CSV a line of the column captions, then one line per
// row, each ended by CR LF; JSON an array of the rows' objects, one to a line.
bool WriteList(std::FILE* f, const Catalogue& cat, const DeviceRefList& rows, ListFormat format);

// Any text made line by line, written as WriteRows writes: header, what line(i, out) appends to out (empty
// at each call) for i from 0 to count-1, then footer. line is called on two threads at once.
bool WriteLines(std::FILE* f, size_t count, std::string_view header, std::string_view footer,
                const std::function<void(size_t, std::string&)>& line);

} // namespace chip
