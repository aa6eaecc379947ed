// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of help files. A picture file (|bm<n>, an SHG or MRB container) or a picture embedded in topic
// text holds one or more pictures of the same drawing (for screens of different resolutions), each a
// bitmap (DDB or DIB of 1, 4, 8, 16, 24 or 32 bits a pixel, with its palette) or a metafile, packed in one
// of four ways, with optional hotspots. Decoding gives RGBA pixels. Pictures are outside input: every
// read is bounds-checked, sizes are capped, and damage throws WinHelpError.
#pragma once

#include "core/base/Bytes.h"
#include "core/winhelp/WinHelpFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace chip::winhelp {

// Pixels in rows from the top, four bytes each: red, green, blue, alpha.
struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba{};

    // The pixel at (x, y) as 0xRRGGBBAA; (x, y) must lie inside.
    uint32_t Pixel(int x, int y) const {
        const uint8_t* p = &Rgba[(size_t(y) * size_t(Width) + size_t(x)) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    bool Opaque() const;
};

enum class HotspotKind : uint8_t { Jump, Popup, ExternalJump, ExternalPopup, Macro };

// A rectangle of a picture that acts as a link. Target is a context name for Jump and Popup,
// "context>window@file" (parts may be missing) for the external kinds, and the macro for Macro (never run).
struct Hotspot {
    HotspotKind Kind = HotspotKind::Jump;
    bool Visible = true; // outlined when shown
    int X = 0, Y = 0, Width = 0, Height = 0;
    std::string Name{};
    std::string Target{};
    uint32_t Hash = 0; // the context hash of a Jump or Popup

    bool operator==(const Hotspot&) const = default;
};

// What a picture's header says, read without decoding it.
struct PictureHeader {
    uint8_t Type = 0; // PictureType
    uint8_t Packing = 0;
    int Xdpi = 0, Ydpi = 0;
    int BitCount = 0; // 0 for a metafile
    int Width = 0, Height = 0;
};

struct Picture {
    PictureHeader Header;
    bool Transparent = false; // a bitmap whose white shows the window's background (alpha 0)
    // False when a metafile holds a record that is not drawn: Pixels then hold a framed box of its size.
    bool Complete = true;
    Image Pixels;
    std::vector<Hotspot> Hotspots;
};

// Limits against damaged files: the side and the area of a decoded picture, and the unpacked metafile.
constexpr int MaxPictureSide = 8192;
constexpr size_t MaxPicturePixels = size_t(16) << 20;
constexpr size_t MaxMetafileSize = size_t(8) << 20;

class PictureFile {
public:
    // Reads the container's header. Throws WinHelpError when bytes hold no picture.
    explicit PictureFile(ByteSpan bytes);

    size_t Count() const { return offsets_.size(); }
    // Throws WinHelpError for a damaged picture.
    PictureHeader Header(size_t index) const;
    Picture Read(size_t index) const;
    // The picture that suits a screen of dpi dots per inch: the bitmap nearest to that resolution (of
    // those, the one with the most colours), else the first one that can be read.
    size_t Best(int dpi) const;

private:
    ByteSpan bytes_;
    std::vector<uint32_t> offsets_;
};

// The pixels of a DIB as stored in a file or a metafile record: its BITMAPINFOHEADER, palette and rows.
// Throws WinHelpError when they cannot be decoded.
Image DecodeDib(ByteSpan dib);

} // namespace chip::winhelp
