// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/winhelp/Metafile.h"

#include "core/winhelp/Canvas.h"
#include "core/winhelp/HelpFs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace chip::winhelp {

namespace {
namespace Wmf = Metafile;

using namespace Metafile::Value;
namespace Align = Metafile::TextAlign;

// Packs three bytes into one value with the first byte highest, so the bytes 0x11, 0x22, 0x33 give
// 0x112233; any fourth byte of the colour is not read.
Rgb ColourRef(ByteSpan b, size_t at) {
    return Rgb(b.U8(at)) << 16 | Rgb(b.U8(at + 1)) << 8 | b.U8(at + 2);
}

// Width is in logical units and is scaled to pixels when drawn; a Style equal to NullPen draws no
// outline or line.
struct Pen {
    uint16_t Style = 0;
    int Width = 0;
    Rgb Colour = 0;
};
// Hatch picks one of the six hatch patterns in Shape, but only when Style is HatchedBrush; the
// default is a solid white brush.
struct Brush {
    uint16_t Style = 0;
    Rgb Colour = 0xFFFFFF;
    uint16_t Hatch = 0;
};
// Height is in logical units; a Height of 0 makes TextAt use a 12-pixel cell, and Bold is set from
// the weight when the font is created.
struct Font {
    int Height = 0;
    bool Bold = false;
};
// One slot of the object table that SelectObject and DeleteObject index; only the member that
// matches Kind is meaningful, None marks a free slot, and Other holds palettes so that they still
// take an index.
struct Object {
    enum Kind { None, PenObject, BrushObject, FontObject, Other } Kind = None;
    Pen P{};
    Brush B{};
    Font F{};
};

// Everything SaveDc copies and RestoreDc brings back; the window origin and extent map logical
// coordinates to pixels, and Position is kept already in pixels.
struct State {
    double WindowX = 0, WindowY = 0, WindowWidth = 1, WindowHeight = 1;
    Pen P{};
    Brush B{};
    Font F{};
    Rgb TextColour = 0, BackColour = 0xFFFFFF;
    uint16_t BackMode = OpaqueBackground, TextAlign = 0, FillMode = 1;
    Point Position{};
};

class Player {
public:
    // The window extent starts equal to the picture's size, so a metafile that never sets its
    // window draws one logical unit per pixel.
    Player(int width, int height) : canvas_(width, height), width_(width), height_(height) {
        state_.WindowWidth = width;
        state_.WindowHeight = height;
    }

    // Skips the placeable header when its magic is present, checks the standard header, then plays
    // records until Eof or until too few bytes remain for another record header; an unknown
    // record, a record that runs past the data, or an exhausted canvas gives nullopt for the whole
    // picture.
    std::optional<Image> Play(ByteSpan wmf) {
        size_t at = 0;
        if (wmf.U32(0) == Wmf::PlaceableMagic) at = Wmf::PlaceableHeaderSize;
        const uint16_t type = wmf.U16(at), headerWords = wmf.U16(at + 2);
        // The header states its own size in 16-bit words, so it must equal HeaderSize once
        // doubled.
        if ((type != 1 && type != 2) || headerWords * 2u != Wmf::HeaderSize) return std::nullopt;
        at += Wmf::HeaderSize;
        while (wmf.Has(at, Wmf::RecordHeaderSize)) {
            // Record sizes count 16-bit words; doubling in 64 bits keeps a huge count from
            // wrapping, and a count of 5 means 10 bytes, header included.
            const uint64_t size = uint64_t(wmf.U32(at)) * 2;
            const uint16_t function = wmf.U16(at + 4);
            if (function == Wmf::Eof) break;
            // A size below the header would leave at unchanged and loop forever; a size past the
            // end would read outside the data.
            if (size < Wmf::RecordHeaderSize || size > wmf.Size() - at) return std::nullopt;
            // Every helper reads its parameters through params_, relative to the current record,
            // so it must be set before Record runs.
            params_ = wmf.Sub(at + Wmf::RecordHeaderSize, size_t(size) - Wmf::RecordHeaderSize);
            if (!Record(function) || canvas_.Exhausted()) return std::nullopt;
            at += size_t(size);
        }
        return std::move(canvas_.Pixels());
    }

private:
    // The i-th parameter word as a signed value, since coordinates in a metafile can be negative.
    int16_t S(size_t i) const { return int16_t(params_.U16(2 * i)); }
    // Maps a logical x to pixels: with width_ 200, WindowX 100 and WindowWidth 400, x = 300 maps
    // to (300 - 100) * 200 / 400 = 100; a negative extent mirrors the axis.
    double X(double x) const { return (x - state_.WindowX) * width_ / state_.WindowWidth; }
    double Y(double y) const { return (y - state_.WindowY) * height_ / state_.WindowHeight; }
    Point P(double x, double y) const { return {X(x), Y(y)}; }
    // Absolute values, so pen widths, radii and font heights stay positive when an extent is
    // negative.
    double ScaleX() const { return std::fabs(width_ / state_.WindowWidth); }
    double ScaleY() const { return std::fabs(height_ / state_.WindowHeight); }

    // count points from word first on; fewer when the record is shorter.
    std::vector<Point> Points(size_t first, size_t count) const {
        std::vector<Point> out;
        for (size_t i = 0; i < count && params_.Has(2 * (first + 2 * i), 4); ++i)
            out.push_back(P(S(first + 2 * i), S(first + 2 * i + 1)));
        return out;
    }

    // Fills the polygons with the current brush unless it is the null brush, then outlines each
    // with the current pen; fill is false for polylines and is also passed on to Stroke.
    void Shape(const std::vector<std::vector<Point>>& polygons, bool fill = true) {
        if (fill && state_.B.Style != NullBrush) {
            static constexpr Hatch Hatches[] = {Hatch::Horizontal,      Hatch::Vertical,
                                                Hatch::ForwardDiagonal, Hatch::BackwardDiagonal,
                                                Hatch::Cross,           Hatch::DiagonalCross};
            // Hatch values 0 to 5 map in the order of Hatches; any other value, or any brush style
            // other than HatchedBrush, fills solid.
            const Hatch h =
                state_.B.Style == HatchedBrush && state_.B.Hatch < 6 ? Hatches[state_.B.Hatch] : Hatch::Solid;
            // A FillMode equal to WindingFill selects winding filling; any other value selects the
            // other rule.
            canvas_.Fill(polygons, state_.FillMode == WindingFill, state_.B.Colour, h);
        }
        if (state_.P.Style == NullPen) return;
        // The pen width is scaled to pixels but never drawn thinner than one pixel, so a
        // zero-width pen still shows; a width of 2 at ScaleX 0.5 gives 1.
        const double width = std::max(1.0, state_.P.Width * ScaleX());
        for (const auto& p : polygons)
            canvas_.Stroke(p, width, state_.P.Colour, fill);
    }

    // The bounding corners are mapped first, so the centre and half-axes are in pixels; the
    // absolute values let the corners come in either order.
    std::vector<Point> Ellipse(double left, double top, double right, double bottom) const {
        const Point a = P(left, top), b = P(right, bottom);
        return EllipsePoints({(a.X + b.X) / 2, (a.Y + b.Y) / 2}, std::fabs(b.X - a.X) / 2,
                             std::fabs(b.Y - a.Y) / 2);
    }

    // w and h are the full width and height of the corner ellipse in logical units; they are
    // halved to radii and capped at half the rectangle so the corners cannot overlap, and the
    // outline is 36 points, nine per corner.
    std::vector<Point> RoundRect(double left, double top, double right, double bottom, double w,
                                 double h) const {
        const Point a = P(left, top), b = P(right, bottom);
        const double x0 = std::min(a.X, b.X), x1 = std::max(a.X, b.X), y0 = std::min(a.Y, b.Y),
                     y1 = std::max(a.Y, b.Y);
        const double rx = std::min(std::fabs(w * ScaleX()) / 2, (x1 - x0) / 2);
        const double ry = std::min(std::fabs(h * ScaleY()) / 2, (y1 - y0) / 2);
        // Corner centres in the order top-right, top-left, bottom-left, bottom-right, the order in
        // which the angle sweeps.
        const Point centres[4] = {
            {x1 - rx, y0 + ry}, {x0 + rx, y0 + ry}, {x0 + rx, y1 - ry}, {x1 - rx, y1 - ry}};
        std::vector<Point> out;
        for (int corner = 0; corner < 4; ++corner)
            for (int i = 0; i <= 8; ++i) {
                // Each corner covers its own 90 degrees in steps of 11.25; corner 1 at i = 8 is at
                // 180 degrees, the leftmost point. The y term is subtracted because pixel y grows
                // downwards.
                const double t = (corner * 90 + i * 11.25) * std::numbers::pi / 180;
                out.push_back({centres[corner].X + rx * std::cos(t), centres[corner].Y - ry * std::sin(t)});
            }
        return out;
    }

    // The first call to Text is made for the width it returns, which the alignment below needs
    // before the text and its background are drawn.
    void TextAt(double lx, double ly, std::string_view text) {
        const double cell = state_.F.Height == 0 ? 12.0 : std::abs(state_.F.Height) * ScaleY();
        // With UpdatePosition the record's coordinates are ignored and the current position is
        // used instead; afterwards only its X moves on past the text.
        Point at = (state_.TextAlign & Align::UpdatePosition) ? state_.Position : P(lx, ly);
        const double width = canvas_.Text(0, 0, text, cell, 0, false, true);
        double x = at.X;
        // Centre is compared as a whole mask and tested first, so Right, which is tested by any of
        // its bits, applies only when Centre does not.
        if ((state_.TextAlign & Align::Centre) == Align::Centre)
            x -= width / 2;
        else if (state_.TextAlign & Align::Right)
            x -= width;
        double y = at.Y;
        // The point is the text's top by default; Baseline moves the cell up by the ascent and
        // Bottom by the whole cell.
        if ((state_.TextAlign & Align::Baseline) == Align::Baseline)
            y -= Canvas::Ascent(cell);
        else if (state_.TextAlign & Align::Bottom)
            y -= cell;
        // An opaque background fills the text's whole cell with BackColour before the text is
        // drawn over it.
        if (state_.BackMode == OpaqueBackground)
            canvas_.Fill({{{x, y}, {x + width, y}, {x + width, y + cell}, {x, y + cell}}}, false,
                         state_.BackColour);
        canvas_.Text(x, y, text, cell, state_.TextColour, state_.F.Bold);
        if (state_.TextAlign & Align::UpdatePosition) state_.Position.X = x + width;
    }

    // The DIB starts at word dibWord of the record. Only a source rectangle that lies inside the
    // bitmap and is smaller than it is cut out; a full-size or out-of-range source draws the whole
    // bitmap, stretched to the mapped destination.
    void Bitmap(size_t dibWord, int destX, int destY, int destWidth, int destHeight, int srcX, int srcY,
                int srcWidth, int srcHeight) {
        Image image = DecodeDib(params_.Sub(2 * dibWord));
        if (srcX >= 0 && srcY >= 0 && srcWidth > 0 && srcHeight > 0 && srcX + srcWidth <= image.Width &&
            srcY + srcHeight <= image.Height && (srcWidth != image.Width || srcHeight != image.Height)) {
            // The source rectangle counts rows from the bottom of the bitmap.
            Image part{srcWidth, srcHeight, std::vector<uint8_t>(size_t(srcWidth) * size_t(srcHeight) * 4)};
            // With a bitmap 100 rows high, srcY 10 and srcHeight 20, the part starts at row 70 of
            // Rgba, whose rows are taken as running top-down.
            const int top = image.Height - srcY - srcHeight;
            for (int y = 0; y < srcHeight; ++y)
                std::copy_n(&image.Rgba[(size_t(top + y) * size_t(image.Width) + size_t(srcX)) * 4],
                            size_t(srcWidth) * 4, &part.Rgba[size_t(y) * size_t(srcWidth) * 4]);
            image = std::move(part);
        }
        const Point a = P(destX, destY), b = P(destX + destWidth, destY + destHeight);
        canvas_.Draw(image, a.X, a.Y, b.X - a.X, b.Y - a.Y);
    }

    // The new object takes the lowest free slot, the index the metafile's later SelectObject and
    // DeleteObject records expect; the table holds at most 65535 objects, and a create beyond that
    // is dropped.
    void Create(const Object& o) {
        auto free = std::find_if(objects_.begin(), objects_.end(),
                                 [](const Object& x) { return x.Kind == Object::None; });
        if (free != objects_.end())
            *free = o;
        else if (objects_.size() < 65535)
            objects_.push_back(o);
    }

    // Returns false only for record kinds not listed, which fails the whole picture. Parameters
    // are stored in reverse order of the drawing call's arguments, so y comes before x and S(0)
    // holds the last argument.
    bool Record(uint16_t function) {
        switch (function) {
        case Wmf::SetWindowOrg:
            state_.WindowY = S(0);
            state_.WindowX = S(1);
            return true;
        case Wmf::SetWindowExt:
            // A zero extent is replaced by 1 so that X and Y never divide by zero.
            state_.WindowHeight = S(0) == 0 ? 1 : S(0);
            state_.WindowWidth = S(1) == 0 ? 1 : S(1);
            return true;
        case Wmf::OffsetWindowOrg:
            state_.WindowY += S(0);
            state_.WindowX += S(1);
            return true;
        case Wmf::MoveTo:
            // The position is stored in pixels, so later window changes do not move it.
            state_.Position = P(S(1), S(0));
            return true;
        case Wmf::LineTo: {
            const Point to = P(S(1), S(0));
            if (state_.P.Style != NullPen)
                canvas_.Stroke({state_.Position, to}, std::max(1.0, state_.P.Width * ScaleX()),
                               state_.P.Colour);
            state_.Position = to;
            return true;
        }
        case Wmf::Polyline:
            // Word 0 is the point count; a negative count is taken as zero.
            Shape({Points(1, size_t(std::max<int16_t>(S(0), 0)))}, false);
            return true;
        case Wmf::Polygon:
            Shape({Points(1, size_t(std::max<int16_t>(S(0), 0)))});
            return true;
        case Wmf::PolyPolygon: {
            // Word 0 is the polygon count, then one point count per polygon, then all points in
            // turn; with two polygons of 3 and 4 points, the first starts at word 3 and the second
            // at word 3 + 6 = 9.
            const size_t count = params_.U16(0);
            std::vector<std::vector<Point>> polygons;
            size_t at = 1 + count;
            for (size_t i = 0; i < count && params_.Has(2 * (1 + i), 2); ++i) {
                const size_t n = params_.U16(2 * (1 + i));
                polygons.push_back(Points(at, n));
                at += 2 * n;
            }
            Shape(polygons);
            return true;
        }
        case Wmf::Rectangle: {
            const double bottom = S(0), right = S(1), top = S(2), left = S(3);
            Shape({{P(left, top), P(right, top), P(right, bottom), P(left, bottom)}});
            return true;
        }
        case Wmf::RoundRect:
            // Words 5 down to 0 hold left, top, right, bottom, the corner width and the corner
            // height.
            Shape({RoundRect(S(5), S(4), S(3), S(2), S(1), S(0))});
            return true;
        case Wmf::Ellipse:
            Shape({Ellipse(S(3), S(2), S(1), S(0))});
            return true;
        case Wmf::TextOut: {
            const size_t count = params_.U16(0);
            // Word 0 is the byte count and the string is padded to whole words, so with 5 bytes
            // the string fills words 1 to 3, y is word 4 and x is word 5.
            const size_t words = 1 + (count + 1) / 2;
            const ByteSpan text = params_.Sub(2, count);
            TextAt(S(words + 1), S(words),
                   std::string_view(reinterpret_cast<const char*>(text.Data()), text.Size()));
            return true;
        }
        case Wmf::ExtTextOut: {
            const size_t count = params_.U16(4);
            // Words 0 to 3 hold y, x, the byte count and the options; a clipping rectangle in the
            // options adds four words before the string, so it starts at word 8 instead of 4.
            const size_t textAt = 2 * ((params_.U16(6) & OptionRectangle) ? 8 : 4);
            const ByteSpan text = params_.Sub(textAt, count);
            TextAt(S(1), S(0), std::string_view(reinterpret_cast<const char*>(text.Data()), text.Size()));
            return true;
        }
        case Wmf::CreatePenIndirect: {
            Object o{Object::PenObject};
            // The style is word 0, the width is word 1, and the colour starts at byte 6.
            o.P = {params_.U16(0), S(1), ColourRef(params_, 6)};
            Create(o);
            return true;
        }
        case Wmf::CreateBrushIndirect: {
            Object o{Object::BrushObject};
            o.B = {params_.U16(0), ColourRef(params_, 2), params_.U16(6)};
            Create(o);
            return true;
        }
        case Wmf::CreateFontIndirect: {
            Object o{Object::FontObject};
            // Word 0 is the height and word 4 the weight; a weight of 600 or more counts as bold.
            o.F = {S(0), S(4) >= 600};
            Create(o);
            return true;
        }
        case Wmf::CreatePalette:
            Create({Object::Other});
            return true;
        case Wmf::SelectObject: {
            const size_t i = params_.U16(0);
            // An index outside the table, or a free or palette slot, changes nothing.
            if (i < objects_.size()) {
                const Object& o = objects_[i];
                if (o.Kind == Object::PenObject) state_.P = o.P;
                if (o.Kind == Object::BrushObject) state_.B = o.B;
                if (o.Kind == Object::FontObject) state_.F = o.F;
            }
            return true;
        }
        case Wmf::DeleteObject:
            // Deleting frees the slot, so the next Create reuses this index.
            if (params_.U16(0) < objects_.size()) objects_[params_.U16(0)] = Object{};
            return true;
        case Wmf::SetTextColor:
            state_.TextColour = ColourRef(params_, 0);
            return true;
        case Wmf::SetBkColor:
            state_.BackColour = ColourRef(params_, 0);
            return true;
        case Wmf::SetBkMode:
            state_.BackMode = params_.U16(0);
            return true;
        case Wmf::SetTextAlign:
            state_.TextAlign = params_.U16(0);
            return true;
        case Wmf::SetPolyFillMode:
            state_.FillMode = params_.U16(0);
            return true;
        case Wmf::SaveDc:
            // At most 1000 states are kept; further saves are not stored.
            if (saved_.size() < 1000) saved_.push_back(state_);
            return true;
        case Wmf::RestoreDc: {
            const int16_t which = S(0);
            // Negative: that many states back; positive: the state saved with that number.
            const size_t keep =
                which < 0 ? (size_t(-which) <= saved_.size() ? saved_.size() + which : SIZE_MAX)
                          : (which >= 1 && size_t(which) <= saved_.size() ? size_t(which) - 1 : SIZE_MAX);
            // keep is both the restored state's index and the stack's new size: with three saved
            // states, -1 gives keep 2, restoring the last and removing it, and 2 gives keep 1,
            // removing that state and every later one. Out-of-range values change nothing.
            if (keep != SIZE_MAX) {
                state_ = saved_[keep];
                saved_.resize(keep);
            }
            return true;
        }
        case Wmf::StretchDib:
            // The DIB starts at word 11; words 10 to 7 are the destination x, y, width and height,
            // and words 6 to 3 the source's.
            Bitmap(11, S(10), S(9), S(8), S(7), S(6), S(5), S(4), S(3));
            return true;
        case Wmf::DibStretchBlt:
            if (params_.Size() <= 2 * 11) return true; // no bitmap: a fill of the destination, not drawn
            Bitmap(10, S(9), S(8), S(7), S(6), S(5), S(4), S(3), S(2));
            return true;
        // What changes nothing that is drawn here: clipping, raster operations, palettes, the viewport
        // (the picture's size is the viewport) and printer escapes.
        case Wmf::SetMapMode:
        case Wmf::SetRop2:
        case Wmf::SetRelAbs:
        case Wmf::SetStretchBltMode:
        case Wmf::SetTextCharExtra:
        case Wmf::SetTextJustification:
        case Wmf::SetMapperFlags:
        case Wmf::SelectPalette:
        case Wmf::RealizePalette:
        case Wmf::SetViewportOrg:
        case Wmf::SetViewportExt:
        case Wmf::OffsetViewportOrg:
        case Wmf::IntersectClipRect:
        case Wmf::ExcludeClipRect:
        case Wmf::Escape:
            return true;
        default:
            // Any other record kind makes Play give nullopt for the whole picture.
            return false;
        }
    }

    // width_ and height_ are kept as doubles so the mapping in X and Y divides in floating point;
    // params_ is valid only while Record runs for the current record.
    Canvas canvas_;
    double width_, height_;
    State state_;
    std::vector<State> saved_;
    std::vector<Object> objects_;
    ByteSpan params_;
};
} // namespace

// A new Player for each call, so object tables and saved states never carry over from one picture
// to the next.
std::optional<Image> DrawMetafile(ByteSpan wmf, int width, int height) {
    try {
        return Player(width, height).Play(wmf);
    } catch (const WinHelpError&) { // a bitmap in it that cannot be decoded
        return std::nullopt;
    }
}

} // namespace chip::winhelp
