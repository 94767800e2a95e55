#pragma once
// Waiting on the calling thread for work that other threads do. On the thread
// of the Qt application the event loop keeps running meanwhile, so the window
// paints and hears its events; on any other thread the wait simply blocks.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QEventLoop;
class QObject;

namespace kelvane {

class ResponsiveWait {
public:
    // Made on the thread that will wait.
    ResponsiveWait();
    // Whoever calls wake() must be done with it first.
    ~ResponsiveWait();

    ResponsiveWait(const ResponsiveWait&) = delete;
    ResponsiveWait& operator=(const ResponsiveWait&) = delete;

    // From any thread: something `done` looks at may have changed.
    void wake();

    // Returns once `done()` holds, calling `on_wake` on this thread first and
    // after every wake. False when the application began to quit meanwhile;
    // the wait then ends without `done()` holding.
    bool wait_until(const std::function<bool()>& done, const std::function<void()>& on_wake = {});

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    std::uint64_t wakes_ = 0;
    // Set when this thread runs the application's event loop.
    std::unique_ptr<QObject> receiver_;
    QEventLoop* loop_ = nullptr;
};

}  // namespace kelvane
