// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the main window, drawn in code: the device list's small images and the button glyphs.
#pragma once

#include <QIcon>
#include <QPalette>
#include <QPixmap>

namespace platform {

// SmallIcons: 10 x 10 on a transparent background. The sort marks are drawn in the colours of palette's
// buttons (a list header's face and text), so that they read on light and dark headers alike.
enum SmallIcon { IconRowMark = 0, IconSortUp = 1, IconSortDown = 2 };
QPixmap SmallIconPixmap(SmallIcon which, const QPalette& palette);

// Glyphs of the panel buttons, 16 x 16 (Qt derives the disabled look).
QIcon HelpGlyph();     // a question mark
QIcon PrinterGlyph();  // a printer with a sheet
QIcon TextPageGlyph(); // a page of text

} // namespace platform
