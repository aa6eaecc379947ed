// SPDX-License-Identifier: GPL-3.0-or-later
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

// What a typed character that Windows-1252 cannot hold becomes in a search text: NUL, which no key holds
// (catalogue texts end at their first NUL) and which neither a keyboard nor a command line gives. A word
// holding it matches no manufacturer and no part: in And mode the search finds nothing, in Or mode the
// word adds nothing. (Made '?', it would find the part numbers that hold a '?'.)
constexpr char UnknownCharacter = '\0';
// Text typed as UTF-8 as a search text: Windows-1252 bytes, UnknownCharacter for each character without
// one. The window and chipbin both read their search text through it.
std::string SearchTextFromUtf8(std::string_view utf8);
// A search text (or a word of it) as UTF-8 for showing: UnknownCharacter as U+FFFD.
std::string SearchTextToUtf8(std::string_view text);

// Upper-cases a to z only; every other byte stays.
std::string UpperAZ(std::string_view text);

// The words of text as typed, in text order. Only the space separates words; characters of codes 1 to 32
// are dropped at the start and after each separating space, so a word is never empty. (UnknownCharacter
// stays wherever it is: it stands for a typed character.)
std::vector<std::string_view> SplitTypedWords(std::string_view text);

// Appends the words of text (SplitTypedWords), upper-cased, to PartWords.
void SplitWords(std::string_view text, std::vector<std::string>& PartWords);

// True when the first occurrence of word in key is at the key's start or right after a space.
bool IsWordStartMatch(std::string_view word, std::string_view key);

// The part words of one search, tested against part keys as PartMatches does (a key holds a word anywhere):
// in And mode a key must hold every word, in Or mode one. Each key is read once, 32 bytes at a time: a to z
// folded, cut at its first NUL, and every word's first and last byte compared at all places at once (SSE2 on
// x86-64, a plain loop elsewhere).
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

// Per-load data of the search: the upper-cased keys of every manufacturer. Part keys are read from the
// catalogue's image as a search goes (PartWordTest), never kept.
class SearchIndex {
public:
    // With scans false a search never scans the catalogue's image for a word but tests each candidate on
    // its own (the two ways find the same; tests compare them).
    explicit SearchIndex(const Catalogue& cat, bool scans = true);
    bool Scans() const { return scans_; }
    size_t MfrCount() const { return mfrRefs_.size(); }
    // Upper-cased first 32 characters of a manufacturer's name, by its position in ManufacturerTable.
    std::string_view MfrKey(size_t mfrPosition) const;
    // Position in ManufacturerTable of the manufacturer record at r (valid for every manufacturer of the
    // candidate lists).
    size_t MfrPosition(RecordRef r) const;
    size_t DeviceCount() const { return deviceCount_; }
    // Whether a search for a word among these candidates had better scan the image for it than test each
    // candidate: when scans are allowed and most devices are candidates.
    bool ScanFor(const DeviceRefList& candidates) const {
        return scans_ && !candidates.empty() && candidates.size() * 8 >= deviceCount_;
    }

private:
    std::string mfrKeys_;
    std::vector<uint32_t> mfrStart_;
    RecordTable mfrRefs_; // ManufacturerTable, sorted by offset it already is
    size_t deviceCount_ = 0;
    bool scans_ = true;
};

// Calls visit(candidate) for the count candidates at candidates whose part key holds the upper-cased
// word, in their order, while it returns true, from one scan of the catalogue's image for the word
// (FindUpperWord): the places found are matched to the candidates' records, whose part keys must hold
// them. Candidates are in file order (as BuildCandidates makes them). Only the places before scanEnd (at
// most the image's size) are looked at: a list cut in parts at its records, each part scanned up to the
// next part's first record, finds what the whole list does.
template <class Visit>
void ForEachCandidateHoldingIn(const Catalogue& cat, const DeviceRef* candidates, size_t count,
                               size_t scanEnd, std::string_view word, Visit visit) {
    if (word.empty() || word.size() > KeyLength || count == 0) return;
    const ByteSpan image = cat.Image();
    // Every place before scanEnd, however far past it the word reaches.
    const size_t limit = std::min(image.Size(), scanEnd + (word.size() - 1));
    size_t c = 0;
    auto onHit = [&](size_t place) -> size_t {
        // The last candidate whose record starts at or before place, by galloping from the last one:
        // places come in ascending order, mostly near each other.
        size_t step = 1, past = c + 1;
        while (past < count && candidates[past].Device <= place) {
            c = past;
            past = std::min(count, past + step);
            step *= 2;
        }
        c = size_t(std::upper_bound(candidates + c + 1, candidates + past, place,
                                    [](size_t at, const DeviceRef& r) { return at < r.Device; }) -
                   candidates) -
            1;
        const DeviceRef& ref = candidates[c];
        if (ref.Device > place) return ref.Device; // before the first candidate
        const size_t next = c + 1 < count ? candidates[c + 1].Device : SIZE_MAX;
        // The place counts when the word lies inside the candidate's part key.
        const ByteSpan text = PartText(cat, ref.Device);
        if (text.Size() == 0) return next;
        const size_t keyAt = size_t(text.Data() - image.Data());
        if (place < keyAt) return keyAt;
        const size_t keyLength = std::min(text.FindNul(0).value_or(text.Size()), KeyLength);
        if (place + word.size() <= keyAt + keyLength && !visit(ref)) return SIZE_MAX;
        return next;
    };
    for (size_t at = FindUpperWord(image.Data(), limit, word, candidates[0].Device); at < limit;
         at = FindUpperWord(image.Data(), limit, word, at))
        at = onHit(at);
}

// The same for a whole candidate list.
template <class Visit>
void ForEachCandidateHolding(const Catalogue& cat, const DeviceRefList& candidates, std::string_view word,
                             Visit visit) {
    ForEachCandidateHoldingIn(cat, candidates.data(), candidates.size(), cat.Image().Size(), word, visit);
}

struct SearchResult {
    DeviceRefList FoundList;
    std::vector<std::string_view> MfrList; // first 32 characters of each found manufacturer's name
};

// Whether an upper-cased word of a search text is a manufacturer word: one that begins a word of some
// manufacturer's key (IsWordStartMatch), whether or not that manufacturer has candidates. Every other
// word is a part word, looked for anywhere in part keys.
bool IsManufacturerWord(const SearchIndex& index, std::string_view word);

// The part key of a candidate, formed into buffer.
std::string_view CandidatePartKey(const Catalogue& cat, const DeviceRef& ref, char (&buffer)[KeyLength]);

// Rebuilds FoundList and MfrList from CandidateList, in file order as BuildCandidates makes it, for the
// search text and mode.
void RunNameSearch(const Catalogue& cat, const SearchIndex& index, const DeviceRefList& CandidateList,
                   std::string_view text, bool orMode, SearchResult& result);
// The same for a candidate list that is used once: a search without words takes the list over rather
// than copying it (a million rows are 12 MB), leaving CandidateList unspecified.
void RunNameSearch(const Catalogue& cat, const SearchIndex& index, DeviceRefList&& CandidateList,
                   std::string_view text, bool orMode, SearchResult& result);

// "<n> Mfr., <m> Parts Found."
std::string StatusText(size_t mfrCount, size_t partCount);

} // namespace chip
