#include "platform/running_loops.h"

namespace kelvane {

RunningLoops& RunningLoops::all() {
    static RunningLoops loops;
    return loops;
}

void RunningLoops::add(const std::atomic<bool>* cancel, CURLM* multi) {
    const std::lock_guard lock(mutex_);
    loops_.emplace(cancel, multi);
}

void RunningLoops::remove(const std::atomic<bool>* cancel, CURLM* multi) {
    const std::lock_guard lock(mutex_);
    const auto [first, last] = loops_.equal_range(cancel);
    for (auto it = first; it != last; ++it) {
        if (it->second == multi) {
            loops_.erase(it);
            return;
        }
    }
}

// curl_multi_wakeup may be called from any thread; the lock keeps each handle
// alive while it is woken.
void RunningLoops::wake(const std::atomic<bool>* cancel) {
    const std::lock_guard lock(mutex_);
    const auto [first, last] = loops_.equal_range(cancel);
    for (auto it = first; it != last; ++it) curl_multi_wakeup(it->second);
}

Running::Running(const std::atomic<bool>* cancel, CURLM* multi)
    : cancel_(multi != nullptr ? cancel : nullptr), multi_(multi) {
    if (cancel_ != nullptr) RunningLoops::all().add(cancel_, multi_);
}

Running::~Running() {
    if (cancel_ != nullptr) RunningLoops::all().remove(cancel_, multi_);
}

}  // namespace kelvane
