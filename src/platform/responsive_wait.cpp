#include "platform/responsive_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>

namespace kelvane {

ResponsiveWait::ResponsiveWait() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && app->thread() == QThread::currentThread()) receiver_ = std::make_unique<QObject>();
}

ResponsiveWait::~ResponsiveWait() = default;

void ResponsiveWait::wake() {
    {
        const std::lock_guard lock(mutex_);
        ++wakes_;
    }
    woken_.notify_all();
    if (receiver_) {
        // Runs on the waiting thread; dropped with the receiver when it comes too late.
        QMetaObject::invokeMethod(
            receiver_.get(),
            [this] {
                if (loop_ != nullptr) loop_->quit();
            },
            Qt::QueuedConnection);
    }
}

bool ResponsiveWait::wait_until(const std::function<bool()>& done, const std::function<void()>& on_wake) {
    if (receiver_) {
        QEventLoop loop;
        loop_ = &loop;
        bool quitting = false;
        for (;;) {
            if (on_wake) on_wake();
            if (done()) break;
            // A wake posted since done() was asked ends this exec at once. Once
            // the application quits, exec() returns -1 without waiting.
            if (loop.exec() == -1) {
                quitting = true;
                break;
            }
        }
        loop_ = nullptr;
        return !quitting;
    }

    std::uint64_t seen = 0;
    for (;;) {
        if (on_wake) on_wake();
        if (done()) return true;
        std::unique_lock lock(mutex_);
        woken_.wait(lock, [&] { return wakes_ != seen; });
        seen = wakes_;
    }
}

}  // namespace kelvane
