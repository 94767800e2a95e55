// Check helper for the Windows build, never shipped (check-windows.sh runs it
// under wine):
//   kelvane_probe get URL   downloads URL with the download loop (libcurl
//                           with Schannel), as smart mode does, and prints
//                           the size of the body; 0 when it is no picture's
//   kelvane_probe folders   prints run_directory() and user_cache_directory(),
//                           one a line, in UTF-8
//   kelvane_probe curl      prints curl_version() and whether the libcurl
//                           in use can speak HTTP/2
//   kelvane_probe print FIRST FILE...
//                           decodes each picture file as smart mode does and
//                           prints, one a line, its pixel size and the
//                           distance of its print from FIRST's ("-" when
//                           FIRST does not decode), or "none" when it does not
//   kelvane_probe proxy URL...
//                           prints the proxy chosen for each URL ("direct"
//                           for none), one a line
//   kelvane_probe reason URL measures URL as smart mode does and prints the
//                           reason it is no picture's, in UTF-8 ("ok" for none)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <QCoreApplication>
#include <QStringList>
#include <curl/curl.h>

#include "platform/files.h"
#include "engine/messages.h"
#include "platform/concurrent_downloads.h"
#include "platform/http_get.h"
#include "platform/picture_print_qt.h"
#include "platform/system_proxy.h"
#include "text/encoding.h"

int main(int argc, char** argv) {
    const kelvane::DownloadsSetUp downloads;
    QCoreApplication app(argc, argv);
    const std::string_view command = argc > 1 ? argv[1] : "";
    // The arguments as Unicode: argv holds them in the ANSI code page on Windows.
    const QStringList arguments = QCoreApplication::arguments();
    const std::string url = arguments.size() > 2 ? arguments[2].toStdString() : std::string();
    if (command == "get" && argc == 3) {
        kelvane::HttpOptions options;
        options.connect_timeout = std::chrono::seconds(10);
        options.total_timeout = std::chrono::seconds(30);
        const auto measures = kelvane::measure_links_concurrently({kelvane::text_from_utf8(url)}, options, 1);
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
    if (command == "proxy" && argc >= 3) {
        for (qsizetype i = 2; i < arguments.size(); ++i) {
            const kelvane::LinkProxy proxy = kelvane::proxy_for_link(arguments[i].toStdString());
            if (!proxy.through_proxy) {
                std::printf("direct\n");
            } else {
                std::printf("%s\n", proxy.from_system ? proxy.proxy.c_str() : "environment");
            }
        }
        return 0;
    }
    if (command == "reason" && argc == 3) {
        kelvane::HttpOptions options;
        options.connect_timeout = std::chrono::seconds(10);
        options.total_timeout = std::chrono::seconds(30);
        const auto measures = kelvane::measure_links_concurrently({kelvane::text_from_utf8(url)}, options, 1);
        if (!measures || measures->size() != 1) return 1;
        const kelvane::LinkMeasure& measure = measures->front();
        std::printf("%s\n", measure.ok() ? "ok" : kelvane::text_to_utf8(kelvane::download_failure_text(measure)).c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: kelvane_probe get URL | folders | curl | print FIRST FILE... | proxy URL... | reason URL\n");
    return 2;
}
