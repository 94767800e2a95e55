#pragma once
// Downloads a list of links several at a time, on threads of its own, and
// keeps only the length of each body: each request is exactly the one
// http_get makes, with its own connection.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/http_get.h"
#include "text/text.h"

namespace kelvane {

class ConcurrentDownloads {
public:
    // Starts at once: up to `max_transfers` downloads run at the same time,
    // taking the links in their order. `on_ended` is called on the thread of
    // a download each time one ends, possibly from several threads at once.
    // When no thread can be started, the downloads run here, one after another.
    ConcurrentDownloads(TextArray links, const HttpOptions& options, std::size_t max_transfers,
                        std::function<void()> on_ended);
    // Cancels what is left and waits for the threads.
    ~ConcurrentDownloads();

    ConcurrentDownloads(const ConcurrentDownloads&) = delete;
    ConcurrentDownloads& operator=(const ConcurrentDownloads&) = delete;

    // How many downloads have ended, failed and cancelled ones included.
    std::size_t ended() const { return ended_.load(std::memory_order_acquire); }
    bool all_ended() const { return ended() == links_.size(); }

    // From any thread: transfers in flight give up, the others do not start.
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }

    // Waits for the threads. The body length of every link in link order, 0
    // for a failed or cancelled download; and the whole body of the last link.
    std::vector<std::int64_t> take_lengths();
    Bytes take_last_body();

private:
    void work();
    void join();

    const TextArray links_;
    HttpOptions options_;
    std::function<void()> on_ended_;
    std::atomic<bool> cancelled_{false};
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> ended_{0};
    // Each slot is written by the one thread that took its link, and read
    // once the threads are joined.
    std::vector<std::int64_t> lengths_;
    Bytes last_body_;
    std::vector<std::thread> threads_;
};

}  // namespace kelvane
