// SPDX-License-Identifier: GPL-3.0-or-later
// A progress bar for work that reports often. Setting a value only records it and schedules a repaint, at
// most one a frame (16 ms): QProgressBar repaints synchronously on every change, and even a scheduled
// repaint per change costs more than a small step of the work that reports it.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

namespace platform {

class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    // The bar paints at most once in this many milliseconds.
    static constexpr int FrameMs = 16;

    void SetPosition(int position);
    void SetMax(int max);
    int Position() const { return position_; }
    int Max() const { return max_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SchedulePaint();

    int position_ = 0;
    int max_ = 100;
    QElapsedTimer sincePaint_; // invalid until the first paint
    bool paintScheduled_ = false;
};

} // namespace platform
