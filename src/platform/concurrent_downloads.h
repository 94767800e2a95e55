#pragma once
// Measures a list of links several at a time, on threads of its own: each
// link is exactly the one request measure_link makes, with its own connection.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/link_measure.h"
#include "engine/size_rule.h"
#include "platform/http_get.h"
#include "text/text.h"

namespace kelvane {

// Hears that `ended` of `total` downloads have ended; calls never overlap and
// `ended` never goes down.
using DownloadsEnded = std::function<void(std::size_t ended, std::size_t total)>;

// Every link measured with measure_link(link, options, length_suffices), in
// link order, with up to `max_transfers` downloads at the same time, taking
// the links in their order; returns once every download has ended.
// `on_ended` hears 0 first, then each end. Nothing when options.cancel turned
// true before then: transfers in flight give up and the others do not start.
// When no thread can be started, the downloads run here, one after another.
// `length_suffices` is called from the download threads, several at a time.
// With `print_unless`, each link whose body is read and whose size that rule
// pairs with no local picture also gets its picture print,
// made on its download thread (the body is dropped right after).
std::optional<std::vector<LinkMeasure>> measure_links_concurrently(const TextArray& links, const HttpOptions& options,
                                                                   std::size_t max_transfers,
                                                                   const LengthSuffices& length_suffices = {},
                                                                   const DownloadsEnded& on_ended = {},
                                                                   const SizeRule* print_unless = nullptr);

}  // namespace kelvane
