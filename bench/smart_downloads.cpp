// Times smart mode's downloads: 40 pictures of 20 to 300 KB on a local server
// that answers each request after 100 ms, measured one link after another and
// sixteen at a time, in the same process and through the same engine run.
// Both ways must give the same code, links and clipboard.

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

#include "../tests/platform/picture_server.h"
#include "engine/replace_command.h"
#include "platform/measured_picture_sizes.h"
#include "text/text_ops.h"

namespace {

using namespace kelvane;
using namespace std::chrono_literals;

constexpr int kPictures = 40;
constexpr auto kDelay = 100ms;
constexpr int kRounds = 3;

// The real measurements with one transfer at a time: one link after another.
MeasuredPictureSizes one_after_another() { return MeasuredPictureSizes({}, 1); }

std::string two_digits(int n) {
    std::string digits = std::to_string(n);
    return n < 10 ? "0" + digits : digits;
}

struct Outcome {
    double millis = 0;
    Text code;
    Text links;
    Text clipboard;
};

Outcome run_smart_mode(PictureSizes& sizes, const Text& code, const Text& links, const Text& picture_path) {
    const auto start = std::chrono::steady_clock::now();
    const ReplaceResult result =
        replace_and_copy({.code = code, .links = links, .picture_path = picture_path, .mode = Mode::smart}, sizes);
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), result.code, result.links,
            result.clipboard.value_or(Text())};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);

    std::mt19937 random(20260101);
    std::vector<std::string> pictures;
    for (int n = 1; n <= kPictures; ++n) {
        std::string bytes(20'000 + random() % 280'001, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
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
        kDelay);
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

    MeasuredPictureSizes concurrent;
    MeasuredPictureSizes in_turn = one_after_another();
    std::vector<double> in_turn_millis;
    std::vector<double> concurrent_millis;
    for (int round = 0; round < kRounds; ++round) {
        const Outcome one = run_smart_mode(in_turn, Text(code), Text(link_list), picture_path);
        const Outcome many = run_smart_mode(concurrent, Text(code), Text(link_list), picture_path);
        if (one.code != many.code || one.links != many.links || one.clipboard != many.clipboard) {
            std::fprintf(stderr, "the two ways disagree\n");
            return 1;
        }
        if (find_text(many.code, "zoquat", 1, Case::exact) != -1) {
            std::fprintf(stderr, "not every picture found its link\n");
            return 1;
        }
        in_turn_millis.push_back(one.millis);
        concurrent_millis.push_back(many.millis);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    const double one = median(in_turn_millis);
    const double many = median(concurrent_millis);
    const double delay = std::chrono::duration<double, std::milli>(kDelay).count();
    std::printf("smart mode, %d pictures of 20-300 KB, server delay %.0f ms per response, median of %d runs\n",
                kPictures, delay, kRounds);
    std::printf("one link after another: %8.1f ms\n", one);
    std::printf("%zu links at a time:     %8.1f ms\n", MeasuredPictureSizes::kMaxTransfers, many);
    std::printf("speed-up:                %8.1fx\n", one / many);
    std::printf("concurrent / one delay:  %8.2f\n", many / delay);
    std::printf("connections served:      %8d, at most %d waiting at once\n", server.connections(),
                server.most_waiting());
    return 0;
}
