// A progress bar that the loader moves. Setting a value only records it and schedules a repaint:
// QProgressBar repaints synchronously on every change, which costs more than the load step it reports.
#pragma once

#include "catalogue/ChipBinThr.h"

#include <QWidget>

namespace platform {

class ProgressBar : public QWidget, public chip::ProgressTarget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    void SetPosition(int position) override;
    void SetMax(int max) override;
    int Position() const { return position_; }
    int Max() const { return max_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int position_ = 0;
    int max_ = 100;
};

} // namespace platform
