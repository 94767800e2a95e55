#pragma once
// One-shot HTTP GET of an uploaded picture link, with libcurl. Safe to call
// from several threads at once; nothing here throws.

#include <chrono>
#include <string>

#include "text/text.h"

namespace kelvane {

struct HttpOptions {
    // Limit on resolving the host and connecting to it.
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(60)};
    // The download gives up once fewer than `low_speed_bytes` bytes per second
    // have arrived over `low_speed_time`; there is no cap on the total time.
    long low_speed_bytes = 1;
    std::chrono::seconds low_speed_time{30};
    // Redirects followed before giving up (a longer chain gives nothing).
    long max_redirects = 10;
    // PEM file of trusted certificate authorities in place of the system's
    // store; empty for the system's store.
    std::string ca_bundle;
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
// transfer breaks off (connection lost, stalled), the bytes received so far.
//
// The request is HTTP/1.0 with the headers User-Agent "Mozilla/4.0
// (compatible; MSIE 6.0; Windows NT 5.0)", Accept "*/*", Pragma and
// Cache-Control "no-cache", and Authorization when the link holds a user
// name; no referrer, no cookies. Proxies come from the environment
// (http_proxy, https_proxy, no_proxy).
Bytes http_get(const Text& link, const HttpOptions& options = {});

}  // namespace kelvane
