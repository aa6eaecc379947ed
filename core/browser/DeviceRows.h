// The texts of a device list row, built from the catalogue lookups on every request, and the row order.
#pragma once

#include "core/browser/DeviceRef.h"
#include "core/catalogue/ChipBinThr.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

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

// Byte-wise comparison of texts as unsigned values; the shorter of a prefix pair first. Gives the
// difference of the first differing bytes, or of the lengths' signs.
int OrdinalCompare(std::string_view a, std::string_view b);

// Sort state: the last clicked column and, per column, the sign its next sort applies.
struct SortState {
    int SortColumn = 0;
    std::array<int, ColumnCount> SortDirection{-1, -1, -1, -1, -1, -1, -1, -1};
};

// The row comparison: the column's ordinal comparison of ListText (Level: the level bytes' difference),
// times the column's direction.
int CompareRows(const Catalogue& cat, const SortState& sort, const DeviceRef& a, const DeviceRef& b);

// Sorts rows by column in the given direction (+1 ascending, -1 descending), consistent with
// CompareRows; keys are prepared once per sort. Ties take no particular order. Rows whose Type column
// cannot be built sort as an empty text.
void SortRows(const Catalogue& cat, DeviceRefList& rows, int column, int direction);

// Whether a column sorts: Adapter (5) and DB/SB (3) do not while their box is not on "All".
bool ColumnSorts(int column, bool adapterBoxOnAll, bool dbBoxOnAll);

// A header click: sets SortColumn; unless the column is Adapter (5) with the adapter box not on "All" or
// DB/SB (3) with the board box not on "All", sorts with the column's direction, negates that direction and
// gives the glyph for the column (1 triangle up after a descending sort, 2 down after an ascending one).
// Every other column's glyph is none.
struct ColumnClickResult {
    bool Sorted = false;
    int Glyph = -1; // image index for the clicked column's header, -1 none
};
ColumnClickResult ColumnClick(const Catalogue& cat, SortState& sort, DeviceRefList& FoundList, int column,
                              bool adapterBoxOnAll, bool dbBoxOnAll);

// The manufacturer jump: the first row whose manufacturer name, cut to 32 characters, equals name
// exactly; -1 when none.
long FindManufacturerRow(const Catalogue& cat, const DeviceRefList& rows, std::string_view name);

} // namespace chip
