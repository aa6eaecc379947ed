// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of a device list row, built from the catalogue lookups on every request, and the manufacturer
// jump. The order of rows is core/browser/RowSort.h's.
#pragma once

#include "core/browser/DeviceRef.h"
#include "core/catalogue/ChipBinThr.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chip {

enum Column {
    ColManufacturer = 0,
    ColPartNumber,
    ColPackage,
    ColBoard, // the daughter/socket board
    ColConverter,
    ColAdapter,
    ColLevel,
    ColType,
    ColumnCount
};

// The list captions of the column table (core/browser/Columns.h), in column order.
extern const std::array<std::string_view, ColumnCount> ColumnCaptions;

struct DeviceRow {
    std::array<std::string, ColumnCount> Text; // caption first, then the seven sub-items
    RecordRef Device = 0;
    // Set when the type index lies beyond the type table: the ListIndexError message; Text[ColType] is
    // then empty.
    std::optional<std::string> Error;
};

// The row producer: all eight texts of the entry.
DeviceRow MakeDeviceRow(const Catalogue& cat, const DeviceRef& ref);

// One column's text as the row shows it, without a copy of what the catalogue holds: a view into the
// image, or into buffer for the texts that are built (the name lists, the level). A type index beyond the
// type table gives the empty text that the row shows (MakeDeviceRow also sets its Error). Sorts compare
// these texts.
std::string_view ListText(const Catalogue& cat, const DeviceRef& ref, int column, std::string& buffer);

// One column's text (the Type column throws ListIndexError beyond the type table).
std::string CellText(const Catalogue& cat, const DeviceRef& ref, int column);
// The manufacturer jump: the first row whose manufacturer name, cut to 32 characters, equals name
// exactly; -1 when none.
long FindManufacturerRow(const Catalogue& cat, const DeviceRefList& rows, std::string_view name);

} // namespace chip
