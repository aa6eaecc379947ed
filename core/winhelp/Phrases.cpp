// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/winhelp/Phrases.h"

#include "core/winhelp/HelpFs.h"
#include "core/winhelp/Lz77.h"

#include <algorithm>

namespace chip::winhelp {

namespace {
// Phrase text larger than this is taken as damage, not as a table.
constexpr size_t MaxPhraseText = 16u << 20;
// A phrase count above this is taken as damage before any lengths are read.
constexpr size_t MaxHallPhrases = 1u << 20;

// Appends only as much of s as fits below limit; when out already reaches limit, nothing is added.
void Append(std::string& out, std::string_view s, size_t limit) {
    out.append(s.substr(0, limit - std::min(limit, out.size())));
}
} // namespace

// Offsets are made relative to the first one, so the text starts at 0 and phrase i runs from
// starts_[i] to starts_[i + 1]; an offset below the first becomes 0.
void PhraseTable::LoadOld(ByteSpan phrases, bool packed) {
    hall_ = false;
    const size_t count = phrases.U16(PhrasesField::Count);
    if (!phrases.Has(0, PhrasesField::Magic + 2) || phrases.U16(PhrasesField::Magic) != PhrasesMagic)
        throw WinHelpError("the phrase table is damaged or of an unknown kind");
    const size_t table = packed ? PhrasesField::PackedOffsets : PhrasesField::Offsets;
    const size_t textAt = table + 2 * (count + 1);
    if (!phrases.Has(table, 2 * (count + 1))) throw WinHelpError("the phrase table is cut short");
    const size_t base = phrases.U16(table);
    starts_.clear();
    for (size_t i = 0; i <= count; ++i) {
        const size_t off = phrases.U16(table + 2 * i);
        starts_.push_back(uint32_t(off >= base ? off - base : 0));
    }
    text_.clear();
    const ByteSpan rest = phrases.Sub(textAt);
    if (packed) {
        // The stated unpacked size is capped so damaged data cannot ask for a huge buffer.
        const size_t size = std::min<size_t>(phrases.U32(PhrasesField::UnpackedSize), MaxPhraseText);
        std::vector<uint8_t> unpacked;
        unpacked.reserve(size);
        Lz77Unpack(rest, unpacked, size);
        text_.assign(unpacked.begin(), unpacked.end());
    } else {
        text_.assign(reinterpret_cast<const char*>(rest.Data()), rest.Size());
    }
}

// Each length is 1, plus 2^bitCount for each set bit before the first clear bit, plus the next
// bitCount bits as the low part; the starts are running sums of those lengths, capped at
// MaxPhraseText.
void PhraseTable::LoadHall(ByteSpan index, ByteSpan image) {
    hall_ = true;
    if (!index.Has(0, PhraseIndexField::Size)) throw WinHelpError("the phrase index is cut short");
    const size_t count = index.U32(PhraseIndexField::Count);
    if (count > MaxHallPhrases) throw WinHelpError("the phrase index is damaged");
    const size_t imageSize = std::min<size_t>(index.U32(PhraseIndexField::ImageSize), MaxPhraseText);
    const size_t packedSize = index.U32(PhraseIndexField::PackedImageSize);
    // Masked to 0..15 so the shifts below stay in range.
    const int bitCount = index.U16(PhraseIndexField::Bits) & 0xF;
    // Phrase lengths: a bit stream read from the lowest bit of consecutive u32 words.
    size_t bit = 0;
    const ByteSpan bits = index.Sub(PhraseIndexField::Size);
    auto nextBit = [&]() -> bool {
        const size_t word = bit / 32;
        if (!bits.Has(word * 4, 4)) throw WinHelpError("the phrase index is cut short");
        const bool set = (bits.U32(word * 4) >> (bit % 32)) & 1u;
        ++bit;
        return set;
    };
    starts_.assign(1, 0);
    uint64_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        uint64_t length = 1;
        while (nextBit())
            length += uint64_t(1) << bitCount;
        for (int k = 0; k < bitCount; ++k)
            if (nextBit()) length += uint64_t(1) << k;
        at += length;
        starts_.push_back(uint32_t(std::min<uint64_t>(at, MaxPhraseText)));
    }
    text_.clear();
    // Equal sizes mean the image was stored without packing.
    if (packedSize != imageSize) {
        std::vector<uint8_t> unpacked;
        unpacked.reserve(imageSize);
        Lz77Unpack(image, unpacked, imageSize);
        text_.assign(unpacked.begin(), unpacked.end());
    } else {
        text_.assign(reinterpret_cast<const char*>(image.Data()), std::min(image.Size(), imageSize));
    }
}

// An index with no following start, or bounds past the text, gives an empty view; a view is a view
// into text_, so the next Load makes it invalid.
std::string_view PhraseTable::Phrase(size_t i) const {
    if (i + 1 >= starts_.size()) return {};
    const size_t from = std::min<size_t>(starts_[i], text_.size());
    const size_t to = std::min<size_t>(starts_[i + 1], text_.size());
    return to > from ? std::string_view(text_).substr(from, to - from) : std::string_view();
}

void PhraseTable::Expand(ByteSpan in, std::string& out, size_t maxOut) const {
    // maxOut counts only what this call adds to out, not what out held before.
    const size_t limit = out.size() + maxOut;
    if (hall_)
        ExpandHall(in, out, limit);
    else
        ExpandOld(in, out, limit);
}

void PhraseTable::ExpandOld(ByteSpan in, std::string& out, size_t limit) const {
    for (size_t i = 0; i < in.Size() && out.size() < limit; ++i) {
        const uint8_t c = in.U8(i);
        if (c == 0 || c > 15) {
            out.push_back(char(c));
            continue;
        }
        // A code byte from 1 to 15 and the next byte form the code; the bytes 3 and 89 give 601,
        // which is phrase 300 followed by a space.
        const size_t code = 256 * (size_t(c) - 1) + in.U8(++i);
        Append(out, Phrase(code >> 1), limit);
        if ((code & 1) && out.size() < limit) out.push_back(' ');
    }
}

void PhraseTable::ExpandHall(ByteSpan in, std::string& out, size_t limit) const {
    for (size_t i = 0; i < in.Size() && out.size() < limit; ++i) {
        const uint8_t c = in.U8(i);
        if ((c & 1) == 0) {
            Append(out, Phrase(c / 2), limit);
        } else if ((c & 3) == 1) {
            // An odd code byte with bit 1 clear starts a two-byte code for phrases from 128 on;
            // the bytes 1 and 172 give phrase 300.
            Append(out, Phrase(128 + (c >> 2) * 256 + size_t(in.U8(++i))), limit);
        } else if ((c & 7) == 3) {
            // A run of (c >> 3) + 1 literal bytes; Sub cuts it short at the end of the input, and
            // i skips exactly the bytes copied.
            const ByteSpan copy = in.Sub(i + 1, (c >> 3) + 1);
            Append(out, std::string_view(reinterpret_cast<const char*>(copy.Data()), copy.Size()), limit);
            i += copy.Size();
        } else {
            // The remaining codes are fills: a low nibble of 7 gives spaces, any other gives NULs,
            // (c >> 4) + 1 of them, limited to what fits.
            const char fill = (c & 15) == 7 ? ' ' : '\0';
            const size_t n = std::min<size_t>((c >> 4) + 1, limit - out.size());
            out.append(n, fill);
        }
    }
}

} // namespace chip::winhelp
