#include "gui/platform/ProgressBar.h"

#include <QPainter>
#include <QStyleOptionProgressBar>

#include <algorithm>

namespace platform {

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {}

void ProgressBar::SetPosition(int position) {
    if (position == position_) return;
    position_ = position;
    update();
}

void ProgressBar::SetMax(int max) {
    if (max == max_) return;
    max_ = max;
    update();
}

QSize ProgressBar::sizeHint() const {
    return {100, 12};
}

void ProgressBar::paintEvent(QPaintEvent*) {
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
