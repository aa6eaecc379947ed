// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/platform/Thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

TThread::TThread(std::function<void()> execute) : execute_(std::move(execute)) {
    // finished comes after run() returns, and so after the end handler; the deletion then goes
    // through the event loop of the thread that owns the object.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TThread::Synchronize(const std::function<void()>& call) {
    if (!call) return;
    QCoreApplication* app = QCoreApplication::instance();
    // On the main thread, or without an application, call runs directly, since a blocking queued
    // call to one's own thread would never return.
    if (!app || QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(
        app, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

void TThread::Start() {
    start();
}

void TThread::run() {
    if (execute_) execute_();
    Synchronize(OnTerminate);
}

} // namespace platform
