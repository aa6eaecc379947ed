// SPDX-License-Identifier: GPL-3.0-or-later
// The three hardware filter boxes (adapter, daughter/socket board, package) as positions, their items,
// the cascade between them and the candidate list they select.
#pragma once

#include "core/browser/DeviceRef.h"
#include "core/catalogue/ChipBinThr.h"

#include <string_view>
#include <vector>

namespace chip {

// Filter values that test nothing.
constexpr uint8_t AnyAdapter = 255;
constexpr int AnyBoard = -1;
constexpr uint16_t AnyPackage = 0xFFFF;

// The boxes' Tag values, which tell them apart in the shared change handler.
enum FilterTag { TagNone = 0, TagAdapter = 1, TagDB = 2, TagPackageSelect = 3 };

// The selected position of each box: -1 for no selection, the table's record count for "All".
struct FilterPositions {
    int Adapter = -1;
    int DB = -1;
    int PackageSelect = -1;
    bool operator==(const FilterPositions&) const = default;
};

// All three boxes on "All".
FilterPositions AllPositions(const Catalogue& cat);

// The items of a box: its table's names in table order (adapter and board names cut to 128 characters,
// package names whole), then "All".
std::vector<std::string_view> FilterBoxItems(const Catalogue& cat, FilterTag box);

// Filter values read from the positions; no selection or "All" gives the value that tests nothing.
struct FilterValues {
    uint8_t Adapter = AnyAdapter;
    int Board = AnyBoard;
    uint16_t Package = AnyPackage;
};
FilterValues FilterValuesOf(const Catalogue& cat, const FilterPositions& pos);

// The cascade after the user chose in the box with this tag: which positions the other boxes take.
// (Tag 1: board and package to "All"; tag 3: board to "All"; tag 2 on a board: adapter to that board's
// adapter (-1 when it has none in the table) and package to "All".)
FilterPositions Cascade(const Catalogue& cat, int changedTag, FilterPositions current);

// Every device of ChipSequence that passes the three filters, in stream order, each paired with its
// manufacturer. Devices before the first manufacturer have none and are left out.
void BuildCandidates(const Catalogue& cat, const FilterPositions& pos, DeviceRefList& CandidateList);

} // namespace chip
