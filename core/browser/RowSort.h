// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the device list's rows: the byte-wise comparison of their texts, the sort state of the
// header clicks, and the sorts themselves (radix sorts of 8-byte words of the texts or of ranks), with the
// pieces the per-load ranks (core/browser/SortRanks.h) build on.
#pragma once

#include "core/base/LargeMemory.h"
#include "core/browser/DeviceRows.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace chip {

class SortRanks;

// Byte-wise comparison of texts as unsigned values; the shorter of a prefix pair first. Gives the
// difference of the first differing bytes, or of the lengths' signs.
int OrdinalCompare(std::string_view a, std::string_view b);

// Sort state: the last clicked column and, per column, the sign its next sort applies.
struct SortState {
    int SortColumn = 0;
    std::array<int, ColumnCount> SortDirection{-1, -1, -1, -1, -1, -1, -1, -1};
    // The column whose header shows the sort mark, -1 for none: the order the rows stand in, which a
    // rebuilt list takes as well (its direction is the opposite of the column's SortDirection, which the
    // sort negated).
    int Marked = -1;
    int MarkedDirection() const { return Marked >= 0 ? -SortDirection[size_t(Marked)] : 1; }
};

// The row comparison: the column's ordinal comparison of ListText (Level: the level bytes' difference),
// times the column's direction.
int CompareRows(const Catalogue& cat, const SortState& sort, const DeviceRef& a, const DeviceRef& b);

// Sorts rows by column in the given direction (+1 ascending, -1 descending), consistent with
// CompareRows. The sort is stable: rows whose texts tie keep their order. Rows whose Type column cannot be
// built sort as an empty text. With ranks, the column's per-load ranks are sorted (built first if they
// were not); without, the rows' own texts are, with keys prepared once per sort. Both give the same order.
void SortRows(const Catalogue& cat, DeviceRefList& rows, int column, int direction,
              SortRanks* ranks = nullptr);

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
                              bool adapterBoxOnAll, bool dbBoxOnAll, SortRanks* ranks = nullptr);

// --- the pieces the sorts and the per-load ranks share ---------------------------------------------------

// A row's sort key: a big-endian 8-byte word of its text (or a rank for columns whose texts are few), so
// that comparisons are between integers.
struct SortKey {
    uint64_t Key1;
    uint32_t Index; // position in the rows before the sort
    uint32_t Size;  // the text's length, below 4 GiB (a text sort only; longer texts count as that long)
    uint64_t Key2;  // a text sort only: the word after Key1's, read with it while the texts come in order
};

// Bytes from..from+7 as a big-endian number: comparing these compares those bytes ordinally (texts hold no
// NUL, so a shorter text's zero padding sorts it first).
uint64_t Word8(std::string_view s, size_t from);

// Sorts keys (Index 0 to n-1 in order, words not yet read) by texts[Index] in direction, stably; a long
// list on two threads.
void SortByTextOnTwoThreads(std::vector<SortKey>& keys, const std::vector<std::string_view>& texts,
                            int direction);

// Dense ranks of the distinct texts: equal texts share a rank, ranks follow the ordinal order. Gives each
// one's rank and the highest. Many texts are sorted on two threads.
std::vector<uint32_t> RankDistinct(const std::vector<std::string_view>& texts, uint32_t& top);

// The small id a RankedById column's text depends on.
uint32_t RankId(const Catalogue& cat, int column, const DeviceRef& r);

// Distinct runs of bytes (the id lists of records), told apart by their hash in an open-addressing table:
// a catalogue may list several ids for most of its million devices. A slot keeps a run's hash and number
// only; where the hashes agree, the run of that number is asked for and compared.
class ByteRunTable {
public:
    // The run's number: that of an equal run found before, else next, with added set. runOf(number) gives
    // the bytes of a run found before.
    template <class RunOf>
    uint32_t Find(ByteSpan run, uint32_t next, bool& added, RunOf runOf) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const uint64_t h = Hash(run.Data(), run.Size());
        const size_t mask = slots_.size() - 1;
        for (size_t at = size_t(h) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.Number == Empty) {
                slot = {h, next};
                ++count_;
                added = true;
                return next;
            }
            if (slot.Hash == h) {
                const ByteSpan other = runOf(slot.Number);
                if (other.Size() == run.Size() &&
                    (run.Size() == 0 || std::memcmp(other.Data(), run.Data(), run.Size()) == 0)) {
                    added = false;
                    return slot.Number;
                }
            }
        }
    }

private:
    static constexpr uint32_t Empty = UINT32_MAX;
    struct Slot {
        uint64_t Hash = 0; // compared before the bytes, and kept for the moves of Grow
        uint32_t Number = Empty;
    };
    static uint64_t Hash(const uint8_t* p, size_t n) {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        uint64_t w = 0;
        if (n > i) std::memcpy(&w, p + i, n - i);
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 29);
    }
    void Grow() {
        std::vector<Slot, LargeAllocator<Slot>> old(std::max<size_t>(1024, slots_.size() * 2));
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.Number == Empty) continue;
            size_t at = size_t(slot.Hash) & mask;
            while (slots_[at].Number != Empty)
                at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }
    // Mapped on its own when large, so that giving it back leaves the heap's limits for mapping alone.
    std::vector<Slot, LargeAllocator<Slot>> slots_;
    size_t count_ = 0;
};

// Ranks of the name lists (packages or converters) of devices: a device's list depends only on the ids
// its record lists, so each distinct run of id bytes is named and ranked once. A list of one id, nearly
// every device's, finds its run by the id itself.
class NameListRanks {
public:
    NameListRanks(const Catalogue& cat, bool packages, size_t count) : cat_(cat), packages_(packages) {
        distinctOf_.assign(count, Unlisted);
    }
    // Device i of the count.
    void Add(size_t i, RecordRef device) { distinctOf_[i] = Number(device); }
    // Takes in the devices that other was given as devices from, from + 1, ... of this one's count: each
    // list other found is looked up, or added, here.
    void Merge(const NameListRanks& other, size_t from) {
        std::vector<uint32_t> number(other.firstOf_.size());
        for (size_t d = 0; d < number.size(); ++d)
            number[d] = Number(other.firstOf_[d]);
        for (size_t i = 0; i < other.distinctOf_.size(); ++i) {
            const uint32_t d = other.distinctOf_[i];
            distinctOf_[from + i] = d == Unlisted ? Unlisted : number[d];
        }
    }
    // Names and ranks the distinct lists (RankDistinct); then Of(i) is device i's rank (0 for one never
    // added). Nothing is added or merged after it.
    void Rank() {
        // No list is added from here on: the table that told them apart goes before the names are made.
        idsOf_ = ByteRunTable();
        std::string arena;
        std::vector<size_t> start;
        for (RecordRef device : firstOf_) {
            start.push_back(arena.size());
            cat_.AppendNameList(device, packages_, arena);
        }
        start.push_back(arena.size());
        std::vector<std::string_view> texts(firstOf_.size());
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = std::string_view(arena).substr(start[i], start[i + 1] - start[i]);
        rankOf_ = RankDistinct(texts, top_);
    }
    uint32_t Of(size_t i) const { return distinctOf_[i] == Unlisted ? 0 : rankOf_[distinctOf_[i]]; }
    uint32_t Top() const { return top_; }
    size_t size() const { return distinctOf_.size(); }

private:
    static constexpr uint32_t Unlisted = UINT32_MAX;
    // The number of device's list: that of an equal list seen before, else the next.
    uint32_t Number(RecordRef device) {
        const DeviceRecord d = cat_.Device(device);
        const size_t count = packages_ ? d.PackageCount() : d.ConverterCount();
        if (count == 1) {
            const uint16_t id = packages_ ? d.PackageId(0) : d.ConverterId(0);
            int32_t& slot = single_[id];
            if (slot < 0) slot = int32_t(Distinct(device));
            return uint32_t(slot);
        }
        bool added = false;
        const uint32_t number = idsOf_.Find(IdRun(d), uint32_t(firstOf_.size()), added,
                                            [&](uint32_t n) { return IdRun(cat_.Device(firstOf_[n])); });
        if (added) Distinct(device);
        return number;
    }
    // The bytes of a device's ids in the column's list; they lie inside the record, before its part number.
    ByteSpan IdRun(const DeviceRecord& d) const {
        const size_t count = packages_ ? d.PackageCount() : d.ConverterCount();
        const size_t from = packages_ ? DeviceField::PackageIds : DeviceField::ConverterIds(d.PackageCount());
        return d.Bytes().Sub(from, DeviceField::IdSize * count);
    }
    uint32_t Distinct(RecordRef device) {
        firstOf_.push_back(device);
        return uint32_t(firstOf_.size() - 1);
    }
    const Catalogue& cat_;
    bool packages_;
    std::vector<uint32_t, LargeAllocator<uint32_t>> distinctOf_;
    std::vector<int32_t> single_ = std::vector<int32_t>(65536, -1);
    ByteRunTable idsOf_;
    std::vector<RecordRef> firstOf_;
    std::vector<uint32_t> rankOf_;
    uint32_t top_ = 0;
};

} // namespace chip
