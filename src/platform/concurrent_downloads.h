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

// libcurl's process-wide set-up, kept while this lives: one, made by main
// before any other thread starts.
class DownloadsSetUp {
public:
    DownloadsSetUp();
    ~DownloadsSetUp();
    DownloadsSetUp(const DownloadsSetUp&) = delete;
    DownloadsSetUp& operator=(const DownloadsSetUp&) = delete;

private:
    bool ok_;
};

// Wakes every download loop that watches `cancel`, so that it looks at the
// flag at once and gives up: call it from any thread right after the flag
// turns true. Without it, a loop sees the flag within a second.
void wake_downloads(const std::atomic<bool>& cancel);

// Hears that `ended` of `total` downloads have ended; calls never overlap and
// `ended` never goes down.
using DownloadsEnded = std::function<void(std::size_t ended, std::size_t total)>;

// Requests in flight at once on one HTTP/2 connection.
inline constexpr std::size_t kMaxStreamsPerHost = 100;
// Connections open at once over all hosts of a run.
inline constexpr std::size_t kMaxConnections = 48;

// Every link measured, in link order; returns once every download has ended.
// A download is a GET (HTTP/2 over TLS where the server offers it, else
// HTTP/1.1) with the headers User-Agent "Mozilla/4.0 (compatible; MSIE 6.0;
// Windows NT 5.0)", Accept "*/*", Pragma and Cache-Control "no-cache", and
// Authorization when the link holds a user name; no referrer, no cookies;
// redirects to http and https followed; proxies from the environment
// (http_proxy, https_proxy, no_proxy). Its body is only counted. It fails
// (size 0) when the link is unusable, on any transport error (name,
// connection, TLS certificate or handshake, time-out, redirects), when the
// final status is outside 200-299, and when a 2xx body is empty or shorter
// than its announced length.
//
// Up to
// `connections_per_host` connections to one host at a time, as many requests
// in flight there (up to kMaxStreamsPerHost once the host itself has answered
// over HTTP/2), at most kMaxConnections connections in all; links taken in
// their order. `on_ended` hears 0 first, then each
// end. Nothing when options.cancel turned true before then: woken by
// wake_downloads, the loop gives up at once, even while a host name is being
// looked up; transfers in flight are dropped and the others do not start. A body
// longer than kMaxPictureBytes, announced or arriving, ends its download as
// too_large.
//
// With `length_suffices`, each link is first asked for its head alone
// (HEAD): a final 2xx head announcing a length it accepts settles the link,
// with no body sent and the connection kept; one announcing another length is
// followed by the GET. Any other answer (a host that refuses HEAD), except a
// failure before any answer (name, connection, TLS, time-out), is followed by
// a GET of the first byte alone (Range: bytes=0-0): a 206 whose Content-Range
// total it accepts settles the link, another total is followed by the GET.
// A host that ignores the range answers that request as the GET. A host's
// links that start while one of its HEADs has brought no length and that
// link's first byte is awaited ask for their first byte at once, and so do
// all that start once that first byte is answered with a success: the host
// refuses HEAD. When the first byte fails too (a missing picture), HEAD is
// asked again. The GET stops right after a final head announcing a length it
// accepts (over HTTP/2 only its stream is reset, over HTTP/1 its connection
// is closed); the size is then the announced length. Responses that redirect
// never stop it.
//
// With `print_unless`, each link whose body is read and whose size that rule
// does not settle (it names no local picture, or several) also gets its
// picture print, decoded on threads of their own while the downloads go on,
// or is marked not_a_picture when it does not decode; a body whose announced
// length settles, or is too large, is never held. Throws what a decode threw.
std::optional<std::vector<LinkMeasure>> measure_links_concurrently(const TextArray& links, const HttpOptions& options,
                                                                   std::size_t connections_per_host,
                                                                   const LengthSuffices& length_suffices = {},
                                                                   const DownloadsEnded& on_ended = {},
                                                                   const SizeRule* print_unless = nullptr);

}  // namespace kelvane
