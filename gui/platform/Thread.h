// SPDX-License-Identifier: GPL-3.0-or-later
// A worker thread: Synchronize runs a call on the main thread while the worker waits, the end handler runs
// once on the main thread after the body, and the thread object releases itself (and what its body owns)
// after that.
#pragma once

#include <QThread>

#include <functional>

namespace platform {

class TThread : public QThread {
    Q_OBJECT
public:
    explicit TThread(std::function<void()> execute);

    // Set before Start(); runs on the main thread after the body, also when the body ends at once.
    std::function<void()> OnTerminate;

    // From the worker: runs call on the main thread and returns when it has run.
    static void Synchronize(const std::function<void()>& call);

    // Starts the body; the object deletes itself once the end handler has returned.
    void Start();

protected:
    void run() override;

private:
    std::function<void()> execute_;
};

} // namespace platform
