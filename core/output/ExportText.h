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
// The same line for a device of cat, appended to out straight from the catalogue (no row is built).
void AppendExportRowLine(const Catalogue& cat, const DeviceRef& ref, std::string& out);

// The catalogue the exported rows were read from, which an export never replaces.
inline ProtectedFile CatalogueBeingRead(const std::string& path) {
    return {path, "the device catalogue being read"};
}

// The export file: the header line and one line per row (rows 0 to rowCount-1), each ended by CR LF.
// protectedFiles (the catalogue the rows come from) are never replaced.
WriteResult WriteExportFile(const std::string& path, size_t rowCount,
                            const std::function<DeviceRow(size_t)>& row,
                            const std::vector<ProtectedFile>& protectedFiles = {});

// The same for rows of cat, each line made by AppendExportRowLine: the window's export and chipbin's list.
WriteResult WriteExportFile(const std::string& path, const Catalogue& cat, const DeviceRefList& rows,
                            const std::vector<ProtectedFile>& protectedFiles = {});

// The export text (the header line and rows 0 to rowCount-1, each ended by CR LF) written to f in blocks;
// false when a write fails. WriteExportFile and chipbin's text output both write through it.
bool WriteExportText(std::FILE* f, size_t rowCount, const std::function<DeviceRow(size_t)>& row);
bool WriteExportText(std::FILE* f, const Catalogue& cat, const DeviceRefList& rows);

} // namespace chip
