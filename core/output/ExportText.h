// The text export of the device list: fixed-column lines, CR LF, bytes as stored, written so that a
// failed export leaves any old file as it was (core/base/FileReplace.h).
#pragma once

#include "core/base/FileReplace.h"
#include "core/browser/DeviceRows.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace chip {

// "%-18s %-18s %-14s %-16s %-25s %-10s %s" applied to seven texts; longer texts are written whole.
std::string ExportLine(const std::array<std::string_view, 7>& fields);
// The header line: Manufacturer, Part Number, Package, Socket/Daughter, Converter, Adapter, Level.
std::string ExportHeaderLine();
// A row's line: Manufacturer, Part Number, Package, DB/SB, Converter, Adapter, Level (no Type).
std::string ExportRowLine(const DeviceRow& row);

// The catalogue the exported rows were read from, which an export never replaces.
inline ProtectedFile CatalogueBeingRead(const std::string& path) {
    return {path, "the device catalogue being read"};
}

// The export file: the header line and one line per row (rows 0 to rowCount-1), each ended by CR LF.
// protectedFiles (the catalogue the rows come from) are never replaced.
WriteResult WriteExportFile(const std::string& path, size_t rowCount,
                            const std::function<DeviceRow(size_t)>& row,
                            const std::vector<ProtectedFile>& protectedFiles = {});

} // namespace chip
