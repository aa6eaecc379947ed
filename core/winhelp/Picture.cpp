// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/winhelp/Picture.h"

#include "core/winhelp/Cursor.h"
#include "core/winhelp/HelpFs.h"
#include "core/winhelp/Lz77.h"
#include "core/winhelp/Metafile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace chip::winhelp {

namespace {
using Palette = std::vector<std::array<uint8_t, 3>>; // R, G, B

// Everything a bitmap's or metafile's header gives after its type and packing bytes.
struct Layout {
    PictureHeader Header;
    int Planes = 1;
    uint32_t ColoursUsed = 0;
    uint32_t ColoursImportant = 0;
    uint32_t UnpackedSize = 0; // metafiles
    uint32_t PackedSize = 0;
    uint32_t HotspotSize = 0;
    uint32_t PackedAt = 0;
    uint32_t HotspotAt = 0;
    size_t PaletteAt = 0;
};

// A metafile's size is given as a metafile picture gives it: in the units of its mapping mode, which for
// the scaled modes (isotropic and anisotropic) are hundredths of a millimetre. Pixels at 96 dpi.
int MetafilePixels(uint16_t mode, uint16_t extent) {
    double perInch;
    switch (mode) {
    case MapMode::Text:
        return extent;
    case MapMode::LoMetric:
        perInch = 254;
        break;
    case MapMode::LoEnglish:
        perInch = 100;
        break;
    case MapMode::HiEnglish:
        perInch = 1000;
        break;
    case MapMode::Twips:
        perInch = 1440;
        break;
    default: // HiMetric, Isotropic, Anisotropic
        perInch = 2540;
        break;
    }
    return int(std::lround(extent * double(MetafileDpi) / perInch));
}

Layout ReadLayout(ByteSpan picture) {
    Cursor c(picture);
    Layout l;
    l.Header.Type = c.U8();
    l.Header.Packing = c.U8();
    if (l.Header.Type == PictureType::Ddb || l.Header.Type == PictureType::Dib) {
        l.Header.Xdpi = int(std::min<uint32_t>(c.CompressedULong(), 100000));
        l.Header.Ydpi = int(std::min<uint32_t>(c.CompressedULong(), 100000));
        l.Planes = c.CompressedUShort();
        l.Header.BitCount = c.CompressedUShort();
        const uint32_t width = c.CompressedULong();
        const uint32_t height = c.CompressedULong();
        if (width > uint32_t(MaxPictureSide) || height > uint32_t(MaxPictureSide))
            throw WinHelpError("a picture is too large (" + std::to_string(width) + " x " +
                               std::to_string(height) + ")");
        l.Header.Width = int(width);
        l.Header.Height = int(height);
        l.ColoursUsed = c.CompressedULong();
        l.ColoursImportant = c.CompressedULong();
    } else if (l.Header.Type == PictureType::Metafile) {
        const uint16_t mode = c.CompressedUShort();
        const uint16_t width = c.U16();
        const uint16_t height = c.U16();
        l.Header.Width = MetafilePixels(mode, width);
        l.Header.Height = MetafilePixels(mode, height);
        l.UnpackedSize = c.CompressedULong();
    } else {
        throw WinHelpError("a picture is of an unknown type (" + std::to_string(l.Header.Type) + ")");
    }
    l.PackedSize = c.CompressedULong();
    l.HotspotSize = c.CompressedULong();
    l.PackedAt = c.U32();
    l.HotspotAt = c.U32();
    l.PaletteAt = c.Pos();
    if (!c.Ok()) throw WinHelpError("a picture's header is cut short");
    if (l.Header.Packing > Packing::Lz77RunLength)
        throw WinHelpError("a picture is packed in an unknown way (" + std::to_string(l.Header.Packing) +
                           ")");
    return l;
}

// Run lengths: a byte n with its top bit set is followed by n & 0x7F bytes to copy, otherwise by one byte
// to repeat n times. Stops at maxOut bytes.
void RunLengthUnpack(ByteSpan in, std::vector<uint8_t>& out, size_t maxOut) {
    // The loop ends when the input runs out or out reaches maxOut; the cap is checked again inside
    // each branch, so a single control byte never pushes out past maxOut.
    for (size_t i = 0; i < in.Size() && out.size() < maxOut;) {
        const uint8_t n = in.U8(i++);
        if (n & 0x80) {
            // The copy is clipped both to the bytes left in the input and to the room left in out.
            // i still moves past the full n & 0x7F, so input cut short ends the loop at the next
            // test.
            const size_t count = std::min<size_t>({size_t(n & 0x7F), in.Size() - i, maxOut - out.size()});
            out.insert(out.end(), in.Data() + i, in.Data() + i + count);
            i += n & 0x7F;
        } else {
            // A repeat byte with nothing after it ends the unpacking instead of reading past the
            // input.
            if (i >= in.Size()) break;
            out.insert(out.end(), std::min<size_t>(n, maxOut - out.size()), in.U8(i++));
        }
    }
}

std::vector<uint8_t> Unpack(ByteSpan picture, const Layout& l, size_t maxOut) {
    // The packed block must lie wholly inside the picture. PackedAt is counted from the picture's
    // own start, not from the start of the container.
    if (!picture.Has(l.PackedAt, l.PackedSize)) throw WinHelpError("a picture's data runs past its end");
    const ByteSpan packed = picture.Sub(l.PackedAt, l.PackedSize);
    std::vector<uint8_t> out;
    // ReadLayout has already rejected packings above Lz77RunLength, so the default case handles
    // only LZ77 followed by run lengths.
    switch (l.Header.Packing) {
    case Packing::None:
        out.assign(packed.Data(), packed.Data() + std::min(packed.Size(), maxOut));
        break;
    case Packing::RunLength:
        RunLengthUnpack(packed, out, maxOut);
        break;
    case Packing::Lz77:
        Lz77Unpack(packed, out, maxOut);
        break;
    default: {
        // Run lengths are at most 64 times shorter than what they stand for.
        std::vector<uint8_t> runs;
        // The run-length stream sitting between the two stages is capped at 64 times maxOut, or at
        // SIZE_MAX when that product would overflow size_t.
        Lz77Unpack(packed, runs, maxOut > SIZE_MAX / 64 ? SIZE_MAX : maxOut * 64);
        // The reader undoes the two stages in the reverse of the writer's order: first LZ77, then
        // run lengths.
        RunLengthUnpack(ByteSpan(runs.data(), runs.size()), out, maxOut);
        break;
    }
    }
    return out;
}

// The colours Windows gives a bitmap without a palette of its own: the 16 of the VGA, and for 256
// colours those followed by a 6 x 6 x 6 cube and a grey ramp.
Palette DefaultPalette(int bits) {
    static constexpr uint8_t Vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                           {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                           {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                           {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    Palette p;
    // Returning early here leaves p unused: a 1-bit bitmap gets just black and white.
    if (bits == 1) return {{0, 0, 0}, {255, 255, 255}};
    for (const auto& c : Vga)
        p.push_back({c[0], c[1], c[2]});
    if (bits == 4) return p;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
    // The grey ramp fills entries 232 to 255, which follow the 16 VGA colours and the 216 colours
    // of the cube. Each grey is (index - 232) * 10 + 8, so the ramp runs 8, 18, 28 and so on up to
    // 238.
    while (p.size() < 256) {
        const uint8_t v = uint8_t((p.size() - 232) * 10 + 8);
        p.push_back({v, v, v});
    }
    return p;
}

// count entries of 4 bytes (blue, green, red, unused) at at.
Palette ReadPalette(ByteSpan b, size_t at, size_t count) {
    // The size check runs before any entry is read. A count of 0 always passes and gives an empty
    // palette.
    if (!b.Has(at, count * 4)) throw WinHelpError("a picture's palette runs past its end");
    Palette p(count);
    for (size_t i = 0; i < count; ++i)
        p[i] = {b.U8(at + 4 * i + 2), b.U8(at + 4 * i + 1), b.U8(at + 4 * i)};
    return p;
}

// Stride is the byte distance from one stored row to the next, padding included. BottomUp says
// that stored row 0 is the bottom of the image.
struct Rows {
    int Width, Height, Bits;
    size_t Stride;
    bool BottomUp;
};

// Turns stored rows into RGBA; rows must hold Stride * Height bytes.
Image ToImage(const Rows& r, ByteSpan rows, const Palette& palette) {
    Image img{r.Width, r.Height, std::vector<uint8_t>(size_t(r.Width) * size_t(r.Height) * 4)};
    const std::array<uint8_t, 3> black{0, 0, 0};
    for (int y = 0; y < r.Height; ++y) {
        // For bottom-up rows, output row y is read from stored row Height - 1 - y.
        const size_t row = size_t(r.BottomUp ? r.Height - 1 - y : y) * r.Stride;
        uint8_t* out = &img.Rgba[size_t(y) * size_t(r.Width) * 4];
        for (int x = 0; x < r.Width; ++x, out += 4) {
            std::array<uint8_t, 3> rgb;
            switch (r.Bits) {
            case 1:
            case 4:
            case 8: {
                // Pixels are packed from the highest bits of each byte. For example, at 4 bits x =
                // 3 gives bit 12: byte 1, shift 8 - 4 - 4 = 0, mask 15, so the pixel is that
                // byte's low nibble.
                const size_t bit = size_t(x) * size_t(r.Bits);
                const uint8_t byte = rows.U8(row + bit / 8);
                const unsigned index = (byte >> (8 - r.Bits - bit % 8)) & ((1u << r.Bits) - 1);
                // An index past the end of the palette, as with a short DIB palette, shows as
                // black.
                rgb = index < palette.size() ? palette[index] : black;
                break;
            }
            case 16: {
                const uint16_t v = rows.U16(row + size_t(x) * 2);
                // Each 5-bit channel of the 5-5-5 value is widened to 8 bits by repeating its top
                // bits, so 31 becomes 255 and 0 stays 0.
                auto five = [](unsigned c) { return uint8_t((c << 3) | (c >> 2)); };
                rgb = {five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31)};
                break;
            }
            default: { // 24 and 32: blue, green, red
                // The pixel's byte width is Bits / 8, which is 3 or 4. A 32-bit pixel's fourth
                // byte is ignored.
                const size_t at = row + size_t(x) * size_t(r.Bits / 8);
                rgb = {rows.U8(at + 2), rows.U8(at + 1), rows.U8(at)};
                break;
            }
            }
            out[0] = rgb[0];
            out[1] = rgb[1];
            out[2] = rgb[2];
            // Every decoded bitmap pixel starts fully opaque; transparency is applied later by
            // PictureFile::Read.
            out[3] = 255;
        }
    }
    return img;
}

bool KnownBits(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Both sides must be positive, neither side may exceed MaxPictureSide, and the area may be at most
// MaxPicturePixels (16 Mi pixels). This keeps the RGBA buffer size within bounds.
void CheckArea(int width, int height) {
    if (width <= 0 || height <= 0) throw WinHelpError("a picture has no size");
    if (width > MaxPictureSide || height > MaxPictureSide ||
        size_t(width) * size_t(height) > MaxPicturePixels)
        throw WinHelpError("a picture is too large (" + std::to_string(width) + " x " +
                           std::to_string(height) + ")");
}

Image DecodeBitmap(ByteSpan picture, const Layout& l) {
    const PictureHeader& h = l.Header;
    CheckArea(h.Width, h.Height);
    const bool dib = h.Type == PictureType::Dib;
    int bits = h.BitCount;
    // A DDB of a 16-colour display may be planar: each row holds one row of one bit per plane for
    // each of its (up to four) planes, the lowest plane first.
    const bool planar = !dib && bits == 1 && l.Planes > 1 && l.Planes <= 4;
    // Only 1, 4, 8, 16, 24 and 32 bits are accepted. More than one plane is allowed only for a
    // 1-bit DDB with 2 to 4 planes.
    if (!KnownBits(bits) || (l.Planes != 1 && !planar))
        throw WinHelpError("a picture has " + std::to_string(l.Planes) + " planes of " +
                           std::to_string(bits) + " bits, which cannot be shown");
    const size_t rowBits = size_t(h.Width) * size_t(bits);
    // DIB rows are padded to 4 bytes and stored from the bottom, DDB rows to 2 bytes from the top.
    const size_t stride = dib ? (rowBits + 31) / 32 * 4 : (rowBits + 15) / 16 * 2;
    // In a planar DDB every image row holds one stored row per plane, so the byte count is
    // multiplied by the number of planes.
    const size_t needed = stride * size_t(h.Height) * size_t(planar ? l.Planes : 1);
    if (planar) {
        // Unpacking stops at needed bytes, so oversized packed data is never expanded in full.
        const std::vector<uint8_t> data = Unpack(picture, l, needed);
        if (data.size() < needed) throw WinHelpError("a picture's data is shorter than its size");
        const Palette vga = DefaultPalette(4);
        Image img{h.Width, h.Height, std::vector<uint8_t>(size_t(h.Width) * size_t(h.Height) * 4)};
        for (int y = 0; y < h.Height; ++y)
            for (int x = 0; x < h.Width; ++x) {
                unsigned index = 0;
                for (int plane = 0; plane < l.Planes; ++plane) {
                    // Plane p of image row y is stored row y * Planes + p. Its bit becomes bit p
                    // of the colour index, which therefore stays below 16 and fits the VGA
                    // palette.
                    const size_t row = (size_t(y) * size_t(l.Planes) + size_t(plane)) * stride;
                    index |= unsigned(data[row + size_t(x) / 8] >> (7 - x % 8) & 1) << plane;
                }
                uint8_t* out = &img.Rgba[(size_t(y) * size_t(h.Width) + size_t(x)) * 4];
                std::copy(vga[index].begin(), vga[index].end(), out);
                out[3] = 255;
            }
        return img;
    }
    Palette palette;
    if (bits <= 8) {
        if (dib) {
            const size_t count =
                l.ColoursUsed == 0 ? size_t(1) << bits : std::min<size_t>(l.ColoursUsed, 256);
            palette = ReadPalette(picture, l.PaletteAt, count);
        } else {
            // A DDB carries no palette, so it takes the Windows default for its bit depth. Bitmaps
            // above 8 bits keep an empty palette because their pixels hold colours directly.
            palette = DefaultPalette(bits);
        }
    }
    const std::vector<uint8_t> data = Unpack(picture, l, needed);
    // Data that unpacks short of the full rows is rejected, so ToImage's row reads stay within
    // data.
    if (data.size() < needed)
        throw WinHelpError("a picture's data is shorter than its size (" + std::to_string(data.size()) +
                           " of " + std::to_string(needed) + " bytes)");
    // The last field passes dib as BottomUp, because DIB rows are stored from the bottom and DDB
    // rows from the top.
    return ToImage({h.Width, h.Height, bits, stride, dib}, ByteSpan(data.data(), data.size()), palette);
}

HotspotKind KindOf(uint8_t command) {
    switch (command) {
    case Command::Popup:
    case Command::PopupWithoutFont:
        return HotspotKind::Popup;
    case Command::Jump:
    case Command::JumpWithoutFont:
        return HotspotKind::Jump;
    case Command::ExternalPopup:
    case Command::ExternalJump: // in hotspots these two are the popups
        return HotspotKind::ExternalPopup;
    case Command::ExternalPopupWithoutFont:
    case Command::ExternalJumpWithoutFont:
        return HotspotKind::ExternalJump;
    default:
        // Any command not listed, including a macro, gives a Macro hotspot.
        return HotspotKind::Macro;
    }
}

std::vector<Hotspot> ReadHotspots(ByteSpan picture, const Layout& l) {
    std::vector<Hotspot> out;
    // A zero size or a zero offset both mean the picture has no hotspots.
    if (l.HotspotSize == 0 || l.HotspotAt == 0) return out;
    if (!picture.Has(l.HotspotAt, l.HotspotSize)) throw WinHelpError("a picture's hotspots run past its end");
    const ByteSpan h = picture.Sub(l.HotspotAt, l.HotspotSize);
    const size_t count = h.U16(HotspotField::Count);
    const size_t macros = h.U32(HotspotField::MacroDataSize);
    // The block holds a fixed header, then count fixed-size entries, then the macro data, then
    // each hotspot's name and target as consecutive strings.
    if (!h.Has(HotspotField::Size, count * HotspotEntryField::Size))
        throw WinHelpError("a picture's hotspot list is cut short");
    size_t text = HotspotField::Size + count * HotspotEntryField::Size;
    // The strings start right after the macro data. If the stated macro size would pass the end of
    // the block, text is pinned to the block's end instead.
    text = macros > h.Size() - text ? h.Size() : text + macros;
    for (size_t i = 0; i < count; ++i) {
        const size_t e = HotspotField::Size + i * HotspotEntryField::Size;
        Hotspot s;
        s.Kind = KindOf(h.U8(e + HotspotEntryField::Kind));
        s.Visible = (h.U8(e + HotspotEntryField::Invisible) & InvisibleHotspot) == 0;
        s.X = h.U16(e + HotspotEntryField::X);
        s.Y = h.U16(e + HotspotEntryField::Y);
        s.Width = h.U16(e + HotspotEntryField::Width);
        s.Height = h.U16(e + HotspotEntryField::Height);
        s.Hash = h.U32(e + HotspotEntryField::Hash);
        s.Name = std::string(h.Text(text));
        text += TextSize(h.Sub(text));
        s.Target = std::string(h.Text(text));
        text += TextSize(h.Sub(text));
        // If text wrapped round to 0 or moved past the block, it is pinned to the end, so later
        // hotspots read from the end rather than from outside the block.
        if (text == 0 || text > h.Size()) text = h.Size();
        out.push_back(std::move(s));
    }
    return out;
}

// A box of the picture's size with a grey frame, for a metafile that cannot be drawn.
Image FramedBox(int width, int height) {
    Image img{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 0)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &img.Rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // Edge pixels are opaque mid grey. The inside is white with alpha 0, so the window's
            // background shows through.
            p[0] = p[1] = p[2] = edge ? 128 : 255;
            p[3] = edge ? 255 : 0;
        }
    return img;
}
} // namespace

bool Image::Opaque() const {
    // Only the alpha bytes are tested, at offsets 3, 7, 11 and so on. An empty image counts as
    // opaque.
    for (size_t i = 3; i < Rgba.size(); i += 4)
        if (Rgba[i] != 255) return false;
    return true;
}

PictureFile::PictureFile(ByteSpan bytes) : bytes_(bytes) {
    const uint16_t magic = bytes.U16(PictureFileField::Magic);
    // Both checks are needed: the fixed header, up to the offset table, must fit, and the magic
    // must be the SHG or the MRB value.
    if (!bytes.Has(0, PictureFileField::Offsets) || (magic != ShgMagic && magic != MrbMagic))
        throw WinHelpError("a picture is not of a known kind");
    const size_t count = bytes.U16(PictureFileField::Count);
    // An empty container is rejected, and the whole table of 4-byte offsets must fit in bytes.
    if (count == 0 || !bytes.Has(PictureFileField::Offsets, 4 * count))
        throw WinHelpError("a picture file's list of pictures is damaged");
    for (size_t i = 0; i < count; ++i) {
        const uint32_t at = bytes.U32(PictureFileField::Offsets + 4 * i);
        // Only each picture's start is checked here. Its fields are bounds-checked when it is
        // read.
        if (at >= bytes.Size()) throw WinHelpError("a picture lies outside its file");
        offsets_.push_back(at);
    }
}

PictureHeader PictureFile::Header(size_t index) const {
    // offsets_.at throws std::out_of_range for an index past Count(), not WinHelpError.
    return ReadLayout(bytes_.Sub(offsets_.at(index))).Header;
}

Picture PictureFile::Read(size_t index) const {
    const ByteSpan picture = bytes_.Sub(offsets_.at(index));
    const Layout l = ReadLayout(picture);
    Picture p;
    p.Header = l.Header;
    // Hotspots are read before the pixels, so damaged hotspots make the whole picture fail even
    // when its pixels could be decoded.
    p.Hotspots = ReadHotspots(picture, l);
    if (l.Header.Type == PictureType::Metafile) {
        CheckArea(l.Header.Width, l.Header.Height);
        const std::vector<uint8_t> wmf = Unpack(
            picture, l, std::min<size_t>(l.UnpackedSize ? l.UnpackedSize : MaxMetafileSize, MaxMetafileSize));
        auto drawn = DrawMetafile(ByteSpan(wmf.data(), wmf.size()), l.Header.Width, l.Header.Height);
        // When DrawMetafile gives nothing, Complete becomes false and the picture is shown as a
        // framed box of its stated size.
        p.Complete = drawn.has_value();
        p.Pixels = drawn ? std::move(*drawn) : FramedBox(l.Header.Width, l.Header.Height);
        return p;
    }
    p.Pixels = DecodeBitmap(picture, l);
    // A ColoursImportant equal to the TransparentColours marker flags the bitmap as transparent.
    // Exactly pure white pixels (255, 255, 255) then get alpha 0.
    p.Transparent = l.ColoursImportant == TransparentColours;
    if (p.Transparent)
        for (size_t i = 0; i < p.Pixels.Rgba.size(); i += 4)
            if (p.Pixels.Rgba[i] == 255 && p.Pixels.Rgba[i + 1] == 255 && p.Pixels.Rgba[i + 2] == 255)
                p.Pixels.Rgba[i + 3] = 0;
    return p;
}

size_t PictureFile::Best(int dpi) const {
    size_t best = SIZE_MAX;
    long bestDistance = 0;
    int bestBits = 0;
    size_t firstReadable = SIZE_MAX;
    for (size_t i = 0; i < offsets_.size(); ++i) {
        PictureHeader h;
        try {
            // A picture whose header cannot be read is skipped, so a single damaged picture does
            // not stop another one being chosen.
            h = Header(i);
        } catch (const WinHelpError&) {
            continue;
        }
        if (firstReadable == SIZE_MAX) firstReadable = i;
        // A metafile is never chosen as best, but it can still be the first readable picture,
        // which is the fallback.
        if (h.Type == PictureType::Metafile) continue;
        const long distance =
            std::labs(long(h.Xdpi ? h.Xdpi : dpi) - dpi) + std::labs(long(h.Ydpi ? h.Ydpi : dpi) - dpi);
        if (best == SIZE_MAX || distance < bestDistance ||
            (distance == bestDistance && h.BitCount > bestBits)) {
            best = i;
            bestDistance = distance;
            bestBits = h.BitCount;
        }
    }
    if (best != SIZE_MAX) return best;
    // Index 0 is returned when no header is readable, so Read(Best(dpi)) then throws rather than
    // Best failing.
    return firstReadable == SIZE_MAX ? 0 : firstReadable;
}

Image DecodeDib(ByteSpan dib) {
    // BITMAPINFOHEADER: size, width, height (negative: rows from the top), planes, bits, compression,
    // image size, two resolutions, colours used, colours important.
    const uint32_t headerSize = dib.U32(0);
    // The header may be longer than the 40-byte BITMAPINFOHEADER. The palette always starts at
    // headerSize.
    if (headerSize < 40 || !dib.Has(0, headerSize)) throw WinHelpError("a bitmap's header is damaged");
    const int32_t width = int32_t(dib.U32(4));
    const int32_t height = int32_t(dib.U32(8));
    const int bits = dib.U16(14);
    const uint32_t compression = dib.U32(16);
    const uint32_t used = dib.U32(32);
    // Only uncompressed data with a single plane and a known bit depth is accepted.
    if (compression != 0 || !KnownBits(bits) || dib.U16(12) != 1)
        throw WinHelpError("a bitmap is packed in a way that cannot be shown");
    // INT32_MIN is rejected because std::abs cannot negate it.
    if (width <= 0 || height == 0 || height == INT32_MIN) throw WinHelpError("a bitmap has no size");
    const int rows = std::abs(height);
    CheckArea(width, rows);
    // Capping the count of used colours at 65536 keeps entries * 4, used to find the rows, small.
    if (used > 65536) throw WinHelpError("a bitmap's palette is damaged");
    // A palette may come with more than 8 bits a pixel too; it is skipped then.
    const size_t entries = bits <= 8 && used == 0 ? size_t(1) << bits : used;
    // At most 256 entries are read for 8 bits or fewer. Above 8 bits none are read, though any
    // stated entries are still skipped when the rows are located.
    const Palette palette = ReadPalette(dib, headerSize, bits <= 8 ? std::min<size_t>(entries, 256) : 0);
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    const size_t at = headerSize + entries * 4;
    if (!dib.Has(at, stride * size_t(rows))) throw WinHelpError("a bitmap's rows run past its end");
    // A positive height means rows stored from the bottom, as in a file. A negative one means rows
    // from the top.
    return ToImage({width, rows, bits, stride, height > 0}, dib.Sub(at), palette);
}

} // namespace chip::winhelp
