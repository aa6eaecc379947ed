// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/winhelp/PhraseWriter.h"

#include "core/base/Bytes.h"
#include "core/winhelp/Lz77.h"
#include "core/winhelp/WinHelpFormat.h"

#include <algorithm>
#include <cctype>

namespace chip::winhelp {

namespace {
// Enough phrases to matter, few enough that an old table's u16 offsets and its two-byte codes hold them.
constexpr size_t MaxPhrases = 400;
// Words longer than this are never chosen as phrases.
constexpr size_t MaxPhraseLength = 40;
// The number of low bits that each phrase length keeps in the bit stream that Files writes for
// Hall tables.
constexpr int HallLengthBits = 4;
constexpr uint16_t HallIndexMagic = 1;
constexpr uint16_t HallIndexTail = 0x4A00; // the word after the bit count, as the compilers write it
// Hall phrases below this index get the one-byte code index * 2; the rest take two bytes.
constexpr size_t HallOneByteCodes = 128;
constexpr size_t HallLiteralRun = 32; // most bytes one copy code carries
constexpr size_t HallFillRun = 16;    // most spaces or NULs one code stands for

// Converted to unsigned char first, because std::isalnum is undefined for negative values other
// than EOF.
bool WordByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
} // namespace

// Counts each run of letters and digits 3 to 40 bytes long, scores each word seen at least twice
// as (count - 1) * (length - 2), so five uses of a 6-byte word score 16, and keeps the 400 best.
// The stable sort keeps the map's byte order among equal scores, so the same texts always give the
// same table.
PhraseWriter::PhraseWriter(PhraseStyle style, const std::vector<std::string_view>& texts) : style_(style) {
    if (style == PhraseStyle::None) return;
    // The keys are views into texts, but phrases_ takes its own copies, so texts need only outlive
    // the constructor.
    std::map<std::string_view, size_t> counts;
    for (std::string_view t : texts)
        for (size_t i = 0; i < t.size();) {
            if (!WordByte(t[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < t.size() && WordByte(t[end]))
                ++end;
            if (end - i >= 3 && end - i <= MaxPhraseLength) ++counts[t.substr(i, end - i)];
            i = end;
        }
    std::vector<std::pair<size_t, std::string_view>> scored;
    for (const auto& [word, count] : counts)
        if (count >= 2) scored.emplace_back((count - 1) * (word.size() - 2), word);
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < scored.size() && i < MaxPhrases; ++i)
        phrases_.emplace_back(scored[i].second);
    // Each list is sorted longest first, so the first phrase Longest finds to match is the longest
    // one.
    for (size_t i = 0; i < phrases_.size(); ++i)
        byFirst_[phrases_[i][0]].push_back(int(i));
    for (auto& [first, list] : byFirst_)
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
            return phrases_[size_t(a)].size() > phrases_[size_t(b)].size();
        });
}

// Only phrases that begin with text's first byte are tried.
int PhraseWriter::Longest(std::string_view text) const {
    if (text.empty()) return -1;
    const auto it = byFirst_.find(text[0]);
    if (it == byFirst_.end()) return -1;
    for (int i : it->second)
        if (text.starts_with(phrases_[size_t(i)])) return i;
    return -1;
}

std::vector<uint8_t> PhraseWriter::Encode(std::string_view text) const {
    std::vector<uint8_t> out;
    if (style_ == PhraseStyle::Old) EncodeOld(text, out);
    if (style_ == PhraseStyle::Hall) EncodeHall(text, out);
    // An empty result means the encoder gave up, and a result no shorter than the text saves
    // nothing; either way the plain bytes are stored.
    if (out.empty() || out.size() >= text.size()) out.assign(text.begin(), text.end());
    return out;
}

// Greedy: at each position it takes the longest matching phrase. The code is index * 2, plus 1
// when a single space follows, which is absorbed; phrase 300 followed by a space gives code 601,
// written as the bytes 3 and 89.
void PhraseWriter::EncodeOld(std::string_view text, std::vector<uint8_t>& out) const {
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = uint8_t(text[i]);
        if (c >= 1 && c <= 15) { // such a byte would read as a code
            out.clear();
            return;
        }
        const int phrase = Longest(text.substr(i));
        if (phrase < 0) {
            out.push_back(c);
            ++i;
            continue;
        }
        i += phrases_[size_t(phrase)].size();
        size_t code = size_t(phrase) * 2;
        if (i < text.size() && text[i] == ' ') {
            ++code;
            ++i;
        }
        out.push_back(uint8_t(code / 256 + 1));
        out.push_back(uint8_t(code % 256));
    }
}

void PhraseWriter::EncodeHall(std::string_view text, std::vector<uint8_t>& out) const {
    std::string literal;
    // Literal bytes go out in runs of at most 32, each behind a header of (n - 1) << 3 | 3, so 40
    // bytes become a header 251 with 32 bytes, then a header 59 with 8 bytes.
    auto flush = [&] {
        for (size_t at = 0; at < literal.size(); at += HallLiteralRun) {
            const size_t n = std::min(HallLiteralRun, literal.size() - at);
            out.push_back(uint8_t((n - 1) << 3 | 3));
            out.insert(out.end(), literal.begin() + long(at), literal.begin() + long(at + n));
        }
        literal.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Runs of up to 16 equal spaces or NULs become one byte, (n - 1) << 4 | 7 for spaces and |
        // 15 for NULs; three spaces give 0x27.
        if (c == ' ' || c == '\0') {
            size_t n = 1;
            while (n < HallFillRun && i + n < text.size() && text[i + n] == c)
                ++n;
            flush();
            out.push_back(uint8_t((n - 1) << 4 | (c == ' ' ? 7 : 15)));
            i += n;
            continue;
        }
        const int phrase = Longest(text.substr(i));
        if (phrase < 0) {
            literal.push_back(c);
            ++i;
            continue;
        }
        flush();
        const size_t p = size_t(phrase);
        // Two-byte codes carry p - 128 split over the high bits of the first byte and the whole
        // second byte; phrase 300 gives the bytes 1 and 172.
        if (p < HallOneByteCodes) {
            out.push_back(uint8_t(p * 2));
        } else {
            out.push_back(uint8_t(((p - HallOneByteCodes) / 256) << 2 | 1));
            out.push_back(uint8_t((p - HallOneByteCodes) % 256));
        }
        i += phrases_[p].size();
    }
    flush();
}

// Old tables hold the count, the magic, a u32 unpacked text size only for minors after
// LastMinor30, then count + 1 u16 offsets that start at the offset table's own size, then the
// text; two phrases of 4 and 5 bytes give the offsets 6, 10, 15.
std::map<std::string, std::vector<uint8_t>> PhraseWriter::Files(uint16_t minor) const {
    std::map<std::string, std::vector<uint8_t>> files;
    if (phrases_.empty()) return files;
    std::string text;
    for (const std::string& p : phrases_)
        text += p;
    const ByteSpan plain(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (style_ == PhraseStyle::Old) {
        const bool packed = minor > LastMinor30;
        std::vector<uint8_t> b;
        PutU16(b, uint16_t(phrases_.size()));
        PutU16(b, PhrasesMagic);
        if (packed) PutU32(b, uint32_t(text.size()));
        size_t at = 2 * (phrases_.size() + 1);
        PutU16(b, uint16_t(at));
        for (const std::string& p : phrases_)
            PutU16(b, uint16_t(at += p.size()));
        if (packed)
            Lz77Pack(plain, b);
        else
            b.insert(b.end(), text.begin(), text.end());
        files[FileName::Phrases] = std::move(b);
        return files;
    }
    // Hall: each length less one as that many multiples of 2^bits in set bits, a clear bit, then the
    // rest in bits, from the lowest bit of u32 words on.
    std::vector<uint32_t> words;
    size_t bit = 0;
    auto put = [&](bool set) {
        if (bit / 32 >= words.size()) words.push_back(0);
        if (set) words[bit / 32] |= 1u << (bit % 32);
        ++bit;
    };
    for (const std::string& p : phrases_) {
        // With 4 bits, a 20-byte phrase stores 19: one set bit for 19 >> 4, the clear bit, then
        // 19's low bits 1, 1, 0, 0 from lowest up.
        const size_t n = p.size() - 1;
        for (size_t q = n >> HallLengthBits; q > 0; --q)
            put(true);
        put(false);
        for (int k = 0; k < HallLengthBits; ++k)
            put((n >> k) & 1);
    }
    std::vector<uint8_t> image;
    Lz77Pack(plain, image);
    // An image that packing does not shrink is stored plain; the reader tells the two apart by
    // PackedImageSize being equal to ImageSize.
    if (image.size() >= text.size()) image.assign(text.begin(), text.end());
    std::vector<uint8_t> index(PhraseIndexField::Size, 0);
    SetU32(index, 0, HallIndexMagic);
    SetU32(index, PhraseIndexField::Count, uint32_t(phrases_.size()));
    // The byte size of the length bit stream that follows the index header.
    SetU32(index, 8, uint32_t(words.size() * 4));
    SetU32(index, PhraseIndexField::ImageSize, uint32_t(text.size()));
    SetU32(index, PhraseIndexField::PackedImageSize, uint32_t(image.size()));
    SetU16(index, PhraseIndexField::Bits, HallLengthBits);
    SetU16(index, PhraseIndexField::Bits + 2, HallIndexTail);
    for (uint32_t w : words)
        PutU32(index, w);
    // One bit per phrase that full-text search reads; none set.
    for (size_t i = 0; i < (phrases_.size() + 31) / 32; ++i)
        PutU32(index, 0);
    files[FileName::PhraseIndex] = std::move(index);
    files[FileName::PhraseImage] = std::move(image);
    return files;
}

} // namespace chip::winhelp
