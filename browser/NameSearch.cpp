/*
 * Upper-cases manufacturer and part names, cut to KeyLength, into one concatenated key string
 * each, and searches them for typed words. A SearchIndex must be used with the candidates of the
 * catalogue it was built from, since a DeviceRef's Ordinal indexes its part keys and its Mfr is
 * looked up among the sorted manufacturer records. RunNameSearch splits the text into words and
 * moves each word that begins a word of some manufacturer key into the manufacturer set. It then
 * keeps the candidates whose manufacturer and part key pass, filling FoundList in candidate order
 * and MfrList alongside.
 */
#include "browser/NameSearch.h"

#include <algorithm>
#include <cstring>

namespace chip {

namespace {
// Bytes 0 to 32, space included, count as blanks; the unsigned cast keeps bytes above 127 from
// counting as blanks.
bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlankOrControl(s[i]))
        ++i;
    return s.substr(i);
}

// Offset of the first occurrence of needle in [from, hay.size()), or npos.
size_t Find(std::string_view hay, std::string_view needle, size_t from) {
#ifdef __GLIBC__
    // Without this check, hay.size() - from would wrap around to a huge length.
    if (from > hay.size()) return std::string_view::npos;
    const void* hit = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    return hit ? size_t(static_cast<const char*>(hit) - hay.data()) : std::string_view::npos;
#else
    return hay.find(needle, from);
#endif
}
} // namespace

// Only ASCII a to z change, independent of locale: "at28c" gives "AT28C".
std::string UpperAZ(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Appends to PartWords without clearing it, and splits on spaces only; blanks and controls are
// skipped only before a word, so "  at28  c16 " gives "AT28" and "C16", while "a\tb" stays the
// single word "A\tB".
void SplitWords(std::string_view text, std::vector<std::string>& PartWords) {
    std::string_view rest = TrimLeft(text);
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        if (space == std::string_view::npos) {
            PartWords.push_back(UpperAZ(rest));
            return;
        }
        PartWords.push_back(UpperAZ(rest.substr(0, space)));
        rest = TrimLeft(rest.substr(space + 1));
    }
}

// Example: word "CHIP" in key "MICROCHIP CHIP" is first found at offset 5, after 'O', so the
// result is false although the word begins the key's second word.
bool IsWordStartMatch(std::string_view word, std::string_view key) {
    if (word.empty() || word.size() > key.size()) return false;
    const size_t at = key.find(word); // only the first occurrence counts
    return at != std::string_view::npos && (at == 0 || key[at - 1] == ' ');
}

// --- SearchIndex ----------------------------------------------------------------------------------------

SearchIndex::SearchIndex(const Catalogue& cat) : mfrRefs_(cat.ManufacturerTable) {
    // Manufacturer keys are not NUL-separated: key i spans mfrStart_[i] to mfrStart_[i + 1], and
    // the final push adds the end sentinel; positions follow mfrRefs_, which MfrPosition
    // binary-searches, so it must be in ascending order.
    mfrStart_.reserve(mfrRefs_.size() + 1);
    for (RecordRef r : mfrRefs_) {
        mfrStart_.push_back(uint32_t(mfrKeys_.size()));
        mfrKeys_ += UpperAZ(cat.Manufacturer(r).Name().substr(0, KeyLength));
    }
    mfrStart_.push_back(uint32_t(mfrKeys_.size()));

    const size_t devices = cat.DeviceCount();
    partStart_.reserve(devices + 1);
    partKeys_.reserve(devices * 12);
    // Only device records get an ordinal, counted in ChipSequence order; ordinal n's key starts at
    // partStart_[n].
    for (RecordRef r : cat.ChipSequence) {
        if (!cat.IsDevice(r)) continue;
        partStart_.push_back(uint32_t(partKeys_.size()));
        const std::string_view part = cat.PartName(r).substr(0, KeyLength);
        const size_t at = partKeys_.size();
        partKeys_.append(part);
        for (size_t i = at; i < partKeys_.size(); ++i)
            if (partKeys_[i] >= 'a' && partKeys_[i] <= 'z') partKeys_[i] = char(partKeys_[i] - 'a' + 'A');
        partKeys_ += '\0'; // keys never hold a NUL, so no match runs from one key into the next
    }
    partStart_.push_back(uint32_t(partKeys_.size()));
}

std::string_view SearchIndex::MfrKey(size_t i) const {
    return std::string_view(mfrKeys_).substr(mfrStart_[i], mfrStart_[i + 1] - mfrStart_[i]);
}

size_t SearchIndex::MfrPosition(RecordRef r) const {
    return size_t(std::lower_bound(mfrRefs_.begin(), mfrRefs_.end(), r) - mfrRefs_.begin());
}

// The - 1 drops the NUL that ends each part key.
std::string_view SearchIndex::PartKey(uint32_t ordinal) const {
    return std::string_view(partKeys_).substr(partStart_[ordinal],
                                              partStart_[ordinal + 1] - partStart_[ordinal] - 1);
}

void SearchIndex::ForEachPartHolding(std::string_view word, const std::function<void(uint32_t)>& hit) const {
    // A NUL in the word could match across the separator of two keys, so such a word, like an
    // empty one, finds nothing.
    if (word.empty() || word.find('\0') != std::string_view::npos) return;
    const std::string_view all(partKeys_);
    uint32_t device = 0;
    for (size_t at = Find(all, word, 0); at != std::string_view::npos;) {
        // Keys are in ordinal order: move the cursor to the key that holds the hit.
        device = uint32_t(std::upper_bound(partStart_.begin() + device, partStart_.end(), uint32_t(at)) -
                          partStart_.begin() - 1);
        hit(device);
        at = Find(all, word, partStart_[device + 1]); // one hit per key is enough
    }
}

// --- the search -----------------------------------------------------------------------------------------

namespace {
// And mode needs every word somewhere in the key, Or mode any word; the callers pass only
// non-empty word lists.
bool PartMatches(const std::vector<std::string>& partWords, std::string_view key, bool orMode) {
    for (const std::string& w : partWords) {
        const bool occurs = key.find(w) != std::string_view::npos;
        if (orMode && occurs) return true;
        if (!orMode && !occurs) return false;
    }
    return !orMode;
}

// Any one manufacturer word beginning a word of the key is enough, whatever orMode is.
bool MfrMatches(const std::vector<std::string>& mfrWords, std::string_view key) {
    for (auto w = mfrWords.rbegin(); w != mfrWords.rend(); ++w)
        if (IsWordStartMatch(*w, key)) return true;
    return false;
}
} // namespace

void RunNameSearch(const Catalogue& cat, const SearchIndex& index, const DeviceRefList& CandidateList,
                   std::string_view text, bool orMode, SearchResult& result) {
    std::vector<std::string> partWords, mfrWords;
    SplitWords(text, partWords);

    // Classification: a word that begins a word of some manufacturer's key is a manufacturer word.
    const size_t mfrCount = cat.ManufacturerTable.size();
    // Walking j downward keeps the indices still to visit valid while erasing. Example: with a key
    // "ATMEL", the text "at 28c" makes "AT" a manufacturer word and leaves "28C" as a part word.
    for (size_t m = 0; m < mfrCount && !partWords.empty(); ++m) {
        const std::string_view key = index.MfrKey(m);
        for (size_t j = partWords.size(); j-- > 0;) {
            if (IsWordStartMatch(partWords[j], key)) {
                mfrWords.push_back(std::move(partWords[j]));
                partWords.erase(partWords.begin() + std::ptrdiff_t(j));
            }
        }
    }

    // Which manufacturers pass, decided once per manufacturer rather than once per device.
    std::vector<uint8_t> mfrPasses;
    // mfrPasses is indexed by position in ManufacturerTable and filled only when there are
    // manufacturer words.
    if (!mfrWords.empty()) {
        mfrPasses.resize(mfrCount);
        for (size_t m = 0; m < mfrCount; ++m)
            mfrPasses[m] = MfrMatches(mfrWords, index.MfrKey(m));
    }

    // Part words: when most devices are candidates, one sweep per word over all keys beats a find per
    // candidate. A word typed twice counts once.
    std::sort(partWords.begin(), partWords.end());
    partWords.erase(std::unique(partWords.begin(), partWords.end()), partWords.end());
    std::vector<uint16_t> partHits; // And: how many words each device holds so far; Or: 1 when one
    // Example: with 1,000,000 devices, 125,000 candidates give 1,000,000 >= 1,000,000 and sweep,
    // while 124,999 fall back to the per-candidate find.
    const bool sweep = !partWords.empty() && CandidateList.size() * 8 >= index.DeviceCount();
    if (sweep) {
        partHits.assign(index.DeviceCount(), 0);
        // In And mode, after word r only devices that held words 1 to r carry the count r, so a
        // device missing any word stays behind for good.
        uint16_t round = 0;
        for (const std::string& w : partWords) {
            const uint16_t before = round, after = uint16_t(round + 1);
            if (orMode)
                index.ForEachPartHolding(w, [&](uint32_t d) { partHits[d] = 1; });
            else
                index.ForEachPartHolding(w, [&](uint32_t d) {
                    if (partHits[d] == before) partHits[d] = after;
                });
            round = after;
        }
        // Or mode only ever sets 1, so the target is 1; then every count becomes 1 on a match and
        // 0 otherwise.
        if (orMode) round = 1;
        for (uint16_t& h : partHits)
            h = h == round;
    }

    result.MfrList.clear();
    result.FoundList.clear();
    // The manufacturer's position is looked up again only when the Mfr changes between consecutive
    // candidates, so a run of one manufacturer's devices costs a single binary search.
    RecordRef lastMfr = 0, lastListed = 0;
    bool haveLast = false, listedAny = false;
    size_t mfrPos = 0;
    for (const DeviceRef& ref : CandidateList) {
        if (!mfrWords.empty()) {
            if (!haveLast || ref.Mfr != lastMfr) {
                mfrPos = index.MfrPosition(ref.Mfr);
                lastMfr = ref.Mfr;
                haveLast = true;
            }
            if (!mfrPasses[mfrPos]) continue;
        }
        if (!partWords.empty()) {
            const bool holds = sweep ? partHits[ref.Ordinal] != 0
                                     : PartMatches(partWords, index.PartKey(ref.Ordinal), orMode);
            if (!holds) continue;
        }
        // A new MfrList entry starts each time the manufacturer changes between listed devices, so
        // a manufacturer whose devices are not adjacent in CandidateList appears more than once;
        // the name keeps its case and is cut to KeyLength.
        if (!listedAny || ref.Mfr != lastListed) { // the same record, not merely the same name
            result.MfrList.push_back(cat.Manufacturer(ref.Mfr).Name().substr(0, KeyLength));
            lastListed = ref.Mfr;
            listedAny = true;
        }
        result.FoundList.push_back(ref);
    }
}

// Example: StatusText(3, 120) gives "3 Mfr., 120 Parts Found."
std::string StatusText(size_t mfrCount, size_t partCount) {
    return std::to_string(mfrCount) + " Mfr., " + std::to_string(partCount) + " Parts Found.";
}

} // namespace chip
