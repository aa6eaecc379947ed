#include "core/browser/DeviceRows.h"

#include "core/browser/Columns.h"
#include "core/browser/NameSearch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace chip {

const std::array<std::string_view, ColumnCount> ColumnCaptions = [] {
    std::array<std::string_view, ColumnCount> captions;
    for (size_t c = 0; c < captions.size(); ++c)
        captions[c] = ColumnTable[c].Caption;
    return captions;
}();

std::string_view ListText(const Catalogue& cat, const DeviceRef& ref, int column, std::string& buffer) {
    const DeviceRecord d = cat.Device(ref.Device);
    switch (column) {
    case ColManufacturer:
        return cat.Manufacturer(ref.Mfr).Name();
    case ColPartNumber:
        return d.PartNumber();
    case ColPackage:
    case ColConverter:
        buffer.clear();
        cat.AppendNameList(ref.Device, column == ColPackage, buffer);
        return buffer;
    case ColBoard:
        return cat.BoardName(d.AdapterId(), d.BoardId());
    case ColAdapter:
        return cat.AdapterName(d.AdapterId());
    case ColLevel:
        buffer = std::to_string(int(d.Level()) + 1);
        return buffer;
    case ColType: {
        const uint16_t index = d.TypeIndex();
        return index < cat.TypeTable.size() ? cat.Type(index).Name() : std::string_view();
    }
    default:
        return {};
    }
}

DeviceRow MakeDeviceRow(const Catalogue& cat, const DeviceRef& ref) {
    DeviceRow row;
    row.Device = ref.Device;
    std::string buffer;
    for (int column = 0; column < ColumnCount; ++column)
        row.Text[size_t(column)] = ListText(cat, ref, column, buffer);
    const uint16_t type = cat.Device(ref.Device).TypeIndex();
    if (type >= cat.TypeTable.size()) row.Error = ListIndexError(type).what();
    return row;
}

std::string CellText(const Catalogue& cat, const DeviceRef& ref, int column) {
    if (column == ColType) return std::string(cat.TypeName(cat.Device(ref.Device).TypeIndex()));
    std::string buffer;
    return std::string(ListText(cat, ref, column, buffer));
}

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
    if (column == ColLevel) {
        r = int(cat.Device(a.Device).Level()) - int(cat.Device(b.Device).Level());
    } else {
        std::string bufferA, bufferB;
        r = OrdinalCompare(ListText(cat, a, column, bufferA), ListText(cat, b, column, bufferB));
    }
    return r * dir;
}

// --- sorting with keys prepared once per sort ------------------------------------------------------------

namespace {

// A row's sort key: a big-endian 8-byte word of its text (or a rank for columns whose texts are few), so
// that comparisons are between integers.
struct SortKey {
    uint64_t Key1;
    uint32_t Index; // position in the rows before the sort
};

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

// Word levels compared as integers before the rest of a tie is compared as text. Texts that agree on their
// first 32 bytes are rare in a catalogue; past that depth one plain comparison per pair is cheaper than
// further levels, and it keeps the depth of the sort fixed whatever the texts hold.
constexpr int MaxWordLevels = 4;

// Sorts keys by their texts: by the 8-byte word at from in Key1, then each run that agrees on it (and has
// text beyond it) by the next word, up to MaxWordLevels words; runs still tied after that are sorted by
// the rest of their texts. Recursion is at most MaxWordLevels deep.
void SortByText(std::vector<SortKey>::iterator first, std::vector<SortKey>::iterator last,
                const std::vector<std::string_view>& texts, int direction, size_t from, int level = 0) {
    if (level == MaxWordLevels) {
        auto rest = [&](const SortKey& k) {
            const std::string_view t = texts[k.Index];
            return t.substr(std::min(from, t.size()));
        };
        // string_view compares char_traits<char>, which orders bytes as unsigned values.
        if (direction >= 0)
            std::sort(first, last, [&](const SortKey& x, const SortKey& y) { return rest(x) < rest(y); });
        else
            std::sort(first, last, [&](const SortKey& x, const SortKey& y) { return rest(y) < rest(x); });
        return;
    }
    for (auto k = first; k != last; ++k)
        k->Key1 = Word8(texts[k->Index], from);
    if (direction >= 0)
        std::sort(first, last, [](const SortKey& x, const SortKey& y) { return x.Key1 < y.Key1; });
    else
        std::sort(first, last, [](const SortKey& x, const SortKey& y) { return y.Key1 < x.Key1; });
    for (auto run = first; run != last;) {
        auto end = run + 1;
        bool longer = texts[run->Index].size() > from + 8;
        while (end != last && end->Key1 == run->Key1) {
            longer = longer || texts[end->Index].size() > from + 8;
            ++end;
        }
        if (end - run > 1 && longer) SortByText(run, end, texts, direction, from + 8, level + 1);
        run = end;
    }
}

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

// Keys for a column whose text depends only on a small id of the row: the text is built once per id.
void RankedKeys(const Catalogue& cat, int column, const DeviceRefList& rows, std::vector<SortKey>& keys) {
    std::unordered_map<uint32_t, std::string> texts;
    for (const DeviceRef& r : rows) {
        const uint32_t id = RankId(cat, column, r);
        std::string buffer;
        if (texts.find(id) == texts.end()) texts.emplace(id, ListText(cat, r, column, buffer));
    }
    const auto rank = RankTexts(texts);
    for (size_t i = 0; i < rows.size(); ++i)
        keys[i].Key1 = rank.at(RankId(cat, column, rows[i]));
}

// The texts of a TextWords column, one per row. Name lists are built into arena, which must outlive the
// texts.
std::vector<std::string_view> RowTexts(const Catalogue& cat, int column, const DeviceRefList& rows,
                                       std::string& arena) {
    std::vector<std::string_view> texts(rows.size());
    if (column == ColPartNumber) {
        for (size_t i = 0; i < rows.size(); ++i)
            texts[i] = cat.Device(rows[i].Device).PartNumber();
        return texts;
    }
    std::vector<size_t> arenaStart(rows.size() + 1); // name lists can add up to more than 4 GiB
    for (size_t i = 0; i < rows.size(); ++i) {
        arenaStart[i] = arena.size();
        cat.AppendNameList(rows[i].Device, column == ColPackage, arena);
    }
    arenaStart[rows.size()] = arena.size();
    for (size_t i = 0; i < rows.size(); ++i)
        texts[i] = std::string_view(arena).substr(arenaStart[i], arenaStart[i + 1] - arenaStart[i]);
    return texts;
}

} // namespace

void SortRows(const Catalogue& cat, DeviceRefList& rows, int column, int direction) {
    if (rows.empty() || column < 0 || column >= ColumnCount) return;
    std::vector<SortKey> keys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys[i] = {0, uint32_t(i)};

    // Columns with many distinct texts keep every row's text for the comparisons past the first word.
    std::vector<std::string_view> texts;
    std::string arena;
    switch (ColumnTable[size_t(column)].SortKey) {
    case SortKeyKind::RankedById:
        RankedKeys(cat, column, rows, keys);
        break;
    case SortKeyKind::TextWords:
        texts = RowTexts(cat, column, rows, arena);
        break;
    case SortKeyKind::Number: // the level byte, the only numeric column
        for (size_t i = 0; i < rows.size(); ++i)
            keys[i].Key1 = cat.Device(rows[i].Device).Level();
        break;
    }
    if (!texts.empty()) {
        SortByText(keys.begin(), keys.end(), texts, direction, 0);
    } else {
        auto less = [](const SortKey& x, const SortKey& y) { return x.Key1 < y.Key1; };
        if (direction >= 0)
            std::sort(keys.begin(), keys.end(), less);
        else
            std::sort(keys.begin(), keys.end(),
                      [&](const SortKey& x, const SortKey& y) { return less(y, x); });
    }

    DeviceRefList sorted;
    sorted.reserve(rows.size());
    for (const SortKey& k : keys)
        sorted.push_back(rows[k.Index]);
    rows.swap(sorted);
}

bool ColumnSorts(int column, bool adapterBoxOnAll, bool dbBoxOnAll) {
    // While their box shows one adapter or board, all rows would tie anyway.
    return !((column == ColAdapter && !adapterBoxOnAll) || (column == ColBoard && !dbBoxOnAll));
}

ColumnClickResult ColumnClick(const Catalogue& cat, SortState& sort, DeviceRefList& FoundList, int column,
                              bool adapterBoxOnAll, bool dbBoxOnAll) {
    ColumnClickResult result;
    if (column < 0 || column >= ColumnCount) return result;
    sort.SortColumn = column;
    if (!ColumnSorts(column, adapterBoxOnAll, dbBoxOnAll)) return result;
    int& direction = sort.SortDirection[size_t(column)];
    SortRows(cat, FoundList, column, direction);
    result.Sorted = true;
    result.Glyph = direction < 0 ? 1 : 2;
    direction = -direction;
    return result;
}

long FindManufacturerRow(const Catalogue& cat, const DeviceRefList& rows, std::string_view name) {
    RecordRef lastMiss = 0;
    bool missed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (missed && rows[i].Mfr == lastMiss) continue;
        if (cat.Manufacturer(rows[i].Mfr).Name().substr(0, KeyLength) == name) return long(i);
        lastMiss = rows[i].Mfr;
        missed = true;
    }
    return -1;
}

} // namespace chip
