// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browser/NameSearch.h"

#include "core/base/TwoThreads.h"
#include "core/base/Win1252.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chip {

namespace {
bool IsBlankOrControl(char c) {
    static_assert(UnknownCharacter == 0);
    return c != UnknownCharacter && static_cast<unsigned char>(c) <= 32;
}

// The part key of a device into buffer: the first 32 characters of its part number, a to z upper-cased.
std::string_view FormPartKey(const Catalogue& cat, RecordRef device, char (&buffer)[KeyLength]) {
    const std::string_view part = cat.PartName(device).substr(0, KeyLength);
    for (size_t i = 0; i < part.size(); ++i)
        buffer[i] = part[i] >= 'a' && part[i] <= 'z' ? char(part[i] - 'a' + 'A') : part[i];
    return {buffer, part.size()};
}

std::string_view TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlankOrControl(s[i]))
        ++i;
    return s.substr(i);
}

} // namespace

// --- PartWordTest ---------------------------------------------------------------------------------------

PartWordTest::PartWordTest(const std::vector<std::string>& words, bool orMode) : orMode_(orMode) {
    auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c; };
    for (const std::string& w : words) {
        Word word{w, 0, 0, 0, 0};
        if (!w.empty()) {
            word.First = uint8_t(w.front());
            word.FirstLower = lower(word.First);
            word.Last = uint8_t(w.back());
            word.LastLower = lower(word.Last);
        }
        words_.push_back(std::move(word));
    }
}

bool PartWordTest::Matches(ByteSpan text) const {
    if (text.Size() >= KeyLength) return Test(text.Data());
    // Near the end of the buffer only its own bytes are read; zeros stand for the rest.
    uint8_t padded[KeyLength] = {};
    if (text.Size() > 0) std::memcpy(padded, text.Data(), text.Size());
    return Test(padded);
}

bool PartWordTest::MatchesPart(const Catalogue& cat, RecordRef device) const {
    return TestPart(cat, device);
}

// Inline, so that the search's loop over its candidates holds the whole test.
inline __attribute__((always_inline)) bool PartWordTest::TestPart(const Catalogue& cat,
                                                                  RecordRef device) const {
    // A device record with the longest id lists and 32 bytes of text after them lies inside the image
    // from here, so its bytes are read directly; nearer the end the bounds-checked view does it.
    constexpr size_t Room = DeviceField::PartNumber(255, 255) + KeyLength;
    const ByteSpan image = cat.Image();
    if (device < image.Size() && image.Size() - device >= Room) {
        const uint8_t* record = image.Data() + device;
        return Test(record + DeviceField::PartNumber(record[DeviceField::PackageCount],
                                                     record[DeviceField::ConverterCount]));
    }
    return Matches(PartText(cat, device));
}

inline __attribute__((always_inline)) bool PartWordTest::Test(const uint8_t* key) const {
    // The key is the text up to its first NUL, at most 32 bytes; bit i of a mask stands for byte i.
#if defined(__SSE2__)
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
    auto equalAt = [&](uint8_t c) {
        const __m128i p = _mm_set1_epi8(char(c));
        return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, p))) |
               uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, p))) << 16;
    };
#else
    auto equalAt = [&](uint8_t c) {
        uint32_t at = 0;
        for (size_t i = 0; i < KeyLength; ++i)
            at |= uint32_t(key[i] == c) << i;
        return at;
    };
#endif
    const uint32_t nul = equalAt(0);
    // The bytes before the first NUL: a word occurs at i only when all its bytes are among them.
    const uint32_t inKey = nul ? (nul & (0u - nul)) - 1 : ~0u;
    for (const Word& w : words_) {
        bool occurs = false;
        const size_t size = w.Bytes.size();
        if (size - 1 < KeyLength) { // 1 to 32 bytes; a longer word occurs in no key
            // Letters match in either case: the upper-cased word's bytes against both.
            uint32_t first = equalAt(w.First);
            if (w.FirstLower != w.First) first |= equalAt(w.FirstLower);
            uint32_t at = first & (inKey >> (size - 1));
            if (size > 1) {
                uint32_t last = equalAt(w.Last);
                if (w.LastLower != w.Last) last |= equalAt(w.LastLower);
                at &= last >> (size - 1);
            }
            if (at != 0 && size <= 2) occurs = true;
            for (; at != 0 && !occurs; at &= at - 1)
                occurs = EqualsUpper(key + std::countr_zero(at) + 1, w.Bytes.data() + 1, size - 2);
        }
        if (orMode_ && occurs) return true;
        if (!orMode_ && !occurs) return false;
    }
    return !orMode_;
}

std::string SearchTextFromUtf8(std::string_view utf8) {
    return Utf8ToWin1252(utf8, UnknownCharacter);
}

std::string SearchTextToUtf8(std::string_view text) {
    std::string utf8;
    for (size_t from = 0; from <= text.size();) {
        const size_t unknown = std::min(text.find(UnknownCharacter, from), text.size());
        utf8 += Win1252ToUtf8(text.substr(from, unknown - from));
        if (unknown < text.size()) utf8 += "\xEF\xBF\xBD"; // U+FFFD
        from = unknown + 1;
    }
    return utf8;
}

std::string UpperAZ(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::vector<std::string_view> SplitTypedWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::string_view rest = TrimLeft(text);
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        if (space == std::string_view::npos) {
            words.push_back(rest);
            break;
        }
        words.push_back(rest.substr(0, space));
        rest = TrimLeft(rest.substr(space + 1));
    }
    return words;
}

void SplitWords(std::string_view text, std::vector<std::string>& PartWords) {
    for (std::string_view word : SplitTypedWords(text))
        PartWords.push_back(UpperAZ(word));
}

bool IsWordStartMatch(std::string_view word, std::string_view key) {
    if (word.empty() || word.size() > key.size()) return false;
    const size_t at = key.find(word); // only the first occurrence counts
    return at != std::string_view::npos && (at == 0 || key[at - 1] == ' ');
}

// --- SearchIndex ----------------------------------------------------------------------------------------

SearchIndex::SearchIndex(const Catalogue& cat, bool scans)
    : mfrRefs_(cat.ManufacturerTable), deviceCount_(cat.DeviceCount()), scans_(scans) {
    mfrStart_.reserve(mfrRefs_.size() + 1);
    for (RecordRef r : mfrRefs_) {
        mfrStart_.push_back(uint32_t(mfrKeys_.size()));
        mfrKeys_ += UpperAZ(cat.Manufacturer(r).Name().substr(0, KeyLength));
    }
    mfrStart_.push_back(uint32_t(mfrKeys_.size()));
}

std::string_view SearchIndex::MfrKey(size_t i) const {
    return std::string_view(mfrKeys_).substr(mfrStart_[i], mfrStart_[i + 1] - mfrStart_[i]);
}

size_t SearchIndex::MfrPosition(RecordRef r) const {
    return size_t(std::lower_bound(mfrRefs_.begin(), mfrRefs_.end(), r) - mfrRefs_.begin());
}

// --- the search -----------------------------------------------------------------------------------------

bool IsManufacturerWord(const SearchIndex& index, std::string_view word) {
    for (size_t m = 0; m < index.MfrCount(); ++m)
        if (IsWordStartMatch(word, index.MfrKey(m))) return true;
    return false;
}

std::string_view CandidatePartKey(const Catalogue& cat, const DeviceRef& ref, char (&buffer)[KeyLength]) {
    return FormPartKey(cat, ref.Device, buffer);
}

namespace {

// The end of the run of rows of one manufacturer record that begins at from: candidates in file order
// come in such runs (BuildCandidates). Found by galloping, so that a long run is passed over in a few
// steps.
size_t RunEnd(const DeviceRef* rows, size_t from, size_t count) {
    const RecordRef mfr = rows[from].Mfr;
    size_t known = from, step = 1; // rows[known] is of the run
    while (step < count - known && rows[known + step].Mfr == mfr) {
        known += step;
        step *= 2;
    }
    return size_t(std::partition_point(rows + known + 1, rows + std::min(count, known + step),
                                       [mfr](const DeviceRef& r) { return r.Mfr == mfr; }) -
                  rows);
}

// One search, its words classified and prepared once, run over one part of the candidate list: a long
// list is cut in two parts that two threads search at once.
class SearchPass {
public:
    SearchPass(const Catalogue& cat, const SearchIndex& index, const DeviceRefList& candidates,
               std::vector<std::string> partWords, std::vector<std::string> mfrWords, bool orMode)
        : cat_(cat), index_(index), mfrWords_(!mfrWords.empty()), partWords_(std::move(partWords)),
          partTest_(partWords_, orMode) {
        // Which manufacturers pass, decided once per manufacturer rather than once per device.
        if (mfrWords_) {
            mfrPasses_.resize(index.MfrCount());
            for (size_t m = 0; m < mfrPasses_.size(); ++m)
                mfrPasses_[m] = MfrMatches(mfrWords, index.MfrKey(m));
        }
        // When most devices are candidates, no manufacturer word narrows them and every device found must
        // hold one given word of three bytes or more, one scan of the catalogue's image for that word (the
        // longest, mostly the rarest) finds the candidates whose part key holds it, and only those are
        // considered. Shorter words are found all over the image, in every kind of field, and a
        // manufacturer word leaves few candidates to test: each candidate is tested on its own then.
        std::string_view longest;
        for (const std::string& w : partWords_)
            if (w.size() > longest.size()) longest = w;
        if (!partWords_.empty() && !mfrWords_ && (!orMode || partWords_.size() == 1) && longest.size() >= 3 &&
            longest.size() <= KeyLength && index.ScanFor(candidates))
            scanWord_ = longest;
        // A candidate the scan finds holds its word: only other words are left to test.
        testParts_ = partWords_.size() > (scanWord_.empty() ? 0u : 1u);
    }
    // scanWord_ points into partWords_, which must stay where it is.
    SearchPass(const SearchPass&) = delete;
    SearchPass& operator=(const SearchPass&) = delete;

    // What one part of the list found: its rows and the names of their manufacturers, each listed once
    // per run of rows of the same manufacturer record.
    struct Part {
        DeviceRefList* Found;
        std::vector<std::string_view>* MfrList;
        RecordRef FirstListed = 0, LastListed = 0;
        bool ListedAny = false;

        // Lists the manufacturer of a found row unless the row before it has the same manufacturer record
        // (the same record, not merely the same name).
        void ListManufacturer(const Catalogue& cat, RecordRef mfr) {
            if (ListedAny && mfr == LastListed) return;
            MfrList->push_back(cat.Manufacturer(mfr).Name().substr(0, KeyLength));
            if (!ListedAny) FirstListed = mfr;
            LastListed = mfr;
            ListedAny = true;
        }
    };

    // Searches the count candidates at first, which the image's places before scanEnd hold (the next
    // part's first record, or the image's size), appending to part.
    void Run(const DeviceRef* first, size_t count, size_t scanEnd, Part& part) const {
        const bool testParts = testParts_;
        // Appends ref to the found lists when its part key holds the words.
        auto consider = [&](const DeviceRef& ref) __attribute__((always_inline)) {
            if (testParts && !partTest_.TestPart(cat_, ref.Device)) return true;
            part.ListManufacturer(cat_, ref.Mfr);
            part.Found->push_back(ref);
            return true;
        };
        if (!scanWord_.empty()) {
            ForEachCandidateHoldingIn(cat_, first, count, scanEnd, scanWord_, consider);
            return;
        }
        constexpr size_t Ahead = 48; // records fetched ahead of the test
        auto considerAll = [&](size_t from, size_t to) __attribute__((always_inline)) {
            for (size_t i = from; i < to; ++i) {
                if (testParts && i + Ahead < to) cat_.Prefetch(first[i + Ahead].Device);
                consider(first[i]);
            }
        };
        if (!mfrWords_) {
            considerAll(0, count);
            return;
        }
        // A run whose manufacturer no word names is passed over whole.
        for (size_t from = 0; from < count;) {
            const RecordRef mfr = first[from].Mfr;
            const size_t to = RunEnd(first, from, count);
            if (mfrPasses_[index_.MfrPosition(mfr)]) considerAll(from, to);
            from = to;
        }
    }

private:
    static bool MfrMatches(const std::vector<std::string>& mfrWords, std::string_view key) {
        for (auto w = mfrWords.rbegin(); w != mfrWords.rend(); ++w)
            if (IsWordStartMatch(*w, key)) return true;
        return false;
    }

    const Catalogue& cat_;
    const SearchIndex& index_;
    bool mfrWords_;
    std::vector<uint8_t> mfrPasses_;
    std::vector<std::string> partWords_;
    PartWordTest partTest_;
    std::string_view scanWord_; // empty: each candidate is tested
    bool testParts_ = false;    // whether a candidate's part key is tested for the part words
};

} // namespace

namespace {

// RunNameSearch; an empty search takes over spent, the candidate list itself, when it is given.
void Search(const Catalogue& cat, const SearchIndex& index, const DeviceRefList& CandidateList,
            std::string_view text, bool orMode, SearchResult& result, DeviceRefList* spent) {
    std::vector<std::string> partWords, mfrWords;
    for (std::string_view typed : SplitTypedWords(text)) {
        std::string word = UpperAZ(typed);
        (IsManufacturerWord(index, word) ? mfrWords : partWords).push_back(std::move(word));
    }
    // A word typed twice counts once.
    std::sort(partWords.begin(), partWords.end());
    partWords.erase(std::unique(partWords.begin(), partWords.end()), partWords.end());

    result.MfrList.clear();
    result.FoundList.clear();
    // A word holding a character the catalogue cannot hold occurs in no part key: in And mode nothing is
    // found, in Or mode it adds nothing, and Or words that are all such find nothing.
    auto unknown = [](const std::string& w) { return w.find(UnknownCharacter) != std::string::npos; };
    if (std::any_of(partWords.begin(), partWords.end(), unknown)) {
        if (!orMode || std::all_of(partWords.begin(), partWords.end(), unknown)) return;
        std::erase_if(partWords, unknown);
    }
    const size_t count = CandidateList.size();
    SearchPass::Part whole{&result.FoundList, &result.MfrList};
    if (partWords.empty() && mfrWords.empty()) {
        // No words: every candidate is found, and each run of rows of one manufacturer record lists it.
        for (size_t from = 0; from < count; from = RunEnd(CandidateList.data(), from, count))
            whole.ListManufacturer(cat, CandidateList[from].Mfr);
        if (spent) {
            result.FoundList = std::move(*spent);
        } else {
            result.FoundList.assign(CandidateList.begin(), CandidateList.end());
        }
        return;
    }
    const SearchPass pass(cat, index, CandidateList, std::move(partWords), std::move(mfrWords), orMode);
    // Room for every candidate: large blocks are mapped, so what no row reaches is never touched.
    result.FoundList.reserve(count);
    if (count < TwoThreadsFrom || !HasTwoCores()) {
        pass.Run(CandidateList.data(), count, cat.Image().Size(), whole);
        return;
    }
    // The second half of the list on the other thread (RunBoth), into lists of its own that follow the first
    // half's; a manufacturer whose rows run across the cut is listed once.
    const size_t half = count / 2;
    DeviceRefList laterFound;
    std::vector<std::string_view> laterMfrs;
    SearchPass::Part later{&laterFound, &laterMfrs};
    RunBoth([&] { pass.Run(CandidateList.data(), half, CandidateList[half].Device, whole); },
            [&] { pass.Run(CandidateList.data() + half, count - half, cat.Image().Size(), later); });
    result.FoundList.insert(result.FoundList.end(), laterFound.begin(), laterFound.end());
    const bool sameMfr = whole.ListedAny && later.ListedAny && later.FirstListed == whole.LastListed;
    result.MfrList.insert(result.MfrList.end(), laterMfrs.begin() + (sameMfr ? 1 : 0), laterMfrs.end());
}

} // namespace

void RunNameSearch(const Catalogue& cat, const SearchIndex& index, const DeviceRefList& CandidateList,
                   std::string_view text, bool orMode, SearchResult& result) {
    Search(cat, index, CandidateList, text, orMode, result, nullptr);
}

void RunNameSearch(const Catalogue& cat, const SearchIndex& index, DeviceRefList&& CandidateList,
                   std::string_view text, bool orMode, SearchResult& result) {
    Search(cat, index, CandidateList, text, orMode, result, &CandidateList);
}

std::string StatusText(size_t mfrCount, size_t partCount) {
    return std::to_string(mfrCount) + " Mfr., " + std::to_string(partCount) + " Parts Found.";
}

} // namespace chip
