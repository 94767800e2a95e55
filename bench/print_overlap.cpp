// How much of smart mode's downloads the picture prints take: 40 slices of
// 750 x 400 px (or the height given as the argument) whose uploads were recompressed (no size pairs, so every body
// is read and decoded), on a local server that answers after 50 ms and
// shares 12.5 MB/s (a 100 Mbit/s downlink) among all connections. The
// downloads are timed with their prints and without, and the decoding alone
// on one thread; the decode share is what the prints add to the downloads.

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/platform/picture_server.h"
#include "../tests/support/sliced_design.h"
#include "engine/size_rule.h"
#include "platform/concurrent_downloads.h"
#include "platform/picture_print_qt.h"

namespace {

using namespace kelvane;

constexpr int kSlices = 40;
constexpr int kRounds = 5;
constexpr std::int64_t kBytesPerSecond = 12'500'000;

double millis_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const DownloadsSetUp downloads;
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int height = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
    const QGuiApplication app(argc, argv);

    // Local files at JPEG quality 92, uploads recompressed at quality 80.
    std::vector<std::int64_t> local_sizes;
    std::vector<std::string> uploads;
    std::int64_t upload_bytes = 0;
    for (int chunk = 0; chunk < kSlices / 10; ++chunk) {
        for (const QImage& slice : testing::design_slices(750, std::vector<int>(10, height), 700 + chunk)) {
            const std::string local = testing::encode(slice, "jpeg", 92, "slice");
            local_sizes.push_back(static_cast<std::int64_t>(local.size()));
            uploads.push_back(testing::reencode(local, {"jpeg q80", "jpeg", 80}));
            upload_bytes += static_cast<std::int64_t>(uploads.back().size());
        }
    }
    testing::PictureServer server(
        [&](std::string_view target) -> std::optional<std::string> {
            const int n = std::atoi(std::string(target.substr(std::min<std::size_t>(2, target.size()))).c_str());
            if (n < 1 || n > kSlices) return std::nullopt;
            return uploads[static_cast<std::size_t>(n - 1)];
        },
        std::chrono::milliseconds(50), kBytesPerSecond);
    if (server.port() <= 0) {
        std::fprintf(stderr, "no local server\n");
        return 1;
    }
    TextArray links;
    for (int n = 1; n <= kSlices; ++n) links.push_back(Text(server.url("/p" + std::to_string(n) + ".jpg")));
    const SizeRule rule(local_sizes);
    const LengthSuffices pairs = [&rule](std::int64_t length) { return rule.pairs(length); };

    std::vector<double> with_prints;
    std::vector<double> without_prints;
    std::vector<double> decoding;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        const auto printed = measure_links_concurrently(links, {}, 16, pairs, {}, &rule);
        with_prints.push_back(millis_since(start));
        start = std::chrono::steady_clock::now();
        const auto counted = measure_links_concurrently(links, {}, 16, pairs, {}, nullptr);
        without_prints.push_back(millis_since(start));
        if (!printed || !counted) return 1;
        for (const LinkMeasure& measure : *printed) {
            if (!measure.ok() || !measure.print) {
                std::fprintf(stderr, "a download went wrong or has no print\n");
                return 1;
            }
        }
        start = std::chrono::steady_clock::now();
        for (const std::string& upload : uploads) {
            if (!print_of_bytes(upload)) return 1;
        }
        decoding.push_back(millis_since(start));
    }
    const double with = median(with_prints);
    const double without = median(without_prints);
    std::printf("downloads of %d recompressed uploads of 750 x %d px (%.1f MB), server delay 50 ms, "
                "%.1f MB/s shared, median of %d runs\n",
                kSlices, height, upload_bytes / 1e6, kBytesPerSecond / 1e6, kRounds);
    std::printf("downloads without prints:   %8.1f ms\n", without);
    std::printf("downloads with prints:      %8.1f ms\n", with);
    std::printf("decoding alone, one thread: %8.1f ms\n", median(decoding));
    std::printf("decode share of the run:    %8.1f %%\n", 100.0 * (with - without) / with);
    return 0;
}
