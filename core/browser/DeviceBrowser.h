// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's state over one loaded catalogue: the candidate list of the hardware filters, the found
// list and manufacturer list of the name search, and the sort state. The window and chipbin both drive
// the browser through this.
#pragma once

#include "core/browser/ClosestSearch.h"
#include "core/browser/DeviceRows.h"
#include "core/browser/HardwareFilters.h"
#include "core/browser/NameSearch.h"
#include "core/browser/RowSort.h"
#include "core/browser/SortRanks.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace chip {

class DeviceBrowser {
public:
    // The catalogue must stay loaded and unchanged while the browser lives; the search index is made here
    // (see SearchIndex for scans).
    explicit DeviceBrowser(const Catalogue& cat, bool scans = true);

    const Catalogue& Cat() const { return cat_; }
    const SearchIndex& Index() const { return index_; }

    DeviceRefList CandidateList;
    SearchResult Found; // FoundList and MfrList
    SortState Sort;

    void BuildCandidates(const FilterPositions& pos) { chip::BuildCandidates(cat_, pos, CandidateList); }
    // The search; the rows it finds are put into the order of the column whose header shows the sort
    // mark (Sort.Marked), so that the mark tells the truth after every search.
    void RunNameSearch(std::string_view text, bool orMode) {
        chip::RunNameSearch(cat_, index_, CandidateList, text, orMode, Found);
        KeepSortOrder();
    }
    // A search after which the candidates are not needed (one list made and written): a search without
    // words takes CandidateList over, which may then be empty.
    void RunLastNameSearch(std::string_view text, bool orMode) {
        chip::RunNameSearch(cat_, index_, std::move(CandidateList), text, orMode, Found);
        KeepSortOrder();
    }
    std::string Status() const { return StatusText(Found.MfrList.size(), Found.FoundList.size()); }
    // The closest search (FindClosestSearch) for the text and mode of the last RunNameSearch, whose result
    // Found still is: nothing unless that search found no part.
    std::optional<ClosestSearch> Closest(std::string_view text, bool orMode) const {
        return FindClosestSearch(cat_, index_, CandidateList, text, orMode, Found);
    }

    size_t RowCount() const { return Found.FoundList.size(); }
    DeviceRow Row(size_t i) const { return MakeDeviceRow(cat_, Found.FoundList[i]); }

    ColumnClickResult ColumnClick(int column, bool adapterBoxOnAll, bool dbBoxOnAll) {
        return chip::ColumnClick(cat_, Sort, Found.FoundList, column, adapterBoxOnAll, dbBoxOnAll, &ranks_);
    }
    // Builds the sort ranks of every column on a thread of its own, so that no header click has to (the
    // window calls it once its list is shown).
    void PrepareSorts() { ranks_.PrepareInBackground(); }
    // Whether a header click on column finds its ranks made (else the click makes them).
    bool SortPrepared(int column) const { return ranks_.Built(column); }
    long FindManufacturerRow(std::string_view name) const {
        return chip::FindManufacturerRow(cat_, Found.FoundList, name);
    }
    // The row of FoundList that holds the device, -1 when none does.
    long RowOf(const DeviceRef& entry) const;

private:
    void KeepSortOrder() {
        if (Sort.Marked >= 0) SortRows(cat_, Found.FoundList, Sort.Marked, Sort.MarkedDirection(), &ranks_);
    }

    const Catalogue& cat_;
    SearchIndex index_;
    SortRanks ranks_{cat_};
};

} // namespace chip
