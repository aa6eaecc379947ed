// SPDX-License-Identifier: GPL-3.0-or-later
// Start of a whole process to the first painted list, for the window and for a minimal Qt Widgets
// program (a main window holding an empty QTableView) that anchors it on the same machine:
//
//   bench_first_paint --minimal
//   bench_first_paint --window FOLDER   (FOLDER/bin/CHIP.BIN)
//
// Each ends as soon as the first paint of its table's viewport is over (for the window: the first paint
// that shows the found rows), drawn and handed to the screen, so that the process's run time is its time
// to that painted list; with CHIP_BENCH_START_NS (the wall clock in nanoseconds when the process was
// started) it also prints the milliseconds since then.
// bench/goals.sh times both, in turns, with bench_runs.
#include "gui/browser/DeviceListModel.h"
#include "gui/browser/DeviceSelect.h"
#include "gui/platform/MessageBox.h"

#include <QApplication>
#include <QMainWindow>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

double MsSinceStart() {
    const char* start = std::getenv("CHIP_BENCH_START_NS");
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return double(now - std::atoll(start)) / 1e6;
}

// Ends the process once the first paint of a widget for which done() holds is over, printing the time.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<bool()> done) : done_(std::move(done)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !ending_ && done_()) {
            ending_ = true;
            // The paint event is delivered before the widget draws; the window's contents are flushed to
            // the screen at the end of the same update, before the event loop takes the next event.
            QTimer::singleShot(0, [] {
                if (std::getenv("CHIP_BENCH_START_NS")) std::printf("%.1f\n", MsSinceStart());
                std::fflush(stdout);
                std::_Exit(0); // the time to tear the program down is no part of its start
            });
        }
        return false;
    }

private:
    std::function<bool()> done_;
    bool ending_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    const bool minimal = argc == 2 && std::strcmp(argv[1], "--minimal") == 0;
    const bool window = argc == 3 && std::strcmp(argv[1], "--window") == 0;
    if (!minimal && !window) {
        std::fprintf(stderr, "usage: bench_first_paint --minimal | --window FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    if (minimal) {
        QMainWindow main;
        auto* table = new QTableView(&main);
        main.setCentralWidget(table);
        main.resize(1400, 900);
        FirstPaint paint([] { return true; });
        table->viewport()->installEventFilter(&paint);
        main.show();
        return app.exec();
    }
    platform::SetMessageBoxHook(
        [](const QString&, platform::MsgType, platform::Buttons) { return platform::mrOk; });
    TformDeviceSelect form;
    form.SetProgramFolder(QString::fromLocal8Bit(argv[2]));
    form.resize(1400, 900);
    // The paint that runs the first search may come before the rows are in: the list counts once it
    // shows them.
    FirstPaint paint([&form] { return form.DeviceListItems()->ItemCount() > 0; });
    form.DeviceList->viewport()->installEventFilter(&paint);
    form.show();
    return app.exec();
}
