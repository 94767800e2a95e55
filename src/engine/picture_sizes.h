#pragma once
// How smart mode measures pictures: a local file by reading it, an uploaded
// link by downloading it. Both give the exact size in bytes, 0 on any failure.
// Implementations are called from a worker thread, never the window's.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "text/text.h"

namespace kelvane {

class PictureSizes {
public:
    // Hears that `done` of `total` measurements have ended; calls never overlap.
    using Progress = std::function<void(std::size_t done, std::size_t total)>;

    virtual ~PictureSizes() = default;

    // Size of the local file `path`; 0 when it is missing, empty or unreadable.
    virtual std::int64_t local_size(const Text& path) = 0;

    // The download size of every link, in the order of `links`, whatever the
    // order in which the downloads end; 0 for a failed download. `progress`
    // hears 0 first, then every change. Nothing when `cancel` turned true
    // before every size was known.
    virtual std::optional<std::vector<std::int64_t>> link_sizes(const TextArray& links, const Progress& progress,
                                                                const std::atomic<bool>& cancel) = 0;
};

}  // namespace kelvane
