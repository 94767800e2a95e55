#pragma once
// How smart mode measures pictures: a local file by reading it, an uploaded
// link by downloading it. Both give the exact size in bytes, 0 on any failure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "text/text.h"

namespace kelvane {

class PictureSizes {
public:
    // Hears that `done` of `total` measurements have ended.
    using Progress = std::function<void(std::size_t done, std::size_t total)>;

    virtual ~PictureSizes() = default;

    // Size of the local file `path`; 0 when it is missing, empty or unreadable.
    virtual std::int64_t local_size(const Text& path) = 0;
    // Size of the body that `link` downloads; 0 when the download fails.
    virtual std::int64_t link_size(const Text& link) = 0;

    // local_size as a run measures it, one file after another. A measurement
    // that lets the window paint while it reads calls `show_progress` before
    // it starts; the default reads at once and shows nothing.
    virtual std::int64_t local_size_in_run(const Text& path, const std::function<void()>& show_progress);

    // link_size of every link, in the order of `links`, whatever the order in
    // which the downloads end. `progress` hears, on the calling thread, how
    // many have ended whenever that changes. Nothing when the run was stopped
    // (stop()) before every size was known. The default downloads one link
    // after another and reports no progress, since nothing is painted meanwhile.
    virtual std::optional<std::vector<std::int64_t>> link_sizes(const TextArray& links, const Progress& progress);

    // For a window closed while a run waits on its measurements, called from
    // an event handled during the wait: what is in flight is abandoned, later
    // local files give 0 without being read, and link_sizes gives nothing,
    // until restart(). Measurements that never wait on events ignore both.
    virtual void stop() {}
    virtual void restart() {}
};

}  // namespace kelvane
