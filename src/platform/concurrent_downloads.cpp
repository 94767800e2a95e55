#include "platform/concurrent_downloads.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/body_printer.h"

namespace kelvane {

std::optional<std::vector<LinkMeasure>> measure_links_concurrently(const TextArray& links, const HttpOptions& options,
                                                                   std::size_t max_transfers,
                                                                   const LengthSuffices& length_suffices,
                                                                   const DownloadsEnded& on_ended,
                                                                   const SizeRule* print_unless) {
    const auto cancelled = [&options] { return options.cancel != nullptr && options.cancel->load(); };
    // Each slot is written by the one thread that took its link.
    std::vector<LinkMeasure> measures(links.size());
    std::atomic<std::size_t> next{0};
    std::size_t ended = 0;
    std::mutex ended_mutex;

    const auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= links.size()) return;
            if (!cancelled() && print_unless != nullptr) {
                BodyPrinter printer(*print_unless);
                measures[i] = measure_link(links[i], options, length_suffices,
                                           [&printer](std::string_view piece) { printer.take(piece); });
                measures[i].print = printer.finish(measures[i]);
            } else if (!cancelled()) {
                measures[i] = measure_link(links[i], options, length_suffices);
            }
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
    return measures;
}

}  // namespace kelvane
