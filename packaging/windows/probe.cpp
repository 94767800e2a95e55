// Check helper for the Windows build, never shipped (check-windows.sh runs it
// under wine):
//   kelvane_probe get URL   downloads URL with the download loop (libcurl
//                           with Schannel), as smart mode does, and prints
//                           the size of the body; 0 when it is no picture's
//   kelvane_probe folders   prints run_directory() and user_cache_directory(),
//                           one a line, in UTF-8
//   kelvane_probe curl      prints curl_version() and whether the libcurl
//                           in use can speak HTTP/2
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <QCoreApplication>
#include <curl/curl.h>

#include "platform/files.h"
#include "platform/concurrent_downloads.h"
#include "platform/http_get.h"
#include "text/encoding.h"

int main(int argc, char** argv) {
    const kelvane::DownloadsSetUp downloads;
    QCoreApplication app(argc, argv);
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "get" && argc == 3) {
        kelvane::HttpOptions options;
        options.connect_timeout = std::chrono::seconds(10);
        options.total_timeout = std::chrono::seconds(30);
        const auto measures = kelvane::measure_links_concurrently({kelvane::text_from_utf8(argv[2])}, options, 1);
        const std::int64_t size = measures && measures->size() == 1 ? measures->front().size : 0;
        std::printf("%lld\n", static_cast<long long>(size));
        return 0;
    }
    if (command == "folders" && argc == 2) {
        std::printf("%s\n%s\n", kelvane::text_to_utf8(kelvane::run_directory()).c_str(),
                    kelvane::text_to_utf8(kelvane::user_cache_directory()).c_str());
        return 0;
    }
    if (command == "curl" && argc == 2) {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        std::printf("%s\nhttp2 %s\n", curl_version(), (info->features & CURL_VERSION_HTTP2) ? "yes" : "no");
        return 0;
    }
    std::fprintf(stderr, "usage: kelvane_probe get URL | kelvane_probe folders | kelvane_probe curl\n");
    return 2;
}
