// The text export of the device list: fixed-column lines, CR LF, bytes as stored, written so that a
// failed export leaves any old file as it was.
#pragma once

#include "browser/DeviceRows.h"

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

struct WriteResult {
    bool Ok = true;
    std::string Error; // why it failed, naming the file
};

// Writes to a temporary file beside path and puts it in place of path only when body and the flush and
// close succeeded; otherwise removes it and reports why. body returns false to report a write failure.
WriteResult WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& body);

// The export file: the header line and one line per row (rows 0 to rowCount-1), each ended by CR LF.
WriteResult WriteExportFile(const std::string& path, size_t rowCount,
                            const std::function<DeviceRow(size_t)>& row);

} // namespace chip
