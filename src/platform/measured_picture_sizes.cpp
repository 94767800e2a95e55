#include "platform/measured_picture_sizes.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/concurrent_downloads.h"
#include "platform/files.h"
#include "platform/responsive_wait.h"

namespace kelvane {

std::int64_t MeasuredPictureSizes::local_size(const Text& path) {
    return picture_byte_size(box_, read_file(path));
}

std::int64_t MeasuredPictureSizes::link_size(const Text& link) {
    return picture_byte_size(box_, http_get(link, http_options_));
}

std::int64_t MeasuredPictureSizes::local_size_in_run(const Text& path, const std::function<void()>& show_progress) {
    if (stopped_) return 0;
    if (show_progress) show_progress();

    Bytes bytes;
    std::atomic<bool> read{false};
    ResponsiveWait waiting;
    std::thread reader;
    try {
        reader = std::thread([&] {
            bytes = read_file(path);
            read.store(true);
            waiting.wake();
        });
    } catch (const std::system_error&) {
        return local_size(path);
    }
    // A read cannot be broken off: even when the application quits, it is waited for.
    waiting.wait_until([&read] { return read.load(); });
    reader.join();
    return picture_byte_size(box_, bytes);
}

std::optional<std::vector<std::int64_t>> MeasuredPictureSizes::link_sizes(const TextArray& links,
                                                                          const Progress& progress) {
    if (stopped_) return std::nullopt;

    ResponsiveWait waiting;
    ConcurrentDownloads downloads(links, http_options_, max_transfers_, [&waiting] { waiting.wake(); });
    downloads_ = &downloads;
    std::size_t shown = links.size() + 1;
    const bool waited = waiting.wait_until([&downloads] { return downloads.all_ended(); },
                                           [&] {
                                               const std::size_t ended = downloads.ended();
                                               if (ended == shown || !progress) return;
                                               shown = ended;
                                               progress(ended, links.size());
                                           });
    downloads_ = nullptr;
    if (!waited) stopped_ = true;  // the application is quitting
    if (stopped_ || downloads.cancelled()) return std::nullopt;

    std::vector<std::int64_t> sizes = downloads.take_lengths();
    if (!links.empty()) picture_byte_size(box_, downloads.take_last_body());
    return sizes;
}

void MeasuredPictureSizes::stop() {
    stopped_ = true;
    if (downloads_ != nullptr) downloads_->cancel();
}

}  // namespace kelvane
