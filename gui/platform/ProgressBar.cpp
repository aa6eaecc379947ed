// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/platform/ProgressBar.h"

#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QTimer>

#include <algorithm>

namespace platform {

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {}

void ProgressBar::SetPosition(int position) {
    if (position == position_) return;
    position_ = position;
    SchedulePaint();
}

void ProgressBar::SetMax(int max) {
    if (max == max_) return;
    max_ = max;
    SchedulePaint();
}

void ProgressBar::SchedulePaint() {
    if (paintScheduled_) return;
    const qint64 since = sincePaint_.isValid() ? sincePaint_.elapsed() : FrameMs;
    if (since >= FrameMs) {
        update();
        return;
    }
    // Painted less than a frame ago: the values set meanwhile are painted when the next frame is due.
    paintScheduled_ = true;
    QTimer::singleShot(int(FrameMs - since), this, [this] {
        paintScheduled_ = false;
        update();
    });
}

QSize ProgressBar::sizeHint() const {
    return {100, 12};
}

void ProgressBar::paintEvent(QPaintEvent*) {
    sincePaint_.start();
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.minimum = 0;
    option.maximum = std::max(max_, 1);
    // Position is set before Max on each report, so it may briefly exceed the old maximum.
    option.progress = std::clamp(position_, 0, option.maximum);
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    QPainter painter(this);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}

} // namespace platform
