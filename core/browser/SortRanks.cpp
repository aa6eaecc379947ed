// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browser/SortRanks.h"

#include "core/base/ThreadPriority.h"
#include "core/base/TwoThreads.h"
#include "core/browser/Columns.h"
#include "core/browser/RowSort.h"

#include <algorithm>
#include <optional>
#include <string>

namespace chip {

namespace {

// Visits every device of ChipSequence with its ordinal and its manufacturer (none before the first).
template <class Visit>
void ForEachDevice(const Catalogue& cat, Visit visit) {
    auto nextMfr = cat.ManufacturerTable.begin();
    std::optional<RecordRef> mfr;
    uint32_t ordinal = 0;
    for (RecordRef r : cat.ChipSequence) {
        if (nextMfr != cat.ManufacturerTable.end() && r == *nextMfr) {
            mfr = r;
            ++nextMfr;
            continue;
        }
        visit(ordinal++, r, mfr);
    }
}

// The ranks of a column whose text depends only on a small id of the device (RankedById): each distinct
// id's text is built and ranked once. Devices before the first manufacturer are in no list: rank 0.
ColumnRanks RanksById(const Catalogue& cat, int column) {
    const size_t devices = cat.DeviceCount();
    // A manufacturer goes by its position in ManufacturerTable, which the walk counts from 1.
    const size_t idSpace = column == ColManufacturer ? cat.ManufacturerTable.size() + 1
                           : column == ColAdapter    ? 256
                                                     : 65536;
    std::vector<int32_t> slot(idSpace, -1); // an id's place among the distinct ids
    std::vector<DeviceRef> firstOfId;       // a device of each distinct id
    constexpr uint32_t Unlisted = UINT32_MAX;
    std::vector<uint32_t, LargeAllocator<uint32_t>> distinctOf(devices, Unlisted);
    uint32_t mfrPosition = 0;
    RecordRef lastMfr = 0;
    ForEachDevice(cat, [&](uint32_t ordinal, RecordRef device, std::optional<RecordRef> mfr) {
        if (!mfr) return;
        if (mfrPosition == 0 || *mfr != lastMfr) {
            ++mfrPosition;
            lastMfr = *mfr;
        }
        const DeviceRef ref{*mfr, device, ordinal};
        const uint32_t id = column == ColManufacturer ? mfrPosition : RankId(cat, column, ref);
        if (slot[id] < 0) {
            slot[id] = int32_t(firstOfId.size());
            firstOfId.push_back(ref);
        }
        distinctOf[ordinal] = uint32_t(slot[id]);
    });
    std::vector<std::string> texts(firstOfId.size());
    for (size_t i = 0; i < firstOfId.size(); ++i) {
        std::string buffer;
        texts[i] = std::string(ListText(cat, firstOfId[i], column, buffer));
    }
    std::vector<uint32_t> order(texts.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return OrdinalCompare(texts[a], texts[b]) < 0; });
    std::vector<uint32_t> rankOf(texts.size(), 0);
    uint32_t top = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && texts[order[i]] != texts[order[i - 1]]) ++top;
        rankOf[order[i]] = top;
    }
    return ColumnRanks(devices, top,
                       [&](size_t d) { return distinctOf[d] == Unlisted ? 0 : rankOf[distinctOf[d]]; });
}

// The ranks of a name-list column (packages, converters) over every device.
ColumnRanks RanksByIdList(const Catalogue& cat, int column) {
    NameListRanks lists(cat, column == ColPackage, cat.DeviceCount());
    ForEachDevice(cat, [&](uint32_t ordinal, RecordRef device, std::optional<RecordRef> mfr) {
        if (mfr) lists.Add(ordinal, device);
    });
    lists.Rank();
    return ColumnRanks(lists.size(), lists.Top(), [&](size_t d) { return lists.Of(d); });
}

// The ranks of the part numbers: every device's text sorted once, by its first twelve bytes as numbers,
// then (only where both texts run on past them) by the rest. Each device takes 16 bytes while they are
// sorted in place, and 4 more for the way back to its record.
ColumnRanks PartNumberRanks(const Catalogue& cat) {
    struct Entry {
        uint64_t Head; // bytes 0 to 7, big-endian, zeros past the text's end
        uint32_t Next; // bytes 8 to 11 likewise
        uint32_t Ordinal;
    };
    constexpr size_t HeadBytes = 12;
    std::vector<RecordRef, LargeAllocator<RecordRef>> device(cat.DeviceCount(), 0);
    std::vector<Entry, LargeAllocator<Entry>> entries;
    entries.reserve(cat.DeviceCount());
    ForEachDevice(cat, [&](uint32_t ordinal, RecordRef r, std::optional<RecordRef> mfr) {
        if (!mfr) return;
        device[ordinal] = r;
        const std::string_view t = cat.PartName(r);
        entries.push_back({Word8(t, 0), uint32_t(Word8(t, 8) >> 32), ordinal});
    });
    // Texts hold no NUL: with equal heads, a text that ends within them ends where the other does.
    auto rest = [&](const Entry& e) {
        const std::string_view t = cat.PartName(device[e.Ordinal]);
        return t.substr(std::min(HeadBytes, t.size()));
    };
    auto compare = [&](const Entry& a, const Entry& b) {
        if (a.Head != b.Head) return a.Head < b.Head ? -1 : 1;
        if (a.Next != b.Next) return a.Next < b.Next ? -1 : 1;
        return (a.Next & 0xFF) == 0 ? 0 : OrdinalCompare(rest(a), rest(b));
    };
    // First in place into 65536 buckets by the first two bytes (one counting pass, then each entry
    // swapped to its bucket), then each bucket by std::sort, an introsort whose depth stays bounded
    // whatever the texts.
    constexpr size_t Buckets = 65536;
    auto bucket = [](const Entry& e) { return size_t(e.Head >> 48); };
    std::vector<size_t> end(Buckets + 1, 0);
    for (const Entry& e : entries)
        ++end[bucket(e) + 1];
    for (size_t b = 0; b < Buckets; ++b)
        end[b + 1] += end[b];
    std::vector<size_t> next(end.begin(), end.end() - 1);
    for (size_t b = 0; b < Buckets; ++b) {
        while (next[b] < end[b + 1]) {
            Entry& e = entries[next[b]];
            const size_t home = bucket(e);
            if (home == b)
                ++next[b];
            else
                std::swap(e, entries[next[home]++]);
        }
    }
    auto sortBuckets = [&](size_t from, size_t to) {
        for (size_t b = from; b < to; ++b)
            std::sort(entries.begin() + std::ptrdiff_t(end[b]), entries.begin() + std::ptrdiff_t(end[b + 1]),
                      [&](const Entry& x, const Entry& y) {
                          const int c = compare(x, y);
                          return c < 0 || (c == 0 && x.Ordinal < y.Ordinal);
                      });
    };
    // The buckets in two halves of about as many entries, sorted at once.
    if (entries.size() >= TwoThreadsFrom && HasTwoCores()) {
        const size_t middle =
            size_t(std::upper_bound(end.begin(), end.end(), entries.size() / 2) - end.begin()) - 1;
        RunBoth([&] { sortBuckets(0, middle); }, [&] { sortBuckets(middle, Buckets); });
    } else {
        sortBuckets(0, Buckets);
    }
    std::vector<uint32_t, LargeAllocator<uint32_t>> ranks(cat.DeviceCount(), 0);
    uint32_t top = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && compare(entries[i - 1], entries[i]) != 0) ++top;
        ranks[entries[i].Ordinal] = top;
    }
    entries = {};
    device = {};
    return ColumnRanks(ranks.size(), top, [&](size_t d) { return ranks[d]; });
}

} // namespace

SortRanks::~SortRanks() {
    stop_ = true;
    if (background_.joinable()) background_.join();
}

void SortRanks::PrepareInBackground() {
    if (background_.joinable()) return;
    background_ = std::thread([this] {
        // The lowest priority, so that the thread handling the user's input runs first. The long columns'
        // builds use the second core as well: the threads they start have the same class.
        LowerThisThreadsPriority();
        for (int c = 0; c < ColumnCount && !stop_; ++c)
            Prepare(c);
    });
}

void SortRanks::Prepare(int column) {
    Column& col = columns_[size_t(column)];
    {
        const std::lock_guard<std::mutex> lock(col.Keeping);
        if (col.Built || col.InForeground) return;
        col.InBackground = true;
    }
    Keep(col, Build(column));
}

const ColumnRanks& SortRanks::Of(int column) {
    Column& col = columns_[size_t(column)];
    if (col.Built) return col.Ranks;
    {
        std::unique_lock<std::mutex> lock(col.Keeping);
        // While this thread waits, the background has its core: its build, already under way, ends first.
        if (col.InBackground) col.Kept.wait_for(lock, WaitForBackground, [&] { return col.Built.load(); });
        if (col.Built) return col.Ranks;
        col.InForeground = true;
    }
    try {
        Keep(col, Build(column));
    } catch (...) {
        const std::lock_guard<std::mutex> lock(col.Keeping);
        col.InForeground = false;
        throw;
    }
    return col.Ranks;
}

void SortRanks::Keep(Column& col, ColumnRanks&& ranks) {
    {
        const std::lock_guard<std::mutex> lock(col.Keeping);
        if (!col.Built) {
            col.Ranks = std::move(ranks);
            col.Built = true;
        }
        col.InBackground = col.InForeground = false;
    }
    col.Kept.notify_all();
}

ColumnRanks SortRanks::Build(int column) const {
    switch (ColumnTable[size_t(column)].SortKey) {
    case SortKeyKind::RankedById:
        return RanksById(cat_, column);
    case SortKeyKind::Number: {
        // The level byte is its own rank.
        std::vector<uint8_t, LargeAllocator<uint8_t>> level(cat_.DeviceCount(), 0);
        uint8_t top = 0;
        ForEachDevice(cat_, [&](uint32_t ordinal, RecordRef device, std::optional<RecordRef> mfr) {
            if (!mfr) return;
            level[ordinal] = cat_.Device(device).Level();
            top = std::max(top, level[ordinal]);
        });
        return ColumnRanks(level.size(), top, [&](size_t d) { return level[d]; });
    }
    case SortKeyKind::RankedByIdList:
        return RanksByIdList(cat_, column);
    case SortKeyKind::TextWords:
        break;
    }
    return PartNumberRanks(cat_);
}

} // namespace chip
