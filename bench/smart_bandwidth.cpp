// Times smart mode where bandwidth, not latency, bounds it: 60 pictures of
// 100 to 300 KB on a local server that answers each request after 50 ms and
// shares 2.5 MB/s (a 20 Mbit/s downlink) among all connections. The same run
// through the engine, click to clipboard without the window, with every body
// read in full and with downloads that stop after a head whose length pairs,
// from a host that answers HEAD, one that refuses it but serves the first
// byte of a range, and one that refuses it and ignores ranges. Prints the
// time, the requests the server answered and the bytes it wrote for each (a
// stopped GET still fills the socket buffers; a HEAD or a one-byte range costs
// its head alone); both ways must give the same code, links and clipboard.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "../tests/platform/full_downloads.h"
#include "platform/concurrent_downloads.h"
#include "platform/system_picture_probe.h"
#include "smart_input.h"

namespace {

using namespace kelvane;
using namespace std::chrono_literals;

constexpr int kPictures = 60;
constexpr auto kDelay = 50ms;
constexpr std::int64_t kBytesPerSecond = 2'500'000;
constexpr int kRounds = 3;

// A smart run, and the requests the server saw and the bytes it sent during it.
struct Outcome {
    bench::SmartOutcome run;
    std::size_t requests = 0;
    std::int64_t bytes_sent = 0;
};

Outcome run_smart_mode(PictureProbe& sizes, const testing::PictureServer& server, const Text& code,
                       const Text& links, const Text& picture_path) {
    const std::int64_t sent_before = server.bytes_sent();
    const std::size_t requests_before = server.targets().size();
    bench::SmartOutcome run = bench::run_smart_mode(sizes, code, links, picture_path);
    return {std::move(run), server.targets().size() - requests_before, server.bytes_sent() - sent_before};
}

// One kind of picture host: its figures, both ways.
struct HostFigures {
    double full_millis = 0;
    double head_millis = 0;
    std::size_t full_requests = 0;
    std::size_t head_requests = 0;
    std::int64_t full_bytes = 0;
    std::int64_t head_bytes = 0;
};

std::optional<HostFigures> measure_host(const bench::SmartInput& input, std::mt19937& random,
                                        const testing::PictureServer::Style& style) {
    testing::PictureServer server(input.bodies(), kDelay, kBytesPerSecond, style);
    if (server.port() <= 0) {
        std::fprintf(stderr, "no local server\n");
        return std::nullopt;
    }
    const Text code = input.code();
    const Text link_list = input.links(server, random);
    const Text picture_path = input.picture_path();

    SystemPictureProbe measured;
    testing::FullDownloads full(measured);
    std::vector<double> full_millis;
    std::vector<double> head_millis;
    HostFigures figures;
    for (int round = 0; round < kRounds; ++round) {
        const Outcome before = run_smart_mode(full, server, code, link_list, picture_path);
        const Outcome after = run_smart_mode(measured, server, code, link_list, picture_path);
        if (!before.run.same_texts(after.run)) {
            std::fprintf(stderr, "the two ways disagree\n");
            return std::nullopt;
        }
        if (!after.run.all_paired()) {
            std::fprintf(stderr, "not every picture found its link\n");
            return std::nullopt;
        }
        full_millis.push_back(before.run.millis);
        head_millis.push_back(after.run.millis);
        figures.full_requests = std::max(figures.full_requests, before.requests);
        figures.head_requests = std::max(figures.head_requests, after.requests);
        figures.full_bytes = std::max(figures.full_bytes, before.bytes_sent);
        figures.head_bytes = std::max(figures.head_bytes, after.bytes_sent);
    }
    figures.full_millis = bench::median(full_millis);
    figures.head_millis = bench::median(head_millis);
    return figures;
}

}  // namespace

int main() {
    const DownloadsSetUp downloads;
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);

    std::mt19937 random(20260117);
    const bench::SmartInput input(kPictures, 100'000, 200'000, random);
    if (!input.ready()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    const std::int64_t total_bytes = input.total_bytes;
    std::printf("smart mode, %d pictures of 100-300 KB (%.1f MB), server delay %lld ms, %.1f MB/s shared, "
                "median time, most requests and most bytes of %d runs\n",
                kPictures, total_bytes / 1e6, static_cast<long long>(kDelay.count()), kBytesPerSecond / 1e6,
                kRounds);
    const struct {
        const char* name;
        testing::PictureServer::Style style;
    } hosts[] = {
        {"a host that answers HEAD", {}},
        {"a host that refuses HEAD, serves ranges", {.refuses_head_under = "/", .honours_ranges = true}},
        {"a host that refuses HEAD, ignores ranges", {.refuses_head_under = "/", .honours_ranges = false}},
    };
    for (const auto& host : hosts) {
        const std::optional<HostFigures> figures = measure_host(input, random, host.style);
        if (!figures) return 1;
        std::printf("%s:\n", host.name);
        std::printf("  every body read in full: %8.1f ms, %4zu requests, server wrote %10lld bytes (%6.2f %% of the "
                    "pictures)\n",
                    figures->full_millis, figures->full_requests, static_cast<long long>(figures->full_bytes),
                    100.0 * figures->full_bytes / total_bytes);
        std::printf("  stopped after the head:  %8.1f ms, %4zu requests, server wrote %10lld bytes (%6.2f %% of the "
                    "pictures)\n",
                    figures->head_millis, figures->head_requests, static_cast<long long>(figures->head_bytes),
                    100.0 * figures->head_bytes / total_bytes);
        std::printf("  time after / before:     %8.3f\n", figures->head_millis / figures->full_millis);
    }
    return 0;
}
