// SPDX-License-Identifier: GPL-3.0-or-later
// A small rasteriser for metafile pictures: filled polygons (alternate or winding), wide lines, text in
// a built-in pixel font, and scaled images, on an RGBA image. Coordinates are pixels; everything is
// clipped to the image. Work is capped so that a damaged picture cannot keep it busy for long.
#pragma once

#include "core/winhelp/Picture.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace chip::winhelp {

struct Point {
    double X = 0, Y = 0;
};

// 0xRRGGBB.
using Rgb = uint32_t;

// The outline of an axis-parallel rectangle, and of an ellipse as a polygon of points corners (at least
// 16, more for larger ones when points is 0).
std::vector<Point> RectanglePoints(double x0, double y0, double x1, double y1);
std::vector<Point> EllipsePoints(Point centre, double rx, double ry, int points = 0);

// How a fill is patterned: solid, or one of the hatch patterns of Windows brushes.
enum class Hatch : uint8_t {
    Solid,
    Horizontal,
    Vertical,
    ForwardDiagonal,
    BackwardDiagonal,
    Cross,
    DiagonalCross
};

class Canvas {
public:
    // Pixels are painted until this many have been touched; then Exhausted() holds and painting stops.
    static constexpr size_t Budget = size_t(64) << 20;

    Canvas(int width, int height); // transparent white
    Image& Pixels() { return image_; }
    bool Exhausted() const { return spent_ > Budget; }

    // Fills the polygons (each closed) together, by the alternate (even-odd) or winding rule.
    void Fill(const std::vector<std::vector<Point>>& polygons, bool winding, Rgb colour,
              Hatch hatch = Hatch::Solid);
    // A line of width pixels (at least one) through the points, closed when closed is set.
    void Stroke(const std::vector<Point>& points, double width, Rgb colour, bool closed = false);
    // Text with its top left at (x, y), cellHeight pixels high; returns its width.
    double Text(double x, double y, std::string_view text, double cellHeight, Rgb colour, bool bold = false,
                bool measureOnly = false);
    // image scaled into the rectangle.
    void Draw(const Image& image, double x, double y, double width, double height);

    // The pixel font's proportions: cell width and ascent per unit of cell height.
    static double CharWidth(double cellHeight);
    static double Ascent(double cellHeight);

private:
    void Plot(int x, int y, Rgb colour);
    Image image_;
    size_t spent_ = 0;
};

} // namespace chip::winhelp
