/*
 * Runs a function on a QThread that deletes itself once finished, then hands OnTerminate to
 * Synchronize. Synchronize runs a call on the application's thread and blocks the caller until it
 * returns; with no application, or when already on that thread, it calls directly. StartLoader
 * points the loader's Synchronize at it and moves the loader into the thread's closure.
 */
#include "platform/Thread.h"

#include "catalogue/ChipBinThr.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

TThread::TThread(std::function<void()> execute) : execute_(std::move(execute)) {
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TThread::Synchronize(const std::function<void()>& call) {
    if (!call) return;
    QCoreApplication* app = QCoreApplication::instance();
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

TThread* StartLoader(std::unique_ptr<chip::LoadChipBin> loader, std::function<void()> onTerminate) {
    chip::LoadChipBin* body = loader.get();
    body->Synchronize = [](const std::function<void()>& call) { TThread::Synchronize(call); };
    auto* thread =
        new TThread([owned = std::shared_ptr<chip::LoadChipBin>(std::move(loader))] { owned->Execute(); });
    thread->OnTerminate = std::move(onTerminate);
    thread->Start();
    return thread;
}

} // namespace platform
