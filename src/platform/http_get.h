#pragma once
// HTTP GET of an uploaded picture link, with libcurl. Safe to call from
// several threads at once; nothing here throws.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/link_measure.h"
#include "text/text.h"

namespace kelvane {

struct HttpOptions {
    // Limit on resolving the host and connecting to it.
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(60)};
    // The download gives up once fewer than `low_speed_bytes` bytes per second
    // have arrived over `low_speed_time`.
    long low_speed_bytes = 1;
    std::chrono::seconds low_speed_time{30};
    // Limit on the whole transfer, body included, so that a server trickling a
    // few bytes a second or sending without end cannot hold a download for
    // ever; what arrived until then is kept. Zero for no limit.
    std::chrono::milliseconds total_timeout{std::chrono::minutes(5)};
    // Redirects followed before giving up (a longer chain gives nothing).
    long max_redirects = 10;
    // PEM file of trusted certificate authorities in place of the system's
    // store; empty for the system's store.
    std::string ca_bundle;
    // When set, the download gives up once the flag turns true (within about
    // a second while the server is silent) and gives nothing. Must outlive
    // the call.
    const std::atomic<bool>* cancel = nullptr;
};

// The absolute URL requested for `link`: leading and trailing spaces and
// control bytes dropped, everything from the first "#" cut off, the rest
// turned to UTF-8 with bytes >= 0x80, controls and spaces percent-encoded
// (host names excepted; existing %XX and reserved characters stay as they
// are). Empty when the result is not an absolute http or https URL.
std::string request_url(const Text& link);

// The body of a GET of `link`, whatever the status code; redirects to http
// and https are followed. Empty for an unusable link and when no response
// arrives (connection refused, TLS failure, too many redirects...). When the
// transfer breaks off (connection lost, stalled, past total_timeout), the
// bytes received so far.
//
// The request is HTTP/1.0 with the headers User-Agent "Mozilla/4.0
// (compatible; MSIE 6.0; Windows NT 5.0)", Accept "*/*", Pragma and
// Cache-Control "no-cache", and Authorization when the link holds a user
// name; no referrer, no cookies. The proxy is the one system_proxy.h
// chooses: the environment's, else on Windows the system's manual proxy.
//
// The whole body is held in memory, however long it is; use http_body_size
// when only its length matters.
Bytes http_get(const Text& link, const HttpOptions& options = {});

// The same request as http_get, but the body is only counted as it streams
// in, so memory stays small whatever its length: gives exactly
// http_get(link, options).size() without holding the body. 0 when nothing
// arrives.
std::int64_t http_body_size(const Text& link, const HttpOptions& options = {});

// Told the length a final 2xx response announces (Content-Length, no content
// or transfer encoding), before its body; true when that length is all the
// caller needs, so that the body is not read.
using LengthSuffices = std::function<bool(std::int64_t announced)>;

// The measure of one link, made as the download loop of
// concurrent_downloads.h makes it for a list: a GET (HTTP/2 over TLS where
// the server offers it, else HTTP/1.1) with http_get's headers, the body
// only counted. A download fails (size 0) when the link is unusable, on any
// transport error (name, connection, TLS certificate or handshake, time-out,
// redirects), when the final status is outside 200-299, when a 2xx body is
// empty or shorter than its announced length, when it is longer than
// kMaxPictureBytes (announced or arriving: too_large), and when
// options.cancel turned true (failure `other`).
//
// When `length_suffices` accepts the announced length of the final response,
// the transfer stops right after that response's head (over HTTP/2 only its
// stream is reset, over HTTP/1 its connection is closed); the size is the
// announced length. Responses that redirect never stop it.
LinkMeasure measure_link(const Text& link, const HttpOptions& options = {},
                         const LengthSuffices& length_suffices = {});

}  // namespace kelvane
