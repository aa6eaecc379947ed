// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browser/HardwareFilters.h"

namespace chip {

namespace {
constexpr size_t BoxNameLength = 128; // adapter and board names in their boxes

int Count(const RecordTable& table) {
    return int(table.size());
}
bool ShowsRecord(int position, const RecordTable& table) {
    return position >= 0 && position < Count(table);
}
} // namespace

FilterPositions AllPositions(const Catalogue& cat) {
    return {Count(cat.AdapterTable), Count(cat.BoardTable), Count(cat.PackageTable)};
}

std::vector<std::string_view> FilterBoxItems(const Catalogue& cat, FilterTag box) {
    std::vector<std::string_view> items;
    switch (box) {
    case TagAdapter:
        for (size_t i = 0; i < cat.AdapterTable.size(); ++i)
            items.push_back(cat.Adapter(i).Name().substr(0, BoxNameLength));
        break;
    case TagDB:
        for (size_t i = 0; i < cat.BoardTable.size(); ++i)
            items.push_back(cat.Board(i).Name().substr(0, BoxNameLength));
        break;
    case TagPackageSelect:
        for (size_t i = 0; i < cat.PackageTable.size(); ++i)
            items.push_back(cat.Package(i).Name());
        break;
    case TagNone:
        return items;
    }
    items.push_back("All");
    return items;
}

FilterValues FilterValuesOf(const Catalogue& cat, const FilterPositions& pos) {
    FilterValues v;
    if (ShowsRecord(pos.Adapter, cat.AdapterTable)) v.Adapter = cat.Adapter(size_t(pos.Adapter)).AdapterId();
    // Only the board's id filters; its adapter reaches the adapter box through the cascade instead.
    if (ShowsRecord(pos.DB, cat.BoardTable)) v.Board = cat.Board(size_t(pos.DB)).BoardId();
    if (ShowsRecord(pos.PackageSelect, cat.PackageTable))
        v.Package = cat.Package(size_t(pos.PackageSelect)).PackageId();
    return v;
}

FilterPositions Cascade(const Catalogue& cat, int changedTag, FilterPositions p) {
    const FilterPositions all = AllPositions(cat);
    switch (changedTag) {
    case TagAdapter:
        p.DB = all.DB;
        p.PackageSelect = all.PackageSelect;
        break;
    case TagPackageSelect:
        p.DB = all.DB;
        break;
    default:
        if (ShowsRecord(p.DB, cat.BoardTable)) {
            p.Adapter = cat.AdapterIndexOf(cat.Board(size_t(p.DB)).AdapterId());
            p.PackageSelect = all.PackageSelect;
        }
        break;
    }
    return p;
}

void BuildCandidates(const Catalogue& cat, const FilterPositions& pos, DeviceRefList& CandidateList) {
    CandidateList.clear();
    // Room for every device: the list's large blocks are mapped, so room that no candidate takes costs
    // nothing.
    CandidateList.reserve(cat.DeviceCount());
    const FilterValues f = FilterValuesOf(cat, pos);
    const bool anyAdapter = f.Adapter == AnyAdapter;
    const bool anyBoard = f.Board == AnyBoard;
    const bool anyPackage = f.Package == AnyPackage;
    const bool filters = !(anyAdapter && anyBoard && anyPackage);

    // The manufacturers of ChipSequence are ManufacturerTable's entries in the same order, so the walk
    // tells them from the devices without reading a record; only a filter reads the devices' fields.
    auto nextMfr = cat.ManufacturerTable.begin();
    const auto mfrEnd = cat.ManufacturerTable.end();
    bool haveMfr = false;
    RecordRef mfr = 0;
    uint32_t ordinal = 0;
    for (RecordRef r : cat.ChipSequence) {
        if (nextMfr != mfrEnd && r == *nextMfr) {
            haveMfr = true;
            mfr = r;
            ++nextMfr;
            continue;
        }
        const uint32_t n = ordinal++;
        if (!haveMfr) continue; // a device before every manufacturer has none to pair with
        if (filters) {
            const DeviceRecord d = cat.Device(r);
            if (!anyAdapter && f.Adapter != d.AdapterId()) continue;
            if (!anyBoard && f.Board != d.BoardId()) continue;
            if (!anyPackage && !cat.HasPackage(r, f.Package)) continue;
        }
        CandidateList.push_back({mfr, r, n});
    }
}

} // namespace chip
