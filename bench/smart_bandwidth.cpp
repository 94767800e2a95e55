// Times smart mode where bandwidth, not latency, bounds it: 60 pictures of
// 100 to 300 KB on a local server that answers each request after 50 ms and
// shares 2.5 MB/s (a 20 Mbit/s downlink) among all connections. The same run
// through the engine, click to clipboard without the window, with every body
// read in full and with downloads that stop after a head whose length pairs.
// Prints the time and the bytes the server wrote for each (a stopped GET still fills
// the socket buffers; a HEAD costs its head alone); both ways must give
// the same code, links and clipboard.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../tests/platform/full_downloads.h"
#include "platform/system_picture_probe.h"
#include "smart_input.h"

namespace {

using namespace kelvane;
using namespace std::chrono_literals;

constexpr int kPictures = 60;
constexpr auto kDelay = 50ms;
constexpr std::int64_t kBytesPerSecond = 2'500'000;
constexpr int kRounds = 3;

// A smart run and the bytes the server sent during it.
struct Outcome {
    bench::SmartOutcome run;
    std::int64_t bytes_sent = 0;
};

Outcome run_smart_mode(PictureProbe& sizes, const testing::PictureServer& server, const Text& code,
                       const Text& links, const Text& picture_path) {
    const std::int64_t sent_before = server.bytes_sent();
    bench::SmartOutcome run = bench::run_smart_mode(sizes, code, links, picture_path);
    return {std::move(run), server.bytes_sent() - sent_before};
}

}  // namespace

int main() {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);

    std::mt19937 random(20260117);
    const bench::SmartInput input(kPictures, 100'000, 200'000, random);
    if (!input.ready()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    const std::int64_t total_bytes = input.total_bytes;
    testing::PictureServer server(input.bodies(), kDelay, kBytesPerSecond);
    if (server.port() <= 0) {
        std::fprintf(stderr, "no local server\n");
        return 1;
    }
    const Text code = input.code();
    const Text link_list = input.links(server, random);
    const Text picture_path = input.picture_path();

    SystemPictureProbe measured;
    testing::FullDownloads full(measured);
    std::vector<double> full_millis;
    std::vector<double> head_millis;
    std::int64_t full_bytes = 0;
    std::int64_t head_bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Outcome before = run_smart_mode(full, server, code, link_list, picture_path);
        const Outcome after = run_smart_mode(measured, server, code, link_list, picture_path);
        if (!before.run.same_texts(after.run)) {
            std::fprintf(stderr, "the two ways disagree\n");
            return 1;
        }
        if (!after.run.all_paired()) {
            std::fprintf(stderr, "not every picture found its link\n");
            return 1;
        }
        full_millis.push_back(before.run.millis);
        head_millis.push_back(after.run.millis);
        full_bytes = std::max(full_bytes, before.bytes_sent);
        head_bytes = std::max(head_bytes, after.bytes_sent);
    }
    const double before = bench::median(full_millis);
    const double after = bench::median(head_millis);
    std::printf("smart mode, %d pictures of 100-300 KB (%.1f MB), server delay %lld ms, %.1f MB/s shared, "
                "median time and most bytes of %d runs\n",
                kPictures, total_bytes / 1e6, static_cast<long long>(kDelay.count()), kBytesPerSecond / 1e6,
                kRounds);
    std::printf("every body read in full:   %8.1f ms, server wrote %10lld bytes (%6.2f %% of the pictures)\n", before,
                static_cast<long long>(full_bytes), 100.0 * full_bytes / total_bytes);
    std::printf("stopped after the head:    %8.1f ms, server wrote %10lld bytes (%6.2f %% of the pictures)\n", after,
                static_cast<long long>(head_bytes), 100.0 * head_bytes / total_bytes);
    std::printf("time after / before:       %8.3f\n", after / before);
    std::printf("bytes after / before:      %8.4f\n", static_cast<double>(head_bytes) / full_bytes);
    return 0;
}
