#pragma once
// Measures a list of links with libcurl's multi interface, driven by the one
// thread that calls: connections, TLS sessions, name lookups and the parsed
// certificate store serve every link of a run; the links of an HTTPS host
// that offers HTTP/2 share one connection, and an HTTP/1.1 host keeps its
// connections open between links.

#include <atomic>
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

// Requests in flight at once on one HTTP/2 connection.
inline constexpr std::size_t kMaxStreamsPerHost = 100;

// Every link measured as measure_link(link, options, length_suffices) does, in
// link order; returns once every download has ended. Up to
// `connections_per_host` connections to one host at a time, as many requests
// in flight there (up to kMaxStreamsPerHost once the host answers over
// HTTP/2); links taken in their order. `on_ended` hears 0 first, then each
// end. Nothing when options.cancel turned true before then: the loop wakes at
// once, transfers in flight are dropped and the others do not start. A body
// longer than kMaxPictureBytes, announced or arriving, ends its download as
// too_large.
//
// With `length_suffices`, each link is first asked for its head alone
// (HEAD): a final 2xx head announcing a length it accepts settles the link,
// with no body sent and the connection kept. Any other answer, except a
// failure before any answer (name, connection, TLS, time-out), is followed by
// the GET that measure_link makes.
//
// With `print_unless`, each link whose body is read and whose size that rule
// pairs with no local picture also gets its picture print; a body whose
// announced length pairs, or is too large, is never held.
std::optional<std::vector<LinkMeasure>> measure_links_concurrently(const TextArray& links, const HttpOptions& options,
                                                                   std::size_t connections_per_host,
                                                                   const LengthSuffices& length_suffices = {},
                                                                   const DownloadsEnded& on_ended = {},
                                                                   const SizeRule* print_unless = nullptr);

}  // namespace kelvane
