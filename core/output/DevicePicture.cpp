// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/DevicePicture.h"

#include "core/winhelp/Canvas.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>

namespace chip::winhelp {

namespace {
// The picture's colours, which are its palette too.
constexpr Rgb White = 0xFFFFFF, Black = 0x000000, Socket = 0xC8C8C8, SocketEdge = 0x606060, Pin1 = 0xD00000,
              Board = 0x2E7D4F, Lead = 0xB0B0B0, Body = 0x383838, Label = 0x00308C, Mark = 0xFFFFFF;
// A colour's position here is its palette index. Mark has the same value as White, so it is found
// at index 0.
constexpr std::array<Rgb, 9> Colours = {White, Black, Socket, SocketEdge, Pin1, Board, Lead, Body, Label};

// The ZIF socket: its body, 24 holes a side 0.6 inch apart, and the lever.
constexpr double SocketLeft = 10, SocketTop = 10, SocketRight = 150, SocketBottom = 140;
// Hole centres sit at x 24 and 136, with the first row at y 18 and rows 5 apart, so the 24 rows
// run from 18 to 133.
constexpr double HoleLeft = 24, HoleRight = 136, HoleTop = 18, HolePitch = 5;

std::vector<Point> Box(double x0, double y0, double x1, double y1) {
    return RectanglePoints(x0, y0, x1, y1);
}
// The circle is drawn as a 16-point polygon.
std::vector<Point> Disc(double cx, double cy, double r) {
    return EllipsePoints({cx, cy}, r, r, 16);
}

// The socket is drawn first, so any package or board drawn later covers it.
void DrawSocket(Canvas& c) {
    c.Fill({Box(SocketLeft, SocketTop, SocketRight, SocketBottom)}, false, Socket);
    c.Stroke(Box(SocketLeft, SocketTop, SocketRight, SocketBottom), 1, SocketEdge, true);
    // 24 rows of 2 holes each, every hole a 3-by-3 square centred on its position.
    for (int i = 0; i < 24; ++i)
        for (double x : {HoleLeft, HoleRight})
            c.Fill({Box(x - 1.5, HoleTop + i * HolePitch - 1.5, x + 1.5, HoleTop + i * HolePitch + 1.5)},
                   false, SocketEdge);
    // The lever runs beside the body's right edge, with a black knob just below its lower end.
    c.Fill({Box(SocketRight + 2, 24, SocketRight + 7, 128)}, false, SocketEdge); // the lever
    c.Fill({Disc(SocketRight + 4.5, 130, 4)}, false, Black);
}

// Dual in line: n / 2 leads a side at the socket's hole pitch, from its first row of holes.
Point DrawDip(Canvas& c, int pins) {
    // Rows per side are pins / 2, held to 2..24: DIP8 gives 4, DIP48 gives 24, and a name without
    // digits gives 2.
    const int side = std::clamp(pins / 2, 2, 24);
    // Over 24 pins, the body spans almost the full width between the hole columns (30 to 130);
    // otherwise it spans 48 to 112.
    const bool wide = pins > 24;
    const double left = wide ? HoleLeft + 6 : 48, right = wide ? HoleRight - 6 : 112;
    // The body reaches 4 past the first and last lead rows. For DIP8 that is y 14 to 18 + 3 * 5 +
    // 4 = 37.
    const double top = HoleTop - 4, bottom = HoleTop + (side - 1) * HolePitch + 4;
    for (int i = 0; i < side; ++i) {
        const double y = HoleTop + i * HolePitch;
        c.Fill({Box(left - 5, y - 1.5, left, y + 1.5)}, false, Lead);
        c.Fill({Box(right, y - 1.5, right + 5, y + 1.5)}, false, Lead);
    }
    c.Fill({Box(left, top, right, bottom)}, false, Body);
    c.Fill({Disc((left + right) / 2, top, 4)}, false, Socket); // the notch at pin 1's end
    c.Fill({Disc(left + 6, top + 6, 2.5)}, false, Mark);
    // Pin 1 is the first lead on the left, in the socket's first row.
    return {left - 3, HoleTop};
}

// Packages that need a converter: a board in the socket's upper rows, the package on it.
void DrawBoard(Canvas& c) {
    // The board covers both hole columns from above the first row down to y 100.
    c.Fill({Box(HoleLeft - 4, HoleTop - 5, HoleRight + 4, 100)}, false, Board);
    c.Stroke(Box(HoleLeft - 4, HoleTop - 5, HoleRight + 4, 100), 1, Black, true);
}

Point DrawSmallDual(Canvas& c, int pins, bool leadsOnShortSides) {
    DrawBoard(c);
    // Pitch is at most 3 and shrinks so that all leads fit in 60. SOIC8 gives side 4, pitch 3 and
    // half 4 * 3 / 2 + 2 = 8, so the body spans y 49 to 65.
    const int side = std::clamp(pins / 2, 2, 28);
    const double pitch = std::min(3.0, 60.0 / side);
    const double cx = 80, cy = 57, half = side * pitch / 2 + 2;
    // Leads on the short sides make the body wider: 44 across instead of 28.
    const double across = leadsOnShortSides ? 22 : 14;
    const double x0 = cx - across, x1 = cx + across, y0 = cy - half, y1 = cy + half;
    for (int i = 0; i < side; ++i) {
        // Leads start 2 below the body's top, with each lead centred in its pitch.
        const double y = y0 + 2 + (i + 0.5) * pitch;
        c.Fill({Box(x0 - 4, y - pitch / 3, x0, y + pitch / 3)}, false, Lead);
        c.Fill({Box(x1, y - pitch / 3, x1 + 4, y + pitch / 3)}, false, Lead);
    }
    c.Fill({Box(x0, y0, x1, y1)}, false, Body);
    c.Fill({Disc(x0 + 4, y0 + 4, 2)}, false, Mark);
    return {x0 - 2, y0 + 2 + pitch / 2};
}

Point DrawQuad(Canvas& c, int pins, bool plcc) {
    DrawBoard(c);
    // Leads per side are pins / 4, held to 2..52. PLCC32 gives 8 a side at pitch (60 - 8) / 8 =
    // 6.5.
    const int side = std::clamp(pins / 4, 2, 52);
    const double size = 60, pitch = (size - 8) / side, cx = 80, cy = 57;
    const double x0 = cx - size / 2, y0 = cy - size / 2, x1 = cx + size / 2, y1 = cy + size / 2;
    for (int i = 0; i < side; ++i) {
        // Half the lead width is a third of the pitch, and never below 0.8.
        const double t = 4 + (i + 0.5) * pitch, w = std::max(0.8, pitch / 3);
        c.Fill({Box(x0 + t - w, y0 - 4, x0 + t + w, y0)}, false, Lead);
        c.Fill({Box(x0 + t - w, y1, x0 + t + w, y1 + 4)}, false, Lead);
        c.Fill({Box(x0 - 4, y0 + t - w, x0, y0 + t + w)}, false, Lead);
        c.Fill({Box(x1, y0 + t - w, x1 + 4, y0 + t + w)}, false, Lead);
    }
    c.Fill({Box(x0, y0, x1, y1)}, false, Body);
    // A PLCC's pin 1 is in the middle of its top side, a QFP's at the corner.
    const Point pin1 = plcc ? Point{cx, y0 - 2} : Point{x0 + 4, y0 - 2};
    // The moulded mark sits on the body, 8 below the pin 1 point.
    c.Fill({Disc(pin1.X, pin1.Y + 8, 2.5)}, false, Mark);
    return pin1;
}

Point DrawGrid(Canvas& c, int balls) {
    DrawBoard(c);
    // The grid is the rounded square root of the ball count, held to 2..12: BGA100 gives 10 by 10,
    // and 150 balls give 12.
    const int side = std::clamp(int(std::lround(std::sqrt(double(balls)))), 2, 12);
    const double size = 64, cx = 80, cy = 57, x0 = cx - size / 2, y0 = cy - size / 2;
    c.Fill({Box(x0, y0, x0 + size, y0 + size)}, false, Body);
    const double pitch = (size - 8) / side;
    for (int r = 0; r < side; ++r)
        for (int k = 0; k < side; ++k)
            c.Fill({Disc(x0 + 4 + (k + 0.5) * pitch, y0 + 4 + (r + 0.5) * pitch, std::max(1.0, pitch / 3))},
                   false, r == 0 && k == 0 ? Pin1 : Lead);
    return {x0 + 4 + pitch / 2, y0 + 4 + pitch / 2};
}

// Every digit in the name, read in order, forms one number, capped at 100000. "DIP8" gives 8, and
// a name with no digits gives 0.
int PinCount(std::string_view package) {
    int n = 0;
    for (char ch : package)
        if (std::isdigit(static_cast<unsigned char>(ch))) n = std::min(n * 10 + (ch - '0'), 100000);
    return n;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}
} // namespace

BitmapSpec DevicePicture(std::string_view package, const std::string& popupContext) {
    Canvas c(DevicePictureWidth, DevicePictureHeight);
    DrawSocket(c);
    const int pins = PinCount(package);
    std::optional<Point> pin1;
    std::string_view how = "in the socket";
    // Prefixes are tested in this order, and "SO" matches any name that begins with those letters.
    // An unknown package draws only the socket, keeps "in the socket", and gets no pin 1 mark or
    // hotspot.
    if (StartsWith(package, "DIP") || StartsWith(package, "CDIP") || StartsWith(package, "PDIP")) {
        pin1 = DrawDip(c, pins);
    } else if (StartsWith(package, "SOIC") || StartsWith(package, "SO") || StartsWith(package, "TSSOP")) {
        pin1 = DrawSmallDual(c, pins, false);
        how = "on converter";
    } else if (StartsWith(package, "TSOP")) {
        pin1 = DrawSmallDual(c, pins, true);
        how = "on converter";
    } else if (StartsWith(package, "PLCC")) {
        pin1 = DrawQuad(c, pins, true);
        how = "on converter";
    } else if (StartsWith(package, "QFP") || StartsWith(package, "TQFP") || StartsWith(package, "LQFP") ||
               StartsWith(package, "QFN")) {
        pin1 = DrawQuad(c, pins, false);
        how = "on converter";
    } else if (StartsWith(package, "BGA")) {
        pin1 = DrawGrid(c, pins);
        how = "on converter";
    }
    constexpr double TextLeft = 166;
    // The name is cut to 13 characters so that it fits in the 98 pixels to the right of the
    // socket.
    c.Text(TextLeft, 12, package.empty() ? "no package" : package.substr(0, 13), 12, Black, true);
    c.Text(TextLeft, 30, how, 12, Label);
    if (pin1) {
        // The mark of pin 1, and a line from its label to it.
        c.Fill({Disc(pin1->X, pin1->Y, 3)}, false, Pin1);
        // The line runs from beside the "pin 1" label to just right of the mark.
        c.Stroke({{TextLeft - 2, 64}, {pin1->X + 4, pin1->Y}}, 1, Pin1);
        c.Text(TextLeft, 58, "pin 1", 12, Pin1, true);
        c.Text(TextLeft, 76, "at the end", 12, Label);
        c.Text(TextLeft, 90, "nearest the", 12, Label);
        c.Text(TextLeft, 104, "lever", 12, Label);
    }

    BitmapSpec b;
    // Four bits give 16 palette entries, enough for the nine colours.
    b.BitCount = 4;
    b.Width = DevicePictureWidth;
    b.Height = DevicePictureHeight;
    b.Packing = Packing::Lz77RunLength;
    b.Palette.assign(Colours.begin(), Colours.end());
    const Image& img = c.Pixels();
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            const uint32_t v = img.Pixel(x, y);
            // A pixel whose low byte is zero counts as white; otherwise its upper 24 bits are its
            // colour.
            const Rgb rgb = (v & 0xFF) ? v >> 8 : White;
            // A colour not in the palette makes find return the end, index 9; the modulo turns
            // that into 0, which is white.
            b.Pixels.push_back(uint32_t(std::find(Colours.begin(), Colours.end(), rgb) - Colours.begin()) %
                               Colours.size());
        }
    if (pin1)
        b.Hotspots.push_back(
            {HotspotKind::Popup, int(pin1->X) - 8, int(pin1->Y) - 8, 16, 16, popupContext, true, "Pin 1"});
    return b;
}

} // namespace chip::winhelp
