// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/UserPath.h"

#include "core/base/Win1252.h"
#include "core/browser/DeviceBrowser.h"
#include "core/output/CatalogueDiff.h"
#include "core/output/ExportText.h"

#include <algorithm>
#include <random>
#include <sstream>

namespace testsupport {

namespace {

using chip::Catalogue;
using chip::DeviceRef;
using chip::DeviceRefList;

class Run {
public:
    Run(const Catalogue& cat, uint64_t seed)
        : cat_(cat), rng_(seed), full_(cat, /*scans=*/true), lean_(cat, /*scans=*/false) {}

    std::vector<std::string> Problems;

    void All() {
        const chip::FilterPositions all = chip::AllPositions(cat_);
        CheckBoxItems();
        // A catalogue against itself: every row pairs with itself and no text differs, whatever the
        // records hold, also when every key shares its hash with others.
        for (uint64_t hashMask : {~uint64_t(0), uint64_t(7)})
            if (!chip::DiffCatalogues(cat_, cat_, hashMask).Empty())
                Broken("the catalogue differs from itself");
        std::vector<chip::FilterPositions> positions = {all};
        for (int i = 0; i < 2; ++i) {
            chip::FilterPositions p{Pick(int(cat_.AdapterTable.size())), Pick(int(cat_.BoardTable.size())),
                                    Pick(int(cat_.PackageTable.size()))};
            positions.push_back(p);
            positions.push_back(chip::Cascade(cat_, 1 + int(rng_() % 3), p));
        }
        for (const chip::FilterPositions& p : positions) {
            full_.BuildCandidates(p);
            lean_.BuildCandidates(p);
            if (!(full_.CandidateList == lean_.CandidateList))
                Broken("the candidate lists of one state differ");
            // Every sort is checked on the first search of each state; later ones get header clicks.
            for (int s = 0; s < 2; ++s) {
                const std::string text = s == 0 && p == all ? std::string() : SearchText();
                for (bool orMode : {false, true})
                    Search(p, text, orMode, s == 0 && !orMode);
            }
        }
    }

private:
    void Broken(const std::string& what) {
        if (Problems.size() < 20) Problems.push_back(what);
    }
    std::string Where(const chip::FilterPositions& p, const std::string& text, bool orMode) const {
        std::ostringstream s;
        s << "boxes " << p.Adapter << "/" << p.DB << "/" << p.PackageSelect << ", search \"" << text << "\""
          << (orMode ? " (Or)" : " (And)");
        return s.str();
    }

    // A position of a box with count entries before "All": -1 (none) to count ("All").
    int Pick(int count) { return int(rng_() % uint64_t(count + 2)) - 1; }

    void CheckBoxItems() {
        const std::pair<chip::FilterTag, size_t> boxes[] = {
            {chip::TagAdapter, cat_.AdapterTable.size()},
            {chip::TagDB, cat_.BoardTable.size()},
            {chip::TagPackageSelect, cat_.PackageTable.size()}};
        for (auto [tag, count] : boxes) {
            const std::vector<std::string_view> items = chip::FilterBoxItems(cat_, tag);
            if (items.size() != count + 1 || items.back() != "All")
                Broken("box " + std::to_string(tag) + " does not hold its table and All");
        }
    }

    // One to three words cut from the catalogue's texts: pieces of part numbers, starts of manufacturer
    // words, now and then a word found nowhere; blanks doubled at times.
    std::string SearchText() {
        std::string text;
        const int words = 1 + int(rng_() % 3);
        for (int w = 0; w < words; ++w) {
            if (w) text += rng_() % 4 == 0 ? "  " : " ";
            text += Word();
        }
        return text;
    }
    std::string Word() {
        const size_t devices = cat_.DeviceCount();
        const size_t mfrs = cat_.ManufacturerTable.size();
        const int kind = int(rng_() % 10);
        if (kind < 4 && devices > 0) return Piece(SomePartName());
        if (kind >= 8 && devices > 0) return Marking(SomePartName());
        if (kind < 7 && mfrs > 0) {
            std::string_view name = cat_.Manufacturer(cat_.ManufacturerTable[rng_() % mfrs]).Name();
            const size_t space = name.find(' ', rng_() % (name.size() + 1));
            name = space == std::string_view::npos
                       ? name.substr(name.size() - std::min<size_t>(name.size(), 6))
                       : name.substr(space + 1);
            return std::string(name.substr(0, 1 + rng_() % 6));
        }
        return "ZQX";
    }
    std::string_view SomePartName() {
        size_t n = rng_() % cat_.ChipSequence.size();
        while (!cat_.IsDevice(cat_.ChipSequence[n]))
            n = (n + 1) % cat_.ChipSequence.size();
        return cat_.PartName(cat_.ChipSequence[n]);
    }
    // A chip marking: a leading piece of a part number (often all of it) and an ordering suffix.
    std::string Marking(std::string_view part) {
        static const char* const suffixes[] = {"-15PU", "-70JC", "/883", "-20", "X", "-12345678901234567890"};
        const size_t keep = rng_() % 2 ? part.size() : rng_() % (part.size() + 1);
        return std::string(part.substr(0, keep)) + suffixes[rng_() % std::size(suffixes)];
    }
    std::string Piece(std::string_view text) {
        if (text.empty()) return "Q";
        const size_t from = rng_() % text.size();
        return std::string(text.substr(from, 1 + rng_() % 5));
    }

    void Search(const chip::FilterPositions& p, const std::string& text, bool orMode, bool everySort) {
        full_.RunNameSearch(text, orMode);
        lean_.RunNameSearch(text, orMode);
        const std::string where = Where(p, text, orMode);
        // The lean browser never sorts: its rows are in the search's own order. The full one's are in the
        // order of the column its header clicks left marked, if any.
        const DeviceRefList& found = lean_.Found.FoundList;
        DeviceRefList shown = found;
        if (full_.Sort.Marked >= 0)
            chip::SortRows(cat_, shown, full_.Sort.Marked, full_.Sort.MarkedDirection());
        if (!(full_.Found.FoundList == shown) || full_.Found.MfrList != lean_.Found.MfrList)
            Broken(where + ": the search with and without scans differs");
        // One manufacturer entry per run of rows of one manufacturer record.
        size_t runs = 0;
        for (size_t i = 0; i < found.size(); ++i)
            runs += i == 0 || found[i].Mfr != found[i - 1].Mfr;
        if (full_.Found.MfrList.size() != runs)
            Broken(where + ": the manufacturer list does not follow the rows");
        if (found.size() > full_.CandidateList.size()) Broken(where + ": more found than candidates");
        for (size_t i = 1; i < found.size(); ++i) {
            if (found[i].Ordinal <= found[i - 1].Ordinal) {
                Broken(where + ": found rows out of catalogue order");
                break;
            }
        }
        CheckManufacturers(where);
        CheckClosest(where, text, orMode);
        const DeviceRefList unsorted = found;
        for (int column = 0; everySort && column < chip::ColumnCount; ++column) {
            for (int direction : {1, -1})
                CheckSort(where, unsorted, column, direction);
        }
        // Header clicks as the window makes them, then the output of the order they leave.
        for (int clicks = 0; clicks < 2; ++clicks)
            full_.ColumnClick(int(rng_() % chip::ColumnCount), rng_() % 2 == 0, rng_() % 2 == 0);
        if (full_.Found.FoundList.size() != unsorted.size())
            Broken(where + ": a header click changed the row count");
        CheckOutput(where);
    }

    void CheckManufacturers(const std::string& where) {
        const auto& mfrs = full_.Found.MfrList;
        for (size_t i = 0; i < mfrs.size(); ++i) {
            if (mfrs[i].size() > chip::KeyLength) Broken(where + ": a manufacturer entry longer than 32");
            const long row = full_.FindManufacturerRow(mfrs[i]);
            if (row < 0 || size_t(row) >= full_.RowCount() ||
                cat_.Manufacturer(full_.Found.FoundList[size_t(row)].Mfr).Name().substr(0, chip::KeyLength) !=
                    mfrs[i])
                Broken(where + ": the jump to manufacturer " + std::to_string(i) + " misses");
        }
    }

    // The closest search with and without scans against a plain model of the rule: each part word
    // that no candidate's key holds becomes its longest leading piece of 3 or more characters that one
    // holds; the new text finds what a search of it finds.
    void CheckClosest(const std::string& where, const std::string& text, bool orMode) {
        const std::optional<chip::ClosestSearch> closest = full_.Closest(text, orMode);
        const std::optional<chip::ClosestSearch> lean = lean_.Closest(text, orMode);
        if (closest.has_value() != lean.has_value() ||
            (closest &&
             (closest->Text != lean->Text || !(closest->Found.FoundList == lean->Found.FoundList))))
            Broken(where + ": the closest search with and without scans differs");
        if (!full_.Found.FoundList.empty()) {
            if (closest) Broken(where + ": a closest search offered for a search that finds parts");
            return;
        }
        std::vector<std::string> keys;
        for (const DeviceRef& ref : full_.CandidateList)
            keys.push_back(chip::UpperAZ(cat_.PartName(ref.Device).substr(0, chip::KeyLength)));
        auto held = [&](const std::string& piece) {
            return std::any_of(keys.begin(), keys.end(),
                               [&](const std::string& key) { return key.find(piece) != std::string::npos; });
        };
        std::string expected;
        bool cut = false;
        for (std::string_view word : chip::SplitTypedWords(text)) {
            const std::string upper = chip::UpperAZ(word);
            if (!chip::IsManufacturerWord(full_.Index(), upper) && !held(upper)) {
                for (size_t n = std::min(upper.size(), chip::KeyLength); n >= chip::MinPieceLength; --n) {
                    if (held(upper.substr(0, n))) {
                        word = word.substr(0, n);
                        cut = true;
                        break;
                    }
                }
            }
            expected += (expected.empty() ? "" : " ") + std::string(word);
        }
        if (!cut) {
            if (closest) Broken(where + ": a closest search offered with no word to cut");
            return;
        }
        if (!closest || closest->Text != expected) {
            Broken(where + ": the closest search is not \"" + expected + "\"");
            return;
        }
        chip::SearchResult again;
        chip::RunNameSearch(cat_, full_.Index(), full_.CandidateList, closest->Text, orMode, again);
        if (!(again.FoundList == closest->Found.FoundList) || again.MfrList != closest->Found.MfrList)
            Broken(where + ": the closest search's parts are not what its text finds");
    }

    void CheckSort(const std::string& where, const DeviceRefList& rows, int column, int direction) {
        DeviceRefList sorted = rows;
        chip::SortRows(cat_, sorted, column, direction);
        const std::string what =
            where + ", column " + std::to_string(column) + " sorted " + (direction > 0 ? "up" : "down");
        auto byOrdinal = [](DeviceRefList v) {
            std::sort(v.begin(), v.end(),
                      [](const DeviceRef& a, const DeviceRef& b) { return a.Ordinal < b.Ordinal; });
            return v;
        };
        if (!(byOrdinal(sorted) == byOrdinal(rows))) {
            Broken(what + ": not a permutation of the rows");
            return;
        }
        // In order, and stable: the rows come in catalogue order, and rows that tie keep it.
        chip::SortState state;
        state.SortColumn = column;
        state.SortDirection[size_t(column)] = direction;
        for (size_t i = 1; i < sorted.size(); ++i) {
            const int c = chip::CompareRows(cat_, state, sorted[i - 1], sorted[i]);
            if (c > 0 || (c == 0 && sorted[i - 1].Ordinal > sorted[i].Ordinal)) {
                Broken(what + ": rows " + std::to_string(i - 1) + " and " + std::to_string(i) +
                       (c > 0 ? " out of order" : " tie out of their order"));
                return;
            }
        }
        // The per-load ranks give the same order.
        DeviceRefList ranked = rows;
        chip::SortRows(cat_, ranked, column, direction, &ranks_);
        if (!(ranked == sorted)) Broken(what + ": the ranked sort differs");
    }

    // The export file's lines and the printed list's texts of every row in the present order.
    void CheckOutput(const std::string& where) {
        const chip::ExportLineFormatter format(cat_);
        const chip::RowFormatter csv(cat_, chip::ListFormat::Csv), json(cat_, chip::ListFormat::Json);
        for (size_t i = 0; i < full_.RowCount(); ++i) {
            const chip::DeviceRow row = full_.Row(i);
            const std::string line = chip::ExportRowLine(row);
            // The line made straight from the catalogue is the same.
            std::string direct = "x";
            format.Append(full_.Found.FoundList[i], direct);
            if (direct.compare(1, std::string::npos, line) != 0)
                Broken(where + ": export line " + std::to_string(i) +
                       " differs when made from the catalogue");
            // So are the CSV line and the JSON object: the row's texts, each encoded on its own.
            std::string csvLine, jsonObject = "{";
            for (const chip::ColumnInfo& column : chip::ColumnTable) {
                const std::string& text = row.Text[column.Id];
                if (column.Id > 0) csvLine += ',';
                chip::AppendCsvField(csvLine, text);
                jsonObject += (column.Id > 0 ? ",\"" : "\"") + std::string(column.Caption) + "\":";
                chip::AppendJsonValue(jsonObject, column.Id, text);
            }
            jsonObject += '}';
            direct.clear();
            csv.Append(full_.Found.FoundList[i], direct);
            if (direct != csvLine)
                Broken(where + ": CSV line " + std::to_string(i) + " differs when made from the catalogue");
            direct.clear();
            json.Append(full_.Found.FoundList[i], direct);
            if (direct != jsonObject)
                Broken(where + ": JSON row " + std::to_string(i) + " differs when made from the catalogue");
            // Seven fields: six padded to 18, 18, 14, 16, 25 and 10 characters, each with its blank; one
            // line unless a catalogue text itself holds a line break.
            size_t least = 18 + 18 + 14 + 16 + 25 + 10 + 6 + row.Text[chip::ColLevel].size();
            if (line.size() < least || line.compare(0, row.Text[0].size(), row.Text[0]) != 0)
                Broken(where + ": export line " + std::to_string(i) + " is not the row's fields");
            size_t breaksInTexts = 0;
            for (size_t t = 0; t < 7; ++t)
                breaksInTexts += size_t(std::count(row.Text[t].begin(), row.Text[t].end(), '\n'));
            if (size_t(std::count(line.begin(), line.end(), '\n')) != breaksInTexts)
                Broken(where + ": export line " + std::to_string(i) + " is more than one line");
            // The printed list shows the same seven texts, decoded for the screen.
            for (size_t t = 0; t < 7; ++t) {
                if (chip::Win1252ToUtf8(row.Text[t]).size() < row.Text[t].size())
                    Broken(where + ": a printed text lost bytes");
            }
        }
        if (chip::ExportHeaderLine().find('\n') != std::string::npos)
            Broken("the export header is not one line");
    }

    const Catalogue& cat_;
    std::mt19937_64 rng_;
    chip::DeviceBrowser full_, lean_;
    chip::SortRanks ranks_{cat_};
};

} // namespace

std::vector<std::string> RunUserPath(const Catalogue& catalogue, uint64_t seed) {
    Run run(catalogue, seed);
    run.All();
    return run.Problems;
}

uint64_t SeedOf(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

} // namespace testsupport
