#include "platform/concurrent_downloads.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace kelvane {

ConcurrentDownloads::ConcurrentDownloads(TextArray links, const HttpOptions& options, std::size_t max_transfers,
                                         std::function<void()> on_ended)
    : links_(std::move(links)), options_(options), on_ended_(std::move(on_ended)), lengths_(links_.size(), 0) {
    options_.cancel = &cancelled_;
    const std::size_t workers = std::min(std::max<std::size_t>(max_transfers, 1), links_.size());
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // the threads started so far take every link
        }
    }
    if (threads_.empty()) work();
}

ConcurrentDownloads::~ConcurrentDownloads() {
    cancel();
    join();
}

void ConcurrentDownloads::work() {
    const std::size_t last = links_.size() - 1;
    for (;;) {
        const std::size_t i = next_.fetch_add(1);
        if (i >= links_.size()) return;
        if (!cancelled()) {
            // Only the last body is kept; the others are counted as they stream in.
            if (i == last) {
                Bytes body = http_get(links_[i], options_);
                lengths_[i] = body.size();
                if (!cancelled()) last_body_ = std::move(body);
            } else {
                lengths_[i] = http_body_size(links_[i], options_);
            }
        }
        ended_.fetch_add(1, std::memory_order_release);
        if (on_ended_) on_ended_();
    }
}

void ConcurrentDownloads::join() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

std::vector<std::int64_t> ConcurrentDownloads::take_lengths() {
    join();
    return std::move(lengths_);
}

Bytes ConcurrentDownloads::take_last_body() {
    join();
    return std::move(last_body_);
}

}  // namespace kelvane
