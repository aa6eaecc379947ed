// SPDX-License-Identifier: GPL-3.0-or-later
// The picture half of the help writer: SHG and MRB containers of bitmaps and metafiles, packed in each
// of the four ways, and the metafiles of picture fixtures.
#include "core/base/Bytes.h"
#include "core/winhelp/CompressedInts.h"
#include "core/winhelp/Lz77.h"
#include "core/winhelp/WinHelpFile.h"
#include "core/winhelp/WinHelpWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace chip::winhelp {

namespace {
using Buffer = std::vector<uint8_t>;

// Run lengths: repeats of three or more bytes as (count, byte), the rest as (0x80 | count, bytes).
Buffer RunLengthPack(const Buffer& in) {
    Buffer out;
    size_t i = 0;
    while (i < in.size()) {
        size_t run = 1;
        // A run stops at 127 repeats, because the count must fit in the low seven bits of the
        // control byte.
        while (i + run < in.size() && run < 127 && in[i + run] == in[i])
            ++run;
        // Runs of only one or two equal bytes are cheaper kept as literals. For example, AAAAB
        // packs as (4, A) then (0x81, B).
        if (run >= 3) {
            out.push_back(uint8_t(run));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        size_t literal = 0;
        while (i + literal < in.size() && literal < 127) {
            const size_t at = i + literal;
            // A literal stretch ends just before three equal bytes, so that they can start a run.
            // The stretch always holds at least one byte, because the run just measured was
            // shorter than three.
            if (at + 2 < in.size() && in[at] == in[at + 1] && in[at] == in[at + 2]) break;
            ++literal;
        }
        out.push_back(uint8_t(0x80 | literal));
        out.insert(out.end(), in.begin() + long(i), in.begin() + long(i + literal));
        i += literal;
    }
    return out;
}

Buffer Pack(const Buffer& data, uint8_t packing) {
    Buffer runs =
        packing == Packing::RunLength || packing == Packing::Lz77RunLength ? RunLengthPack(data) : data;
    if (packing != Packing::Lz77 && packing != Packing::Lz77RunLength) return runs;
    Buffer out;
    Lz77Pack(ByteSpan(runs.data(), runs.size()), out);
    return out;
}

// The rows of a bitmap as stored: DIB rows from the bottom padded to 4 bytes, DDB rows from the top padded
// to 2 bytes; pixels packed from the highest bits of each byte, 24 bits as blue, green, red.
Buffer Rows(const BitmapSpec& b) {
    const bool dib = b.Type == PictureType::Dib;
    const size_t rowBits = size_t(b.Width) * size_t(b.BitCount);
    const size_t stride = dib ? (rowBits + 31) / 32 * 4 : (rowBits + 15) / 16 * 2;
    const size_t planes = size_t(std::max(1, b.Planes));
    Buffer out(stride * size_t(b.Height) * planes, 0);
    // The pixel count must be exactly Width * Height; anything else throws std::invalid_argument.
    if (b.Pixels.size() != size_t(b.Width) * size_t(b.Height))
        throw std::invalid_argument("help writer: a bitmap's pixels do not match its size");
    if (planes > 1) {
        // Each row: one row of bits for each plane, the lowest plane first.
        for (int y = 0; y < b.Height; ++y)
            for (size_t plane = 0; plane < planes; ++plane)
                for (int x = 0; x < b.Width; ++x)
                    if (b.Pixels[size_t(y) * size_t(b.Width) + size_t(x)] >> plane & 1)
                        out[(size_t(y) * planes + plane) * stride + size_t(x) / 8] |=
                            uint8_t(0x80 >> (x % 8));
        return out;
    }
    for (int y = 0; y < b.Height; ++y) {
        uint8_t* row = &out[size_t(dib ? b.Height - 1 - y : y) * stride];
        for (int x = 0; x < b.Width; ++x) {
            const uint32_t v = b.Pixels[size_t(y) * size_t(b.Width) + size_t(x)];
            if (b.BitCount == 24) {
                // A pixel given as 0xRRGGBB is stored low byte first, which is blue, green, red.
                row[3 * x] = uint8_t(v);
                row[3 * x + 1] = uint8_t(v >> 8);
                row[3 * x + 2] = uint8_t(v >> 16);
            } else {
                const size_t bit = size_t(x) * size_t(b.BitCount);
                // The value is masked to BitCount bits and ORed into place in the zeroed row, the
                // highest bits of each byte first, as ToImage reads it.
                row[bit / 8] |= uint8_t((v & ((1u << b.BitCount) - 1)) << (8 - b.BitCount - bit % 8));
            }
        }
    }
    return out;
}

Buffer Hotspots(const std::vector<HotspotSpec>& spots) {
    if (spots.empty()) return {};
    // The block starts with a single byte of 1, then the count and the size of the macro data,
    // which is always 0 here. The strings therefore follow the entries directly.
    Buffer b{1};
    PutU16(b, uint16_t(spots.size()));
    PutU32(b, 0); // no macro data
    for (const HotspotSpec& s : spots) {
        // The table is indexed by HotspotKind's order: Jump, Popup, ExternalJump, ExternalPopup,
        // Macro. Each command is one that KindOf reads back as the same kind.
        static constexpr uint8_t Kinds[] = {Command::Jump, Command::Popup, Command::ExternalJumpWithoutFont,
                                            Command::ExternalPopup, Command::Macro};
        b.push_back(Kinds[size_t(s.Kind)]);
        b.push_back(s.Visible ? 0 : InvisibleHotspot);
        // Each entry is the kind, the invisible flag, a zero byte, X, Y, Width, Height and a
        // 32-bit hash.
        b.push_back(0);
        PutU16(b, uint16_t(s.X));
        PutU16(b, uint16_t(s.Y));
        PutU16(b, uint16_t(s.Width));
        PutU16(b, uint16_t(s.Height));
        const bool hashed = s.Kind == HotspotKind::Jump || s.Kind == HotspotKind::Popup;
        // Only Jump and Popup carry the context hash of their target; every other kind gets 1.
        PutU32(b, hashed ? uint32_t(WinHelpFile::ContextHash(s.Target)) : 1);
    }
    // Names and targets come after all the entries, in entry order, each ended by a zero byte.
    // This matches the order ReadHotspots walks them.
    for (const HotspotSpec& s : spots) {
        b.insert(b.end(), s.Name.begin(), s.Name.end());
        b.push_back(0);
        b.insert(b.end(), s.Target.begin(), s.Target.end());
        b.push_back(0);
    }
    return b;
}

Buffer OnePicture(const BitmapSpec& b) {
    const bool metafile = b.Type == PictureType::Metafile;
    const Buffer raw = metafile ? b.Metafile : Rows(b);
    const Buffer data = Pack(raw, b.Packing);
    const Buffer spots = Hotspots(b.Hotspots);
    Buffer head{b.Type, b.Packing};
    if (metafile) {
        // Scaled to the picture's size, which is given in hundredths of a millimetre.
        PutCompressedUShort(head, MapMode::Anisotropic);
        // Pixels at MetafileDpi become hundredths of a millimetre, so at 96 dpi a 96-pixel side is
        // written as 2540. MetafilePixels turns that back into 96.
        PutU16(head, uint16_t(std::lround(b.Width * 2540.0 / MetafileDpi)));
        PutU16(head, uint16_t(std::lround(b.Height * 2540.0 / MetafileDpi)));
        PutCompressedULong(head, uint32_t(raw.size()));
    } else {
        PutCompressedULong(head, uint32_t(b.Dpi));
        PutCompressedULong(head, uint32_t(b.Dpi));
        PutCompressedUShort(head, uint16_t(std::max(1, b.Planes)));
        PutCompressedUShort(head, uint16_t(b.BitCount));
        PutCompressedULong(head, uint32_t(b.Width));
        PutCompressedULong(head, uint32_t(b.Height));
        PutCompressedULong(head,
                           uint32_t(b.BitCount <= 8 && b.Type == PictureType::Dib ? b.Palette.size() : 0));
        // ColoursImportant carries the transparency marker that PictureFile::Read tests.
        PutCompressedULong(head, b.Transparent ? TransparentColours : 0);
    }
    PutCompressedULong(head, uint32_t(data.size()));
    PutCompressedULong(head, uint32_t(spots.size()));
    Buffer palette;
    if (!metafile && b.Type == PictureType::Dib && b.BitCount <= 8)
        for (uint32_t c : b.Palette)
            PutU32(palette, c & 0xFFFFFF); // as bytes: blue, green, red, 0
    // The 8 counts the two 32-bit offsets not yet written. The packed data then begins just after
    // them and the palette, so the palette sits where the reader's PaletteAt points.
    const uint32_t dataAt = uint32_t(head.size() + 8 + palette.size());
    PutU32(head, dataAt);
    // An offset of 0 marks no hotspots, as ReadHotspots expects. Otherwise the hotspots follow the
    // packed data.
    PutU32(head, spots.empty() ? 0 : uint32_t(dataAt + data.size()));
    head.insert(head.end(), palette.begin(), palette.end());
    head.insert(head.end(), data.begin(), data.end());
    head.insert(head.end(), spots.begin(), spots.end());
    return head;
}
} // namespace

std::vector<uint8_t> PictureBytes(const PictureSpec& picture) {
    Buffer out;
    PutU16(out, picture.MultiResolution ? MrbMagic : ShgMagic);
    PutU16(out, uint16_t(picture.Pictures.size()));
    // The offset table is reserved first. Each entry is then filled with the container's current
    // length, just before that picture is appended.
    out.resize(out.size() + 4 * picture.Pictures.size());
    for (size_t i = 0; i < picture.Pictures.size(); ++i) {
        SetU32(out, PictureFileField::Offsets + 4 * i, uint32_t(out.size()));
        const Buffer one = OnePicture(picture.Pictures[i]);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

BitmapSpec BitmapOf(const Image& image) {
    BitmapSpec b;
    b.BitCount = 24;
    b.Width = image.Width;
    b.Height = image.Height;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            b.Pixels.push_back(image.Pixel(x, y) >> 8);
    return b;
}

// --- metafiles -----------------------------------------------------------------------------------------

MetafileWriter::MetafileWriter(int width, int height) {
    Record(Metafile::SetWindowOrg, {0, 0});
    // Metafile parameters are stored last first, so height comes before width, and y before x in
    // the records below.
    Record(Metafile::SetWindowExt, {uint16_t(height), uint16_t(width)});
}

MetafileWriter& MetafileWriter::Record(uint16_t function, const std::vector<uint16_t>& words) {
    // Record sizes are counted in 16-bit words: two for the size, one for the function, plus the
    // parameters.
    const uint32_t size = uint32_t(3 + words.size());
    PutU32(records_, size);
    PutU16(records_, function);
    for (uint16_t w : words)
        PutU16(records_, w);
    // The largest record is tracked because the header written by Bytes must state it.
    largest_ = std::max(largest_, size);
    return *this;
}

MetafileWriter& MetafileWriter::Select(uint16_t function, const std::vector<uint16_t>& words) {
    // Each new object takes the next slot; the previous one of its kind stays until the end.
    Record(function, words);
    // Each object is selected as the next index, and none is ever deleted. objects_ therefore ends
    // up as the object count the header states.
    return Record(Metafile::SelectObject, {objects_++});
}

MetafileWriter& MetafileWriter::Pen(int width, uint32_t colour, uint16_t style) {
    return Select(Metafile::CreatePenIndirect,
                  {style, uint16_t(width), 0, uint16_t((colour >> 16 & 0xFF) | (colour & 0xFF00)),
                   uint16_t(colour & 0xFF)});
}
MetafileWriter& MetafileWriter::Brush(uint32_t colour, uint16_t style, uint16_t hatch) {
    return Select(Metafile::CreateBrushIndirect, {style, uint16_t((colour >> 16 & 0xFF) | (colour & 0xFF00)),
                                                  uint16_t(colour & 0xFF), hatch});
}
MetafileWriter& MetafileWriter::Font(int height, bool bold) {
    // The height is negated, and the weight is 700 for bold and 400 otherwise. The other fields
    // are zero.
    std::vector<uint16_t> words = {uint16_t(-height), 0, 0, 0, uint16_t(bold ? 700 : 400), 0, 0, 0, 0};
    // Sixteen zero words add a 32-byte face name that is all zeros.
    words.resize(9 + 16, 0); // the face name: empty
    return Select(Metafile::CreateFontIndirect, words);
}
MetafileWriter& MetafileWriter::TextColour(uint32_t colour) {
    return Record(Metafile::SetTextColor,
                  {uint16_t((colour >> 16 & 0xFF) | (colour & 0xFF00)), uint16_t(colour & 0xFF)});
}
MetafileWriter& MetafileWriter::Line(int x0, int y0, int x1, int y1) {
    Record(Metafile::MoveTo, {uint16_t(y0), uint16_t(x0)});
    return Record(Metafile::LineTo, {uint16_t(y1), uint16_t(x1)});
}
MetafileWriter& MetafileWriter::Rectangle(int left, int top, int right, int bottom) {
    return Record(Metafile::Rectangle, {uint16_t(bottom), uint16_t(right), uint16_t(top), uint16_t(left)});
}
MetafileWriter& MetafileWriter::Ellipse(int left, int top, int right, int bottom) {
    return Record(Metafile::Ellipse, {uint16_t(bottom), uint16_t(right), uint16_t(top), uint16_t(left)});
}
MetafileWriter& MetafileWriter::Polygon(const std::vector<std::pair<int, int>>& points) {
    std::vector<uint16_t> words{uint16_t(points.size())};
    // Polygon points are written as x then y, unlike the reversed order of the other records.
    for (auto [x, y] : points) {
        words.push_back(uint16_t(x));
        words.push_back(uint16_t(y));
    }
    return Record(Metafile::Polygon, words);
}
MetafileWriter& MetafileWriter::Text(int x, int y, std::string_view text) {
    std::vector<uint16_t> words{uint16_t(text.size())};
    for (size_t i = 0; i < text.size(); i += 2)
        words.push_back(uint16_t(uint8_t(text[i]) | (i + 1 < text.size() ? uint8_t(text[i + 1]) << 8 : 0)));
    words.push_back(uint16_t(y));
    words.push_back(uint16_t(x));
    return Record(Metafile::TextOut, words);
}

std::vector<uint8_t> MetafileWriter::Bytes() const {
    Buffer out;
    PutU16(out, 1); // in memory
    PutU16(out, Metafile::HeaderSize / 2);
    PutU16(out, 0x0300);
    // The total size is given in words: the header plus the records, plus 3 for the end record
    // appended below.
    PutU32(out, uint32_t((Metafile::HeaderSize + records_.size()) / 2 + 3));
    PutU16(out, objects_);
    PutU32(out, largest_);
    PutU16(out, 0);
    out.insert(out.end(), records_.begin(), records_.end());
    // The end record is a bare record of 3 words holding the Eof function.
    PutU32(out, 3); // the end record
    PutU16(out, Metafile::Eof);
    return out;
}

} // namespace chip::winhelp
