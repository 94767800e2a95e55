#pragma once
// What a run reports while it lasts, and how it is stopped.

#include <atomic>
#include <functional>

#include "text/text.h"

namespace kelvane {

struct RunHooks {
    // A message for the status bar; called from the run's threads, one call at a time.
    std::function<void(const Text& message)> progress = {};
    // Once true, the run ends as soon as it can with the outcome cancelled.
    const std::atomic<bool>* cancel = nullptr;

    bool cancelled() const { return cancel != nullptr && cancel->load(); }
    void report(const Text& message) const {
        if (progress) progress(message);
    }
};

}  // namespace kelvane
