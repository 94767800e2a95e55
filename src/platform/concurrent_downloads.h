#pragma once
// Downloads a list of links several at a time, on threads of its own, and
// keeps only the length of each body: each request is exactly the one
// http_body_size makes, with its own connection.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/http_get.h"
#include "text/text.h"

namespace kelvane {

// Hears that `ended` of `total` downloads have ended; calls never overlap and
// `ended` never goes down.
using DownloadsEnded = std::function<void(std::size_t ended, std::size_t total)>;

// The body length of every link, in link order (0 for a failed download),
// with up to `max_transfers` downloads at the same time, taking the links in
// their order; returns once every download has ended. Nothing when
// options.cancel turned true before then: transfers in flight give up and the
// others do not start. When no thread can be started, the downloads run here,
// one after another.
std::optional<std::vector<std::int64_t>> download_lengths(const TextArray& links, const HttpOptions& options,
                                                          std::size_t max_transfers,
                                                          const DownloadsEnded& on_ended = {});

}  // namespace kelvane
