// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browser/DeviceRows.h"

#include "core/browser/Columns.h"
#include "core/browser/NameSearch.h"

namespace chip {

// Builds the texts of a device list row from catalogue lookups. ListText gives one column as a
// view into the catalogue or into the caller's buffer, and MakeDeviceRow copies every column into
// a row. CellText returns one column as an owned string, and FindManufacturerRow finds a
// manufacturer's first row.
const std::array<std::string_view, ColumnCount> ColumnCaptions = [] {
    std::array<std::string_view, ColumnCount> captions;
    for (size_t c = 0; c < captions.size(); ++c)
        captions[c] = ColumnTable[c].Caption;
    return captions;
}();

std::string_view ListText(const Catalogue& cat, const DeviceRef& ref, int column, std::string& buffer) {
    const DeviceRecord d = cat.Device(ref.Device);
    switch (column) {
    case ColManufacturer:
        return cat.Manufacturer(ref.Mfr).Name();
    case ColPartNumber:
        return d.PartNumber();
    case ColPackage:
    case ColConverter:
        buffer.clear();
        cat.AppendNameList(ref.Device, column == ColPackage, buffer);
        return buffer;
    case ColBoard:
        return cat.BoardName(d.AdapterId(), d.BoardId());
    case ColAdapter:
        return cat.AdapterName(d.AdapterId());
    case ColLevel:
        // A stored level 0 shows as "1".
        buffer = std::to_string(int(d.Level()) + 1);
        return buffer;
    case ColType: {
        const uint16_t index = d.TypeIndex();
        // An index past TypeTable gives empty text rather than throwing; MakeDeviceRow reports it
        // through Error.
        return index < cat.TypeTable.size() ? cat.Type(index).Name() : std::string_view();
    }
    default:
        return {};
    }
}

DeviceRow MakeDeviceRow(const Catalogue& cat, const DeviceRef& ref) {
    DeviceRow row;
    row.Device = ref.Device;
    std::string buffer;
    for (int column = 0; column < ColumnCount; ++column)
        row.Text[size_t(column)] = ListText(cat, ref, column, buffer);
    const uint16_t type = cat.Device(ref.Device).TypeIndex();
    if (type >= cat.TypeTable.size()) row.Error = ListIndexError(type).what();
    return row;
}

std::string CellText(const Catalogue& cat, const DeviceRef& ref, int column) {
    // Unlike ListText, this goes through TypeName, which throws beyond the type table.
    if (column == ColType) return std::string(cat.TypeName(cat.Device(ref.Device).TypeIndex()));
    std::string buffer;
    return std::string(ListText(cat, ref, column, buffer));
}

long FindManufacturerRow(const Catalogue& cat, const DeviceRefList& rows, std::string_view name) {
    RecordRef lastMiss = 0;
    bool missed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Consecutive rows of the record that last missed skip the name comparison: a run of 500
        // such rows costs one.
        if (missed && rows[i].Mfr == lastMiss) continue;
        // An exact, case-sensitive match on at most KeyLength characters, so a mere prefix of the
        // name never matches.
        if (cat.Manufacturer(rows[i].Mfr).Name().substr(0, KeyLength) == name) return long(i);
        lastMiss = rows[i].Mfr;
        missed = true;
    }
    return -1;
}

} // namespace chip
