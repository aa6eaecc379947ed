// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/CatalogueDiff.h"

#include "core/browser/Columns.h"
#include "core/browser/HardwareFilters.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace chip {

namespace {

constexpr uint32_t NoRow = UINT32_MAX;

uint64_t HashBytes(std::string_view s, uint64_t h) { // FNV-1a from h
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Spreads every bit of h over the low bits that pick a table slot (the finaliser of MurmurHash3).
uint64_t Mix(uint64_t h) {
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// Manufacturer names of both catalogues as small numbers, equal for equal names.
class MfrNames {
public:
    uint32_t Id(std::string_view name) { return ids_.emplace(name, uint32_t(ids_.size())).first->second; }

private:
    std::unordered_map<std::string_view, uint32_t> ids_;
};

// The pair keys of a catalogue's rows: the manufacturer's name (by its id) and the part number, hashed.
struct PairKeys {
    std::vector<uint32_t> Mfr;
    std::vector<std::string_view> Part;
    std::vector<uint64_t> Hash;

    PairKeys(const Catalogue& cat, const DeviceRefList& rows, MfrNames& names, uint64_t hashMask) {
        Mfr.reserve(rows.size());
        Part.reserve(rows.size());
        Hash.reserve(rows.size());
        RecordRef lastMfr = 0;
        uint32_t mfr = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i == 0 || rows[i].Mfr != lastMfr) {
                lastMfr = rows[i].Mfr;
                mfr = names.Id(cat.Manufacturer(lastMfr).Name());
            }
            Mfr.push_back(mfr);
            Part.push_back(cat.Device(rows[i].Device).PartNumber());
            Hash.push_back(Mix(HashBytes(Part.back(), Mix(mfr))) & hashMask);
        }
    }
};

// A row of either catalogue by the hash of its key.
struct HashedRow {
    uint64_t Hash;
    uint32_t Row;
    uint32_t New; // 0: a row of the old catalogue, 1: of the new one
};

// Sorts by Hash, keeping the order of equal hashes (radix sort, 11 bits a pass, so that the places each
// pass writes to stay in the caches): streams through memory where a hash table would wait for a cache
// miss per row.
void SortByHash(std::vector<HashedRow>& rows) {
    constexpr int DigitBits = 11;
    constexpr size_t Digits = size_t(1) << DigitBits;
    std::vector<HashedRow> buffer(rows.size());
    for (int shift = 0; shift < 64; shift += DigitBits) {
        std::vector<size_t> start(Digits + 1, 0);
        for (const HashedRow& r : rows)
            ++start[((r.Hash >> shift) & (Digits - 1)) + 1];
        for (size_t d = 0; d < Digits; ++d)
            start[d + 1] += start[d];
        for (const HashedRow& r : rows)
            buffer[start[(r.Hash >> shift) & (Digits - 1)]++] = r;
        rows.swap(buffer);
    }
}

// The partner in the old catalogue of each new row (NoRow: none). byHash holds the rows of both
// catalogues, equal hashes together, old before new and each in catalogue order. Within one key the k-th
// old row pairs with the k-th new row. Unless exact, each run of one hash is taken for one key: keys that
// share a hash then pair a row with a row of another key, which the caller finds when it checks each
// pair's keys. With exact, each run is split by the keys themselves.
std::vector<uint32_t> Partners(const PairKeys& oldKeys, const PairKeys& newKeys,
                               const std::vector<HashedRow>& byHash, bool exact) {
    std::vector<uint32_t> partner(newKeys.Hash.size(), NoRow);
    const PairKeys* keys[] = {&oldKeys, &newKeys};
    auto key = [&](const HashedRow& r) {
        return std::pair(keys[r.New]->Mfr[r.Row], keys[r.New]->Part[r.Row]);
    };
    std::vector<HashedRow> sorted;
    for (size_t first = 0, last; first < byHash.size(); first = last) {
        for (last = first + 1; last < byHash.size() && byHash[last].Hash == byHash[first].Hash; ++last) {
        }
        std::span<const HashedRow> run(byHash.data() + first, last - first);
        if (exact && run.size() > 1) {
            sorted.assign(run.begin(), run.end());
            std::stable_sort(sorted.begin(), sorted.end(),
                             [&](const HashedRow& a, const HashedRow& b) { return key(a) < key(b); });
            run = sorted;
        }
        for (size_t group = 0, end; group < run.size(); group = end) {
            for (end = group + 1; end < run.size() && (!exact || key(run[end]) == key(run[group])); ++end) {
            }
            size_t firstNew = group;
            while (firstNew < end && run[firstNew].New == 0)
                ++firstNew;
            for (size_t o = group, n = firstNew; o < firstNew && n < end; ++o, ++n)
                partner[run[n].Row] = run[o].Row;
        }
    }
    return partner;
}

// The compared texts of paired rows. A name list (Package, Converter) whose ids are those of its partner,
// each id naming the same text in both catalogues (or none in either), reads the same without being built.
class ColumnCompare {
public:
    ColumnCompare(const Catalogue& older, const Catalogue& newer) : older_(older), newer_(newer) {
        for (size_t id = 0; id < IdCount; ++id) {
            samePackage_[id] =
                SameName(older.PackagePositionById(uint16_t(id)), newer.PackagePositionById(uint16_t(id)),
                         [](const Catalogue& c, size_t p) { return c.Package(p).Name(); });
            sameConverter_[id] =
                SameName(older.ConverterPositionById(uint16_t(id)), newer.ConverterPositionById(uint16_t(id)),
                         [](const Catalogue& c, size_t p) { return c.Converter(p).Name(); });
        }
    }

    bool Differs(const DeviceRef& a, const DeviceRef& b, Column column) {
        if ((column == ColPackage || column == ColConverter) && SameIds(a, b, column == ColPackage))
            return false;
        return ListText(older_, a, column, oldText_) != ListText(newer_, b, column, newText_);
    }

private:
    static constexpr size_t IdCount = 65536;

    // Whether the records at two table positions (-1: none) have the same name.
    template <class Name>
    bool SameName(int oldPosition, int newPosition, Name name) const {
        if (oldPosition < 0 || newPosition < 0) return oldPosition < 0 && newPosition < 0;
        return name(older_, size_t(oldPosition)) == name(newer_, size_t(newPosition));
    }

    bool SameIds(const DeviceRef& a, const DeviceRef& b, bool packages) const {
        const DeviceRecord x = older_.Device(a.Device), y = newer_.Device(b.Device);
        const int count = packages ? x.PackageCount() : x.ConverterCount();
        if (count != (packages ? y.PackageCount() : y.ConverterCount())) return false;
        const std::vector<bool>& sameName = packages ? samePackage_ : sameConverter_;
        for (int i = 0; i < count; ++i) {
            const uint16_t id = packages ? x.PackageId(i) : x.ConverterId(i);
            if (id != (packages ? y.PackageId(i) : y.ConverterId(i)) || !sameName[id]) return false;
        }
        return true;
    }

    const Catalogue& older_;
    const Catalogue& newer_;
    std::string oldText_, newText_;
    std::vector<bool> samePackage_ = std::vector<bool>(IdCount), sameConverter_ = std::vector<bool>(IdCount);
};

} // namespace

CatalogueDiff DiffCatalogues(const Catalogue& older, const Catalogue& newer, uint64_t hashMask) {
    DeviceRefList oldRows, newRows;
    BuildCandidates(older, AllPositions(older), oldRows);
    BuildCandidates(newer, AllPositions(newer), newRows);
    MfrNames names;
    const PairKeys oldKeys(older, oldRows, names, hashMask), newKeys(newer, newRows, names, hashMask);
    std::vector<HashedRow> byHash;
    byHash.reserve(oldRows.size() + newRows.size());
    for (uint32_t i = 0; i < uint32_t(oldRows.size()); ++i)
        byHash.push_back({oldKeys.Hash[i], i, 0});
    for (uint32_t j = 0; j < uint32_t(newRows.size()); ++j)
        byHash.push_back({newKeys.Hash[j], j, 1});
    SortByHash(byHash);

    ColumnCompare compare(older, newer);
    CatalogueDiff diff;
    for (bool exact : {false, true}) {
        const std::vector<uint32_t> partner = Partners(oldKeys, newKeys, byHash, exact);
        diff = {};
        std::vector<bool> paired(oldRows.size(), false);
        bool keysHold = true;
        for (size_t j = 0; j < newRows.size() && keysHold; ++j) {
            const uint32_t i = partner[j];
            if (i == NoRow) {
                diff.Added.push_back(newRows[j]);
                continue;
            }
            // The check of the pairing by hash, where the old record is read anyway.
            keysHold =
                oldKeys.Mfr[i] == newKeys.Mfr[j] && older.PartName(oldRows[i].Device) == newKeys.Part[j];
            paired[i] = true;
            ChangedRow change{oldRows[i], newRows[j], {}};
            for (const ColumnInfo& column : ColumnTable)
                if (!PairsRows(column.Id) && compare.Differs(change.Old, change.New, column.Id))
                    change.Columns.push_back(column.Id);
            if (!change.Columns.empty()) diff.Changed.push_back(std::move(change));
        }
        if (!keysHold) continue; // two keys share a hash: pair again by the keys themselves
        for (size_t i = 0; i < oldRows.size(); ++i)
            if (!paired[i]) diff.Removed.push_back(oldRows[i]);
        break;
    }
    return diff;
}

} // namespace chip
