// SPDX-License-Identifier: GPL-3.0-or-later
// Windows metafile pictures drawn into pixels: the records that help files' drawings use (lines,
// polylines, polygons, rectangles, rounded rectangles, ellipses, text, bitmaps; pens, brushes, fonts,
// the window's origin and extent, saved states). The metafile's window is scaled to the picture's size.
#pragma once

#include "core/base/Bytes.h"
#include "core/winhelp/Picture.h"

#include <optional>

namespace chip::winhelp {

// The picture of width x height pixels that the metafile draws (white where it draws nothing, with alpha
// 0), or nullopt when it holds a record that is not understood or is damaged. width and height must be
// positive and within MaxPictureSide and MaxPicturePixels.
std::optional<Image> DrawMetafile(ByteSpan wmf, int width, int height);

} // namespace chip::winhelp
