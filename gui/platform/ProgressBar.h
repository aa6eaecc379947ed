// A progress bar for work that reports often. Setting a value only records it and schedules a repaint:
// QProgressBar repaints synchronously on every change, which costs more than a small step of work.
#pragma once

#include <QWidget>

namespace platform {

class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    void SetPosition(int position);
    void SetMax(int max);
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
