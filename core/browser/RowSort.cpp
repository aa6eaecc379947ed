// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browser/RowSort.h"

#include "core/base/TwoThreads.h"
#include "core/browser/Columns.h"
#include "core/browser/SortRanks.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace chip {

int OrdinalCompare(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    // Eight bytes at a time to the first word that differs (texts may be long and agree for long).
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    for (; i < n; ++i) {
        const int diff = int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i]));
        if (diff != 0) return diff;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareRows(const Catalogue& cat, const SortState& sort, const DeviceRef& a, const DeviceRef& b) {
    const int column = sort.SortColumn;
    const int dir = column >= 0 && column < ColumnCount ? sort.SortDirection[size_t(column)] : 1;
    int r;
    if (column >= 0 && column < ColumnCount && ColumnTable[size_t(column)].SortKey == SortKeyKind::Number) {
        r = int(cat.Device(a.Device).Level()) - int(cat.Device(b.Device).Level());
    } else {
        std::string bufferA, bufferB;
        r = OrdinalCompare(ListText(cat, a, column, bufferA), ListText(cat, b, column, bufferB));
    }
    return r * dir;
}

// --- sorting with keys prepared once per sort ------------------------------------------------------------

// Bytes from..from+7 as a big-endian number: comparing these compares those bytes ordinally (texts hold no
// NUL, so a shorter text's zero padding sorts it first).
uint64_t Word8(std::string_view s, size_t from) {
    if (from + 8 <= s.size()) {
        uint64_t v;
        std::memcpy(&v, s.data() + from, 8);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v;
    }
    uint64_t k = 0;
    for (size_t i = from; i < from + 8; ++i)
        k = k << 8 | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
    return k;
}

namespace {

// Word levels compared as integers before the rest of a tie is compared as text. Texts that agree on their
// first 32 bytes are rare in a catalogue; past that depth one plain comparison per pair is cheaper than
// further levels, and it keeps the depth of the sort fixed whatever the texts hold.
constexpr int MaxWordLevels = 4;

// Orders keys by Key1 in direction; equal keys keep the order of their Index, which makes every sort here
// stable.
void SortByKey(std::vector<SortKey>::iterator first, std::vector<SortKey>::iterator last, int direction) {
    if (direction >= 0)
        std::sort(first, last, [](const SortKey& x, const SortKey& y) {
            return x.Key1 < y.Key1 || (x.Key1 == y.Key1 && x.Index < y.Index);
        });
    else
        std::sort(first, last, [](const SortKey& x, const SortKey& y) {
            return y.Key1 < x.Key1 || (x.Key1 == y.Key1 && x.Index < y.Index);
        });
}

// The same order for many keys: a stable least-significant-digit radix sort of Key1 a byte at a time
// (descending: of its complement), passing over the bytes in which all keys agree. The keys must come in
// the order of their Index, as they do on every level of the sorts here, for ties to keep it. The keys
// move between their place and scratch, room for as many keys (made here when null).
void RadixSortByKey(std::vector<SortKey>::iterator first, std::vector<SortKey>::iterator last, int direction,
                    SortKey* scratch = nullptr) {
    const size_t n = size_t(last - first);
    if (n < 4096) return SortByKey(first, last, direction);
    const uint64_t flip = direction >= 0 ? 0 : ~uint64_t(0);
    uint64_t varying = 0;
    for (auto k = first; k != last; ++k)
        varying |= k->Key1 ^ first->Key1;
    std::vector<SortKey> other;
    if (!scratch) {
        other.resize(n);
        scratch = other.data();
    }
    SortKey* from = &*first;
    SortKey* to = scratch;
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if ((varying >> shift & 0xFF) == 0) continue;
        std::array<size_t, 256> start{};
        for (size_t i = 0; i < n; ++i)
            ++start[(from[i].Key1 ^ flip) >> shift & 0xFF];
        size_t sum = 0;
        for (size_t& s : start)
            sum += std::exchange(s, sum);
        for (size_t i = 0; i < n; ++i)
            to[start[(from[i].Key1 ^ flip) >> shift & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != &*first) std::copy(from, from + n, first);
}

void SortByText(std::vector<SortKey>::iterator first, std::vector<SortKey>::iterator last,
                const std::vector<std::string_view>& texts, int direction, size_t from, int level,
                SortKey* scratch);

// Reads each key's 8-byte word at from into Key1 (on the first level also the next word and the length;
// on the second the next word read then).
void ReadWords(std::vector<SortKey>::iterator first, std::vector<SortKey>::iterator last,
               const std::vector<std::string_view>& texts, size_t from, int level) {
    // The first level reads the texts in the rows' order, and takes the second word and the length with
    // the first; deeper levels see the texts in sorted order, where each read is a cache miss.
    for (auto k = first; k != last; ++k) {
        if (level == 1) {
            k->Key1 = k->Key2;
            continue;
        }
        const std::string_view t = texts[k->Index];
        k->Key1 = Word8(t, from);
        if (level == 0) {
            k->Key2 = Word8(t, from + 8);
            k->Size = uint32_t(std::min<size_t>(t.size(), UINT32_MAX));
        }
    }
}

// Sorts keys whose words at from are read (ReadWords) by them, then each run that agrees on them by the
// next words. scratch has room for as many keys: the radix sorts of the runs use its part beside them.
void SortReadWords(std::vector<SortKey>::iterator first, std::vector<SortKey>::iterator last,
                   const std::vector<std::string_view>& texts, int direction, size_t from, int level,
                   SortKey* scratch) {
    RadixSortByKey(first, last, direction, scratch);
    for (auto run = first; run != last;) {
        auto end = run + 1;
        bool longer = run->Size > from + 8;
        while (end != last && end->Key1 == run->Key1) {
            longer = longer || end->Size > from + 8;
            ++end;
        }
        if (end - run > 1 && longer)
            SortByText(run, end, texts, direction, from + 8, level + 1, scratch + (run - first));
        run = end;
    }
}

// Sorts keys by their texts: by the 8-byte word at from in Key1, then each run that agrees on it (and has
// text beyond it) by the next word, up to MaxWordLevels words; runs still tied after that are sorted by
// the rest of their texts. Recursion is at most MaxWordLevels deep. scratch: as for SortReadWords.
void SortByText(std::vector<SortKey>::iterator first, std::vector<SortKey>::iterator last,
                const std::vector<std::string_view>& texts, int direction, size_t from, int level,
                SortKey* scratch) {
    if (level == MaxWordLevels) {
        auto rest = [&](const SortKey& k) {
            const std::string_view t = texts[k.Index];
            return t.substr(std::min(from, t.size()));
        };
        // string_view compares char_traits<char>, which orders bytes as unsigned values.
        std::sort(first, last, [&](const SortKey& x, const SortKey& y) {
            const int c = rest(x).compare(rest(y)) * (direction >= 0 ? 1 : -1);
            return c < 0 || (c == 0 && x.Index < y.Index);
        });
        return;
    }
    ReadWords(first, last, texts, from, level);
    SortReadWords(first, last, texts, direction, from, level, scratch);
}

} // namespace

// SortByText of a whole list from the texts' first byte, a long list on two threads: the words are read
// in two halves at once; then the keys are parted, in their order, by their first byte into those that
// sort before a byte chosen to cut the list near its middle and the rest, and the two parts are sorted
// at once. The keys are parted into a second list of their size, which the sorts then use as their
// scratch: nothing more is made per key.
void SortByTextOnTwoThreads(std::vector<SortKey>& keys, const std::vector<std::string_view>& texts,
                            int direction) {
    const size_t n = keys.size();
    std::vector<SortKey> other(n);
    if (n < TwoThreadsFrom || !HasTwoCores())
        return SortByText(keys.begin(), keys.end(), texts, direction, 0, 0, other.data());
    const auto middle = keys.begin() + std::ptrdiff_t(n / 2);
    RunBoth([&] { ReadWords(keys.begin(), middle, texts, 0, 0); },
            [&] { ReadWords(middle, keys.end(), texts, 0, 0); });
    const uint64_t flip = direction >= 0 ? 0 : ~uint64_t(0);
    auto leading = [flip](const SortKey& k) { return size_t((k.Key1 ^ flip) >> 56); };
    std::array<size_t, 256> count{};
    for (const SortKey& k : keys)
        ++count[leading(k)];
    // The cut: the leading byte from which on keys go to the second part, with before keys ahead of it, as
    // near the middle as can be.
    auto away = [n](size_t s) { return s > n / 2 ? s - n / 2 : n / 2 - s; };
    size_t cut = 0, before = 0;
    for (size_t b = 1, sum = count[0]; b < 256; sum += count[b], ++b)
        if (sum > 0 && sum < n && (cut == 0 || away(sum) < away(before))) {
            cut = b;
            before = sum;
        }
    if (cut == 0) // one leading byte
        return SortReadWords(keys.begin(), keys.end(), texts, direction, 0, 0, other.data());
    for (size_t i = 0, low = 0, high = before; i < n; ++i)
        other[leading(keys[i]) < cut ? low++ : high++] = keys[i];
    keys.swap(other);
    const auto second = keys.begin() + std::ptrdiff_t(before);
    SortKey* const scratch = other.data();
    RunBoth([&] { SortReadWords(keys.begin(), second, texts, direction, 0, 0, scratch); },
            [&] { SortReadWords(second, keys.end(), texts, direction, 0, 0, scratch + before); });
}

std::vector<uint32_t> RankDistinct(const std::vector<std::string_view>& texts, uint32_t& top) {
    const size_t count = texts.size();
    std::vector<SortKey> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = {0, uint32_t(i), 0, 0};
    // Lists of many distinct texts (a catalogue's package lists run to hundreds of thousands) are
    // sorted by their words as numbers.
    SortByTextOnTwoThreads(order, texts, +1);
    std::vector<uint32_t> rankOf(count, 0);
    top = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && texts[order[i].Index] != texts[order[i - 1].Index]) ++top;
        rankOf[order[i].Index] = top;
    }
    return rankOf;
}

// The small id a RankedById column's text depends on.
uint32_t RankId(const Catalogue& cat, int column, const DeviceRef& r) {
    if (column == ColManufacturer) return r.Mfr;
    const DeviceRecord d = cat.Device(r.Device);
    switch (column) {
    case ColBoard:
        return uint32_t(d.AdapterId()) << 8 | d.BoardId();
    case ColAdapter:
        return d.AdapterId();
    default: // ColType
        return d.TypeIndex();
    }
}

namespace {

// Ranks of the distinct texts: equal texts share a rank, ranks follow the ordinal order.
template <class Id>
std::unordered_map<Id, uint64_t> RankTexts(const std::unordered_map<Id, std::string>& texts) {
    std::vector<std::pair<std::string_view, Id>> order;
    order.reserve(texts.size());
    for (const auto& [id, text] : texts)
        order.emplace_back(text, id);
    std::sort(order.begin(), order.end(),
              [](const auto& x, const auto& y) { return OrdinalCompare(x.first, y.first) < 0; });
    std::unordered_map<Id, uint64_t> rank;
    uint64_t r = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && order[i].first != order[i - 1].first) ++r;
        rank[order[i].second] = r;
    }
    return rank;
}

// Each row's rank among the rows' texts of a column, by row.
using RowRanks = std::vector<uint32_t, LargeAllocator<uint32_t>>;

// The ranks for a column whose text depends only on a small id of the row: the text is built once per id.
void RankedKeys(const Catalogue& cat, int column, const DeviceRefList& rows, RowRanks& ranks) {
    std::unordered_map<uint32_t, std::string> texts;
    RecordRef lastMfr = 0;
    for (const DeviceRef& r : rows) {
        // Rows come in runs of one manufacturer.
        if (column == ColManufacturer && r.Mfr == lastMfr && !texts.empty()) continue;
        lastMfr = r.Mfr;
        const uint32_t id = RankId(cat, column, r);
        std::string buffer;
        if (texts.find(id) == texts.end()) texts.emplace(id, ListText(cat, r, column, buffer));
    }
    const auto rank = RankTexts(texts);
    for (size_t i = 0; i < rows.size(); ++i)
        ranks[i] = uint32_t(rank.at(RankId(cat, column, rows[i])));
}

// The part numbers of the rows (the TextWords column), views into the catalogue's image.
std::vector<std::string_view> PartNumbers(const Catalogue& cat, const DeviceRefList& rows) {
    std::vector<std::string_view> texts(rows.size());
    constexpr size_t Ahead = 8; // records fetched this many rows ahead: rows may be in any order
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + Ahead < rows.size()) cat.Prefetch(rows[i + Ahead].Device);
        texts[i] = cat.Device(rows[i].Device).PartNumber();
    }
    return texts;
}

// How a column's rows sort: by a rank of each row (Ranked: Ranks[i] is row i's), or by their texts, whose
// first words are in Keys. Sort puts Keys in order, so that Keys[i].Index is the position in rows of the
// i-th row.
class ColumnOrder {
public:
    ColumnOrder(const Catalogue& cat, const DeviceRefList& rows, int column) {
        const SortKeyKind kind = ColumnTable[size_t(column)].SortKey;
        if (kind == SortKeyKind::TextWords) {
            // Columns with many distinct texts keep every row's text for the comparisons past the first
            // word.
            texts_ = PartNumbers(cat, rows);
            Keys = IndexKeys(rows.size());
            return;
        }
        Ranks.resize(rows.size());
        switch (kind) {
        case SortKeyKind::RankedById:
            RankedKeys(cat, column, rows, Ranks);
            break;
        case SortKeyKind::TextWords:
            break;
        case SortKeyKind::RankedByIdList: {
            constexpr size_t Ahead = 8; // records fetched this many rows ahead: rows may be in any order
            const bool packages = column == ColPackage;
            // Rows begin to end, given to lists as its devices from 0.
            auto add = [&](NameListRanks& lists, size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    if (i + Ahead < end) cat.Prefetch(rows[i + Ahead].Device);
                    lists.Add(i - begin, rows[i].Device);
                }
            };
            const size_t n = rows.size();
            NameListRanks lists(cat, packages, n);
            if (n >= TwoThreadsFrom && HasTwoCores()) {
                // The later half's lists are found on a thread of their own, then taken in.
                NameListRanks later(cat, packages, n - n / 2);
                RunBoth([&] { add(lists, 0, n / 2); }, [&] { add(later, n / 2, n); });
                lists.Merge(later, n / 2);
            } else {
                add(lists, 0, n);
            }
            lists.Rank();
            for (size_t i = 0; i < rows.size(); ++i)
                Ranks[i] = lists.Of(i);
            break;
        }
        case SortKeyKind::Number: // the level byte, the only numeric column
            for (size_t i = 0; i < rows.size(); ++i)
                Ranks[i] = cat.Device(rows[i].Device).Level();
            break;
        }
    }

    bool Ranked() const { return texts_.empty(); }
    void Sort(int direction) {
        if (!texts_.empty()) return SortByTextOnTwoThreads(Keys, texts_, direction);
        Keys = IndexKeys(Ranks.size());
        for (size_t i = 0; i < Ranks.size(); ++i)
            Keys[i].Key1 = Ranks[i];
        RowRanks().swap(Ranks);
        RadixSortByKey(Keys.begin(), Keys.end(), direction);
    }

    RowRanks Ranks;
    std::vector<SortKey> Keys;

private:
    // Keys of count rows in their order, their words not yet read.
    static std::vector<SortKey> IndexKeys(size_t count) {
        std::vector<SortKey> keys(count);
        for (size_t i = 0; i < count; ++i)
            keys[i] = {0, uint32_t(i), 0, 0};
        return keys;
    }
    std::vector<std::string_view> texts_;
};

// Rows reordered by their keys' Index, one key per row. The keys are used up: the rows are gathered into
// the keys' own storage and copied back from there, so that no second list of rows is made. A key is
// larger than a row, so row i is written over bytes of keys before i or of key i itself, whose Index has
// been read by then.
void Permute(DeviceRefList& rows, std::vector<SortKey>& keys) {
    static_assert(sizeof(SortKey) >= sizeof(DeviceRef) && std::is_trivially_copyable_v<DeviceRef>);
    auto* const gathered = reinterpret_cast<unsigned char*>(keys.data());
    for (size_t i = 0; i < keys.size(); ++i) {
        const uint32_t from = keys[i].Index;
        std::memcpy(gathered + i * sizeof(DeviceRef), &rows[from], sizeof(DeviceRef));
    }
    std::memcpy(static_cast<void*>(rows.data()), gathered, rows.size() * sizeof(DeviceRef));
}

// Stable least-significant-digit radix sort of the rows by rank[row.Ordinal] (descending: by top minus the
// rank), one counting pass per 11 bits of top, so a column of a few thousand distinct texts takes one pass
// and any column at most three. The rows move between the list and one more of its size; nothing else
// is kept per row. From TwoThreadsFrom rows on, each pass counts and moves the two halves of the rows on
// two threads at once; a digit's rows of the first half go before those of the second, so the sort stays
// stable.
template <class Rank>
void RadixSortRows(DeviceRefList& rows, const Rank* rank, uint32_t top, int direction) {
    constexpr unsigned DigitBits = 11;
    constexpr size_t Digits = size_t(1) << DigitBits;
    constexpr uint32_t Mask = Digits - 1;
    const bool descending = direction < 0;
    const unsigned bits = unsigned(std::bit_width(top));
    if (bits == 0) return;
    const size_t n = rows.size();
    const size_t parts = n >= TwoThreadsFrom && HasTwoCores() ? 2 : 1;
    const size_t cut = parts == 2 ? n / 2 : n;
    DeviceRefList other(n);
    std::vector<size_t> start(parts * Digits); // each part's places, digit by digit
    for (unsigned shift = 0; shift < bits; shift += DigitBits) {
        const DeviceRef* const from = rows.data();
        DeviceRef* const to = other.data();
        auto digit = [&](const DeviceRef& r) {
            const uint32_t key = descending ? top - uint32_t(rank[r.Ordinal]) : uint32_t(rank[r.Ordinal]);
            return (key >> shift) & Mask;
        };
        auto count = [&](size_t part, size_t begin, size_t end) {
            size_t* const places = start.data() + part * Digits;
            std::fill(places, places + Digits, 0);
            for (size_t i = begin; i < end; ++i)
                ++places[digit(from[i])];
        };
        auto move = [&](size_t part, size_t begin, size_t end) {
            size_t* const places = start.data() + part * Digits;
            for (size_t i = begin; i < end; ++i)
                to[places[digit(from[i])]++] = from[i];
        };
        auto eachPart = [&](auto& work) {
            if (parts == 2)
                RunBoth([&] { work(0, 0, cut); }, [&] { work(1, cut, n); });
            else
                work(0, 0, n);
        };
        eachPart(count);
        size_t sum = 0;
        for (size_t d = 0; d < Digits; ++d)
            for (size_t part = 0; part < parts; ++part)
                sum += std::exchange(start[part * Digits + d], sum);
        eachPart(move);
        rows.swap(other);
    }
}

// Sorts rows by their ranks; false (rows untouched) when a row is not one of the ranked devices.
bool SortByRanks(DeviceRefList& rows, const ColumnRanks& ranks, int direction) {
    for (const DeviceRef& r : rows)
        if (r.Ordinal >= ranks.size()) return false;
    switch (ranks.Width()) {
    case 1:
        RadixSortRows(rows, ranks.As<uint8_t>(), ranks.Top(), direction);
        break;
    case 2:
        RadixSortRows(rows, ranks.As<uint16_t>(), ranks.Top(), direction);
        break;
    default:
        RadixSortRows(rows, ranks.As<uint32_t>(), ranks.Top(), direction);
        break;
    }
    return true;
}

// Sorts rows by their ranks (ranks[i] is row i's), moving the rows themselves as SortByRanks does rather
// than sorting keys; false (rows untouched) when rows that share an ordinal differ in rank.
bool SortByKeyRanks(DeviceRefList& rows, const RowRanks& ranks, int direction) {
    uint32_t lastOrdinal = 0;
    uint32_t top = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        lastOrdinal = std::max(lastOrdinal, rows[i].Ordinal);
        top = std::max(top, ranks[i]);
    }
    constexpr uint32_t Unset = UINT32_MAX;
    if (top >= Unset || lastOrdinal == UINT32_MAX) return false;
    // The rows' ranks by their ordinals: rows that share an ordinal (the same device twice, or rows made
    // without ordinals) must share the rank too.
    std::vector<uint32_t, LargeAllocator<uint32_t>> rankOf(size_t(lastOrdinal) + 1, Unset);
    for (size_t i = 0; i < rows.size(); ++i) {
        uint32_t& rank = rankOf[rows[i].Ordinal];
        if (rank != Unset && rank != ranks[i]) return false;
        rank = ranks[i];
    }
    RadixSortRows(rows, rankOf.data(), top, direction);
    return true;
}

} // namespace

void SortRows(const Catalogue& cat, DeviceRefList& rows, int column, int direction, SortRanks* ranks) {
    if (rows.empty() || column < 0 || column >= ColumnCount) return;
    if (ranks && SortByRanks(rows, ranks->Of(column), direction)) return;
    ColumnOrder order(cat, rows, column);
    if (order.Ranked() && SortByKeyRanks(rows, order.Ranks, direction)) return;
    order.Sort(direction);
    Permute(rows, order.Keys);
}

bool ColumnSorts(int column, bool adapterBoxOnAll, bool dbBoxOnAll) {
    // While their box shows one adapter or board, all rows would tie anyway.
    return !((column == ColAdapter && !adapterBoxOnAll) || (column == ColBoard && !dbBoxOnAll));
}

ColumnClickResult ColumnClick(const Catalogue& cat, SortState& sort, DeviceRefList& FoundList, int column,
                              bool adapterBoxOnAll, bool dbBoxOnAll, SortRanks* ranks) {
    ColumnClickResult result;
    if (column < 0 || column >= ColumnCount) return result;
    sort.SortColumn = column;
    sort.Marked = -1;
    if (!ColumnSorts(column, adapterBoxOnAll, dbBoxOnAll)) return result;
    int& direction = sort.SortDirection[size_t(column)];
    SortRows(cat, FoundList, column, direction, ranks);
    result.Sorted = true;
    result.Glyph = direction < 0 ? 1 : 2;
    direction = -direction;
    sort.Marked = column;
    return result;
}

} // namespace chip
