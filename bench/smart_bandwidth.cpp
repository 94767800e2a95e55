// Times smart mode where bandwidth, not latency, bounds it: 60 pictures of
// 100 to 300 KB on a local server that answers each request after 50 ms and
// shares 2.5 MB/s (a 20 Mbit/s downlink) among all connections. The same run
// through the engine, click to clipboard without the window, with every body
// read in full and with downloads that stop after a head whose length pairs.
// Prints the time and the bytes the server sent for each; both ways must give
// the same code, links and clipboard.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/platform/full_downloads.h"
#include "../tests/platform/picture_server.h"
#include "engine/replace_command.h"
#include "platform/measured_picture_sizes.h"
#include "text/text_ops.h"

namespace {

using namespace kelvane;
using namespace std::chrono_literals;

constexpr int kPictures = 60;
constexpr auto kDelay = 50ms;
constexpr std::int64_t kBytesPerSecond = 2'500'000;
constexpr int kRounds = 3;

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

struct Outcome {
    double millis = 0;
    std::int64_t bytes_sent = 0;
    Text code;
    Text links;
    Text clipboard;
};

Outcome run_smart_mode(PictureSizes& sizes, const testing::PictureServer& server, const Text& code,
                       const Text& links, const Text& picture_path) {
    const std::int64_t sent_before = server.bytes_sent();
    const auto start = std::chrono::steady_clock::now();
    const ReplaceResult result =
        replace_and_copy({.code = code, .links = links, .picture_path = picture_path, .mode = Mode::smart}, sizes);
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), server.bytes_sent() - sent_before,
            result.code, result.links, result.clipboard.value_or(Text())};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);

    std::mt19937 random(20260117);
    std::vector<std::string> pictures;
    std::int64_t total_bytes = 0;
    for (int n = 1; n <= kPictures; ++n) {
        std::string bytes(100'000 + random() % 200'001, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        total_bytes += static_cast<std::int64_t>(bytes.size());
        pictures.push_back(std::move(bytes));
    }

    std::string folder_pattern = (std::filesystem::temp_directory_path() / "kelvane-bench-XXXXXX").string();
    if (::mkdtemp(folder_pattern.data()) == nullptr) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    const std::filesystem::path folder(folder_pattern);
    for (int n = 1; n <= kPictures; ++n) {
        std::ofstream(folder / ("page_" + two_digits(n) + ".jpg"), std::ios::binary) << pictures[n - 1];
    }

    testing::PictureServer server(
        [&pictures](std::string_view target) -> std::optional<std::string> {
            const int n = std::atoi(std::string(target.substr(std::min<std::size_t>(2, target.size()))).c_str());
            if (n < 1 || n > kPictures) return std::nullopt;
            return pictures[n - 1];
        },
        kDelay, kBytesPerSecond);
    if (server.port() <= 0) {
        std::fprintf(stderr, "no local server\n");
        return 1;
    }

    std::string code;
    std::vector<std::string> links;
    for (int n = 1; n <= kPictures; ++n) {
        code += "<tr><td><img src=\"images/page_" + two_digits(n) + ".jpg\" width=\"750\" alt=\"\"></td></tr>\r\n";
        links.push_back(server.url("/p" + std::to_string(n) + ".jpg"));
    }
    std::shuffle(links.begin(), links.end(), random);
    std::string link_list;
    for (const std::string& link : links) link_list += (link_list.empty() ? "" : "\r\n") + link;
    const Text picture_path((folder / "page_01.jpg").string());

    MeasuredPictureSizes measured;
    testing::FullDownloads full(measured);
    std::vector<double> full_millis;
    std::vector<double> head_millis;
    std::int64_t full_bytes = 0;
    std::int64_t head_bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Outcome before = run_smart_mode(full, server, Text(code), Text(link_list), picture_path);
        const Outcome after = run_smart_mode(measured, server, Text(code), Text(link_list), picture_path);
        if (before.code != after.code || before.links != after.links || before.clipboard != after.clipboard) {
            std::fprintf(stderr, "the two ways disagree\n");
            return 1;
        }
        if (find_text(after.code, "zoquat", 1, Case::exact) != -1) {
            std::fprintf(stderr, "not every picture found its link\n");
            return 1;
        }
        full_millis.push_back(before.millis);
        head_millis.push_back(after.millis);
        full_bytes = std::max(full_bytes, before.bytes_sent);
        head_bytes = std::max(head_bytes, after.bytes_sent);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    const double before = median(full_millis);
    const double after = median(head_millis);
    std::printf("smart mode, %d pictures of 100-300 KB (%.1f MB), server delay %lld ms, %.1f MB/s shared, "
                "median time and most bytes of %d runs\n",
                kPictures, total_bytes / 1e6, static_cast<long long>(kDelay.count()), kBytesPerSecond / 1e6,
                kRounds);
    std::printf("every body read in full:   %8.1f ms, server sent %10lld bytes (%6.2f %% of the pictures)\n", before,
                static_cast<long long>(full_bytes), 100.0 * full_bytes / total_bytes);
    std::printf("stopped after the head:    %8.1f ms, server sent %10lld bytes (%6.2f %% of the pictures)\n", after,
                static_cast<long long>(head_bytes), 100.0 * head_bytes / total_bytes);
    std::printf("time after / before:       %8.3f\n", after / before);
    std::printf("bytes after / before:      %8.4f\n", static_cast<double>(head_bytes) / full_bytes);
    return 0;
}
