// Check helper for the Windows build, never shipped (check-windows.sh runs it
// under wine):
//   kelvane_probe get URL   downloads URL with http_get (libcurl with
//                           Schannel), as smart mode does, and prints the
//                           size of the body; 0 when nothing arrived
//   kelvane_probe folders   prints run_directory() and user_cache_directory(),
//                           one a line, in UTF-8
//   kelvane_probe curl      prints curl_version() and whether the libcurl
//                           in use can speak HTTP/2
//   kelvane_probe print FIRST FILE...
//                           decodes each picture file as smart mode does and
//                           prints, one a line, its pixel size and the
//                           distance of its print from FIRST's ("-" when
//                           FIRST does not decode), or "none" when it does not
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include <QCoreApplication>
#include <curl/curl.h>

#include "platform/files.h"
#include "platform/http_get.h"
#include "platform/picture_print_qt.h"
#include "text/encoding.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "get" && argc == 3) {
        kelvane::HttpOptions options;
        options.connect_timeout = std::chrono::seconds(10);
        options.total_timeout = std::chrono::seconds(30);
        const std::int64_t size = kelvane::http_body_size(kelvane::text_from_utf8(argv[2]), options);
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
    if (command == "print" && argc >= 3) {
        const std::optional<kelvane::PicturePrint> first = kelvane::print_of_file(kelvane::text_from_utf8(argv[2]));
        for (int i = 2; i < argc; ++i) {
            const std::optional<kelvane::PicturePrint> print = kelvane::print_of_file(kelvane::text_from_utf8(argv[i]));
            if (!print) {
                std::printf("none\n");
            } else if (first) {
                std::printf("%dx%d %.1f\n", print->width, print->height, kelvane::print_distance(*print, *first));
            } else {
                std::printf("%dx%d -\n", print->width, print->height);
            }
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage: kelvane_probe get URL | kelvane_probe folders | kelvane_probe curl"
                 " | kelvane_probe print FIRST FILE...\n");
    return 2;
}
