// The name search: words of the search text classified against manufacturer names, manufacturer words
// matched at word starts, part words found anywhere in part numbers, in And or Or mode.
#pragma once

#include "core/browser/DeviceRef.h"
#include "core/browser/WordScan.h"
#include "core/catalogue/ChipBinThr.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace chip {

constexpr size_t KeyLength = 32; // search keys and MfrList entries hold at most this many characters

// Upper-cases a to z only; every other byte stays.
std::string UpperAZ(std::string_view text);

// The words of text as typed, in text order. Only the space separates words; characters of codes 0 to 32
// are dropped at the start and after each separating space, so a word is never empty.
std::vector<std::string_view> SplitTypedWords(std::string_view text);

// Appends the words of text (SplitTypedWords), upper-cased, to PartWords.
void SplitWords(std::string_view text, std::vector<std::string>& PartWords);

// True when the first occurrence of word in key is at the key's start or right after a space.
bool IsWordStartMatch(std::string_view word, std::string_view key);

// Whether key holds word anywhere (how a part word matches a part key); an empty word is held nowhere.
bool KeyHolds(std::string_view key, std::string_view word);

// The part words of one search, tested against part keys as PartMatches does with KeyHolds: in And mode a
// key must hold every word, in Or mode one. Each key is read once, 32 bytes at a time: a to z folded, cut
// at its first NUL, and every word's first and last byte compared at all places at once (SSE2 on x86-64,
// a plain loop elsewhere).
class PartWordTest {
public:
    // words: upper-cased part words (at least one).
    PartWordTest(const std::vector<std::string>& words, bool orMode);
    // Whether the key made from text holds the words as the mode requires: text runs from the key's first
    // byte to the end of its buffer; the key is text's first 32 bytes, cut at its first NUL, its letters
    // matched in either case (a key already upper-cased is taken as it is).
    bool Matches(ByteSpan text) const;
    // The same for a device's part number, read from the catalogue's image.
    bool MatchesPart(const Catalogue& cat, RecordRef device) const;
    // MatchesPart, inline where the search loops over its candidates.
    bool TestPart(const Catalogue& cat, RecordRef device) const;
    // The same for a key of the index (SearchIndex::PartKeyBytes).
    bool TestKey(const uint8_t* key) const;

private:
    // key: 32 readable bytes.
    bool Test(const uint8_t* key) const;

    struct Word {
        std::string Bytes;
        // The word's first and last byte as typed (upper-cased) and in lower case.
        uint8_t First, FirstLower, Last, LastLower;
    };
    std::vector<Word> words_;
    bool orMode_;
};

// The bytes of a device's part number to the end of the image: what PartWordTest reads its key from.
inline ByteSpan PartText(const Catalogue& cat, RecordRef device) {
    const DeviceRecord d = cat.Device(device);
    return d.Bytes().Sub(d.PartNumberOffset());
}

// Per-load data of the search: upper-cased keys of every manufacturer and every device's part number.
class SearchIndex {
public:
    // With partLists false only the manufacturer keys are made: a search then reads each candidate's part
    // number from the catalogue, which is cheaper for a process that searches once than making the keys.
    explicit SearchIndex(const Catalogue& cat, bool partLists = true);
    bool HasPartLists() const { return !partStart_.empty(); }
    size_t MfrCount() const { return mfrRefs_.size(); }
    // Upper-cased first 32 characters of a manufacturer's name, by its position in ManufacturerTable.
    std::string_view MfrKey(size_t mfrPosition) const;
    // Position in ManufacturerTable of the manufacturer record at r (valid for every manufacturer of the
    // candidate lists).
    size_t MfrPosition(RecordRef r) const;
    // Upper-cased first 32 characters of a device's part number, by device ordinal (with part lists).
    std::string_view PartKey(uint32_t ordinal) const;
    // The same key as bytes, 32 of which can be read (those after its NUL belong to no key), and its place
    // among all keys, which are joined by NULs in ordinal order (with part lists).
    const uint8_t* PartKeyBytes(uint32_t ordinal) const { return partKeys_.get() + partStart_[ordinal]; }
    size_t PartKeyStart(uint32_t ordinal) const { return partStart_[ordinal]; }
    ByteSpan PartKeys() const { return {partKeys_.get(), partKeysSize_}; }
    size_t DeviceCount() const { return deviceCount_; }

    // Ordinals of the devices whose part key holds word, ascending (empty without part lists).
    std::vector<uint32_t> PartsHolding(std::string_view word) const;
    // Calls visit(ordinal) for each device whose part key holds word, ascending, while it returns true
    // (with part lists; the keys are read once, in one scan).
    template <class Visit>
    void ForEachPartHolding(std::string_view word, Visit visit) const;

private:
    std::string mfrKeys_;
    std::vector<uint32_t> mfrStart_;
    RecordTable mfrRefs_; // ManufacturerTable, sorted by offset it already is
    size_t deviceCount_ = 0;
    ImageBuffer partKeys_; // keys joined by NUL (a text never holds one), then 32 NULs
    size_t partKeysSize_ = 0;
    std::vector<uint32_t, LargeAllocator<uint32_t>> partStart_;
};

template <class Visit>
void SearchIndex::ForEachPartHolding(std::string_view word, Visit visit) const {
    if (word.empty() || word.size() > KeyLength || word.find('\0') != std::string_view::npos) return;
    if (!HasPartLists()) return;
    // Keys are joined by NULs that no word holds, so a place found lies inside one key: the one whose
    // start is the last at or before it. The scan goes on at the next key.
    // Places come in ascending order and mostly near each other: the key is found by galloping from the
    // last one.
    size_t device = 0;
    ScanUpperWord(partKeys_.get(), partKeysSize_, word, [&](size_t place) -> size_t {
        size_t step = 1, past = device + 1; // partStart_[past] > place is looked for
        while (past < deviceCount_ && partStart_[past] <= place) {
            device = past;
            past = std::min(deviceCount_, past + step);
            step *= 2;
        }
        device = size_t(std::upper_bound(partStart_.begin() + std::ptrdiff_t(device) + 1,
                                         partStart_.begin() + std::ptrdiff_t(past), uint32_t(place)) -
                        partStart_.begin()) -
                 1;
        if (!visit(uint32_t(device))) return SIZE_MAX;
        return partStart_[device + 1];
    });
}

struct SearchResult {
    DeviceRefList FoundList;
    std::vector<std::string_view> MfrList; // first 32 characters of each found manufacturer's name
};

// Whether an upper-cased word of a search text is a manufacturer word: one that begins a word of some
// manufacturer's key (IsWordStartMatch), whether or not that manufacturer has candidates. Every other
// word is a part word, looked for anywhere in part keys.
bool IsManufacturerWord(const SearchIndex& index, std::string_view word);

// The part key of a candidate: the index's when it has part lists, else formed into buffer.
std::string_view CandidatePartKey(const Catalogue& cat, const SearchIndex& index, const DeviceRef& ref,
                                  char (&buffer)[KeyLength]);

// Rebuilds FoundList and MfrList from CandidateList for the search text and mode.
void RunNameSearch(const Catalogue& cat, const SearchIndex& index, const DeviceRefList& CandidateList,
                   std::string_view text, bool orMode, SearchResult& result);

// "<n> Mfr., <m> Parts Found."
std::string StatusText(size_t mfrCount, size_t partCount);

} // namespace chip
