// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browser/ClosestSearch.h"

#include <algorithm>

namespace chip {

namespace {

// The length of the longest leading piece of word that key holds.
size_t LongestHeldPrefix(std::string_view key, std::string_view word) {
    size_t best = 0;
    for (size_t i = 0; i < key.size() && best < word.size() && key.size() - i > best; ++i) {
        size_t n = 0;
        while (n < word.size() && i + n < key.size() && key[i + n] == word[n])
            ++n;
        best = std::max(best, n);
    }
    return best;
}

// For each word, the length of its longest leading piece that some candidate's key holds (the word's
// own length when a key holds all of it). Answers from scans of the image when most devices are
// candidates, else by testing each candidate's key once for every word.
class HeldPieces {
public:
    HeldPieces(const Catalogue& cat, const SearchIndex& index, const DeviceRefList& candidates)
        : cat_(cat), candidates_(candidates), byScan_(index.ScanFor(candidates)) {}

    std::vector<size_t> Lengths(const std::vector<std::string>& words) const {
        std::vector<size_t> lengths(words.size(), 0);
        // No key holds a character the catalogue cannot hold: a word's pieces end before the first.
        std::vector<std::string_view> known;
        for (const std::string& word : words)
            known.push_back(std::string_view(word).substr(0, word.find(UnknownCharacter)));
        if (byScan_) {
            for (size_t w = 0; w < words.size(); ++w)
                lengths[w] = LongestByScan(known[w]);
            return lengths;
        }
        for (const DeviceRef& ref : candidates_) {
            char buffer[KeyLength];
            const std::string_view key = CandidatePartKey(cat_, ref, buffer);
            for (size_t w = 0; w < words.size(); ++w)
                if (lengths[w] < known[w].size())
                    lengths[w] = std::max(lengths[w], LongestHeldPrefix(key, known[w]));
        }
        return lengths;
    }

private:
    // Whether some candidate's key holds piece (up to 32 bytes).
    bool Held(std::string_view piece) const {
        bool held = false;
        ForEachCandidateHolding(cat_, candidates_, piece, [&](const DeviceRef&) { return !(held = true); });
        return held;
    }

    // A key that holds a piece holds every shorter leading piece: the longest held length is found by
    // halving. Only lengths of MinPieceLength or more and the whole word matter to the caller.
    size_t LongestByScan(std::string_view word) const {
        if (word.size() < MinPieceLength) return 0;
        if (word.size() <= KeyLength && Held(word)) return word.size();
        size_t held = MinPieceLength - 1, notHeld = std::min(word.size(), KeyLength + 1);
        while (notHeld - held > 1) {
            const size_t mid = held + (notHeld - held) / 2;
            (Held(word.substr(0, mid)) ? held : notHeld) = mid;
        }
        return held;
    }

    const Catalogue& cat_;
    const DeviceRefList& candidates_;
    const bool byScan_;
};

} // namespace

std::optional<ClosestSearch> FindClosestSearch(const Catalogue& cat, const SearchIndex& index,
                                               const DeviceRefList& CandidateList, std::string_view text,
                                               bool orMode, const SearchResult& found) {
    if (!found.FoundList.empty()) return std::nullopt;
    const std::vector<std::string_view> typed = SplitTypedWords(text);

    // The distinct part words, upper-cased; partOf[i] is typed word i's entry, or none for a
    // manufacturer word.
    constexpr size_t None = SIZE_MAX;
    std::vector<std::string> partWords;
    std::vector<size_t> partOf;
    for (std::string_view word : typed) {
        std::string upper = UpperAZ(word);
        if (IsManufacturerWord(index, upper)) {
            partOf.push_back(None);
            continue;
        }
        const auto at = std::find(partWords.begin(), partWords.end(), upper);
        partOf.push_back(size_t(at - partWords.begin()));
        if (at == partWords.end()) partWords.push_back(std::move(upper));
    }
    if (partWords.empty()) return std::nullopt;
    const std::vector<size_t> held = HeldPieces(cat, index, CandidateList).Lengths(partWords);

    ClosestSearch closest;
    for (size_t i = 0; i < typed.size(); ++i) {
        std::string_view word = typed[i];
        const size_t p = partOf[i];
        if (p != None && held[p] >= MinPieceLength && held[p] < partWords[p].size()) {
            const std::string_view piece = word.substr(0, held[p]); // upper-casing keeps lengths
            const bool listed = std::any_of(closest.Replaced.begin(), closest.Replaced.end(),
                                            [&](const WordPiece& r) { return r.Word == word; });
            if (!listed) closest.Replaced.push_back({std::string(word), std::string(piece)});
            word = piece;
        }
        if (i) closest.Text += ' ';
        closest.Text += word;
    }
    if (closest.Replaced.empty()) return std::nullopt;
    RunNameSearch(cat, index, CandidateList, closest.Text, orMode, closest.Found);
    return closest;
}

} // namespace chip
