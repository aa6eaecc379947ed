// SPDX-License-Identifier: GPL-3.0-or-later
// What changed between two versions of a catalogue, row by row: the rows of each as the unfiltered list
// shows them (devices before the first manufacturer are no rows), paired by manufacturer name and part
// number.
#pragma once

#include "core/browser/DeviceRows.h"

#include <vector>

namespace chip {

// The columns that pair rows, compared byte for byte: rows of one catalogue with the same manufacturer name
// and part number pair with those of the other in catalogue order, the first with the first. Every other
// column of the column table is compared between paired rows.
constexpr bool PairsRows(int column) {
    return column == ColManufacturer || column == ColPartNumber;
}

struct ChangedRow {
    DeviceRef Old, New;
    std::vector<Column> Columns; // the compared columns whose texts differ, in column order
};

struct CatalogueDiff {
    DeviceRefList Removed;           // rows of the old catalogue without a partner, in its order
    DeviceRefList Added;             // rows of the new catalogue without a partner, in its order
    std::vector<ChangedRow> Changed; // paired rows that differ in a compared column, in the new order
    bool Empty() const { return Removed.empty() && Added.empty() && Changed.empty(); }
};

// The texts compared are ListText's, so a type index beyond the type table reads as the empty Type text
// the list shows. Rows are grouped by a 64-bit hash of their key, ANDed with hashMask; keys that share a
// hash are told apart by their bytes, so the mask changes only the speed (tests narrow it to make every
// key share a hash with others).
CatalogueDiff DiffCatalogues(const Catalogue& older, const Catalogue& newer,
                             uint64_t hashMask = ~uint64_t(0));

} // namespace chip
