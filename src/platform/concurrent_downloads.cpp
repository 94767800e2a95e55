#include "platform/concurrent_downloads.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace kelvane {

std::optional<std::vector<std::int64_t>> download_lengths(const TextArray& links, const HttpOptions& options,
                                                          std::size_t max_transfers, const DownloadsEnded& on_ended) {
    const auto cancelled = [&options] { return options.cancel != nullptr && options.cancel->load(); };
    // Each slot is written by the one thread that took its link.
    std::vector<std::int64_t> lengths(links.size(), 0);
    std::atomic<std::size_t> next{0};
    std::size_t ended = 0;
    std::mutex ended_mutex;

    const auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= links.size()) return;
            if (!cancelled()) lengths[i] = http_body_size(links[i], options);
            const std::lock_guard lock(ended_mutex);
            ++ended;
            if (on_ended) on_ended(ended, links.size());
        }
    };

    if (on_ended) on_ended(0, links.size());
    std::vector<std::thread> threads;
    const std::size_t workers = std::min(std::max<std::size_t>(max_transfers, 1), links.size());
    threads.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads started so far take every link
        }
    }
    if (threads.empty()) work();
    for (std::thread& thread : threads) thread.join();

    if (cancelled()) return std::nullopt;
    return lengths;
}

}  // namespace kelvane
