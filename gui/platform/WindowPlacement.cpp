// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/platform/WindowPlacement.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {
// Long enough for a window manager to have answered the request: a window it maximised has left its
// restored size by then.
constexpr int PlacedWithinMs = 500;
} // namespace

void ShowMaximized(QWidget& window) {
    const QSize restored = window.size();
    window.showMaximized();
    // Bound to the window: a window closed and deleted before then is left alone.
    QTimer::singleShot(PlacedWithinMs, &window, [&window, restored] {
        QScreen* screen = window.screen();
        if (screen && window.size() == restored) window.setGeometry(screen->availableGeometry());
        window.activateWindow();
    });
}

} // namespace platform
