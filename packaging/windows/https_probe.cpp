// Check helper for the Windows build, never shipped: downloads one link with
// Kelvane's http_get (libcurl with Schannel), as smart mode does, and prints
// the size of the body; 0 when nothing arrived.
//   kelvane_https_probe URL
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/http_get.h"
#include "text/encoding.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvane_https_probe URL\n");
        return 2;
    }
    kelvane::HttpOptions options;
    options.connect_timeout = std::chrono::seconds(10);
    options.total_timeout = std::chrono::seconds(30);
    const std::int64_t size = kelvane::http_body_size(kelvane::text_from_utf8(argv[1]), options);
    std::printf("%lld\n", static_cast<long long>(size));
    return 0;
}
