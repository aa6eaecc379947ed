// SPDX-License-Identifier: GPL-3.0-or-later
// How the program's large windows (the main window, the print preview) come up on the screen.
#pragma once

class QWidget;

namespace platform {

// Shows window maximised. A window manager maximises it; where there is none (a bare X server) nobody
// does, so a window still at its restored size a moment later is made to fill its screen's available
// area, and is given the keyboard, which nobody else gives it there either.
void ShowMaximized(QWidget& window);

} // namespace platform
