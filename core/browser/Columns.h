// SPDX-License-Identifier: GPL-3.0-or-later
// The column table: each device list column described once, with its captions, widths and places in every
// output that shows it (the list, the export file, the printed list, chipbin's options, CSV and JSON) and
// the way its sort keys are built. The consumers read the table and keep no caption or width of their own.
#pragma once

#include "core/browser/DeviceRows.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace chip {

// How SortRows builds a column's keys.
enum class SortKeyKind {
    RankedById,     // the text depends only on a small id of the row: each id's text is built and ranked once
    TextWords,      // many distinct texts: 8-byte words compared as integers, then the rest as text
    RankedByIdList, // a name list, which depends only on the ids the record lists: each distinct list ranked
                    // once
    Number,         // a number of the device record
};

// A field of the export line. The exported columns are the first ones, in column order.
struct ExportField {
    std::string_view Caption = {}; // empty: the list caption
    size_t Width = 0;              // padded with blanks to this; longer texts are written whole
};

// A column of the printed list: its caption in the column header band, its text in the detail band.
struct ReportColumn {
    std::string_view Caption = {}; // empty: the list caption
    double CaptionLeft = 0;        // millimetres from the band's edge
    double CaptionBox = 0; // 0: a label as wide as its text; else the width of a box the caption wraps in
    double DetailLeft = 0; // millimetres from the band's edge
};

struct ColumnInfo {
    Column Id = ColumnCount;
    std::string_view Caption = {};           // the list's header, and the column's key in CSV and JSON
    int ListWidth = 0;                       // the list's section width, in design pixels at 120 dpi
    std::optional<ExportField> Export = {};  // none: not exported
    std::optional<ReportColumn> Report = {}; // none: not printed
    std::string_view SortName = {};          // chipbin list --sort
    SortKeyKind SortKey = SortKeyKind::TextWords;
    bool JsonNumber = false; // written as a number in JSON (its text is a decimal number)

    constexpr std::string_view ExportCaption() const {
        return Export && !Export->Caption.empty() ? Export->Caption : Caption;
    }
    constexpr std::string_view ReportCaption() const {
        return Report && !Report->Caption.empty() ? Report->Caption : Caption;
    }
};

// Indexed by Column.
inline constexpr std::array<ColumnInfo, ColumnCount> ColumnTable = {{
    {.Id = ColManufacturer,
     .Caption = "Manufacturer",
     .ListWidth = 120,
     .Export = ExportField{.Width = 18},
     .Report = ReportColumn{.CaptionLeft = 5.08, .DetailLeft = 5.50},
     .SortName = "manufacturer",
     .SortKey = SortKeyKind::RankedById},
    {.Id = ColPartNumber,
     .Caption = "Part Number",
     .ListWidth = 160,
     .Export = ExportField{.Width = 18},
     .Report = ReportColumn{.CaptionLeft = 30.06, .DetailLeft = 30.06},
     .SortName = "part",
     .SortKey = SortKeyKind::TextWords},
    {.Id = ColPackage,
     .Caption = "Package",
     .ListWidth = 100,
     .Export = ExportField{.Width = 14},
     .Report = ReportColumn{.CaptionLeft = 54.61, .DetailLeft = 54.61},
     .SortName = "package",
     .SortKey = SortKeyKind::RankedByIdList},
    {.Id = ColBoard,
     .Caption = "DB/SB",
     .ListWidth = 100,
     .Export = ExportField{.Caption = "Socket/Daughter", .Width = 16},
     .Report = ReportColumn{.Caption = "Daughter/Socket Board",
                            .CaptionLeft = 74.51,
                            .CaptionBox = 23.92,
                            .DetailLeft = 74.93},
     .SortName = "board",
     .SortKey = SortKeyKind::RankedById},
    {.Id = ColConverter,
     .Caption = "Converter",
     .ListWidth = 120,
     .Export = ExportField{.Width = 25},
     .Report = ReportColumn{.CaptionLeft = 102.87, .DetailLeft = 102.87},
     .SortName = "converter",
     .SortKey = SortKeyKind::RankedByIdList},
    {.Id = ColAdapter,
     .Caption = "Adapter",
     .ListWidth = 90,
     .Export = ExportField{.Width = 10},
     .Report = ReportColumn{.CaptionLeft = 145.20, .DetailLeft = 145.20},
     .SortName = "adapter",
     .SortKey = SortKeyKind::RankedById},
    // The last field of the export line, unpadded; readers of exported files expect the level there.
    {.Id = ColLevel,
     .Caption = "Level",
     .ListWidth = 50,
     .Export = ExportField{},
     .Report = ReportColumn{.CaptionLeft = 164.25, .DetailLeft = 164.68},
     .SortName = "level",
     .SortKey = SortKeyKind::Number,
     .JsonNumber = true},
    {.Id = ColType,
     .Caption = "Type",
     .ListWidth = 120,
     .SortName = "type",
     .SortKey = SortKeyKind::RankedById},
}};

// The number of exported columns: ColumnTable[0] to ColumnTable[ExportFieldCount - 1].
inline constexpr size_t ExportFieldCount = [] {
    size_t n = 0;
    while (n < ColumnTable.size() && ColumnTable[n].Export)
        ++n;
    return n;
}();

// The number of printed columns: ColumnTable[0] to ColumnTable[ReportColumnCount - 1].
inline constexpr size_t ReportColumnCount = [] {
    size_t n = 0;
    while (n < ColumnTable.size() && ColumnTable[n].Report)
        ++n;
    return n;
}();

// What the consumers rely on: entries in column order; exported and printed columns come first, with no
// gap, so that a row's texts 0 to N-1 are the fields in order.
static_assert([] {
    for (size_t c = 0; c < ColumnTable.size(); ++c) {
        if (size_t(ColumnTable[c].Id) != c) return false;
        if (c >= ExportFieldCount && ColumnTable[c].Export) return false;
        if (c >= ReportColumnCount && ColumnTable[c].Report) return false;
    }
    return true;
}());

} // namespace chip
