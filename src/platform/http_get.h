#pragma once
// What a download of an uploaded picture link is asked for: its limits, and
// the URL that goes out for a link.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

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
    // ever (it fails as timed out). Zero for no limit.
    std::chrono::milliseconds total_timeout{std::chrono::minutes(5)};
    // Redirects followed before giving up (a longer chain gives nothing).
    long max_redirects = 10;
    // PEM file of trusted certificate authorities in place of the system's
    // store; empty for the system's store.
    std::string ca_bundle;
    // When set, the download gives up once the flag turns true and gives
    // nothing: at once when wake_downloads is told, else within about a
    // second. Must outlive the call.
    const std::atomic<bool>* cancel = nullptr;
};

// The absolute URL requested for `link`: leading and trailing spaces and
// control bytes dropped, everything from the first "#" cut off, the rest
// turned to UTF-8 with bytes >= 0x80, controls and spaces percent-encoded
// (host names excepted; existing %XX and reserved characters stay as they
// are). A protocol-relative link ("//host/a.jpg") is asked over https, as
// the https pages it goes into load it. Empty when the result is not an
// absolute http or https URL.
std::string request_url(const Text& link);

// Told the length a final 2xx response announces (Content-Length, no content
// or transfer encoding), before its body; true when that length is all the
// caller needs, so that the body is not read.
using LengthSuffices = std::function<bool(std::int64_t announced)>;

}  // namespace kelvane
