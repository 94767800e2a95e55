// Times sequence mode: 1,000 tags and 1,000 links in compact slice code, over
// several runs and against the mode's steps done with a straightforward
// byte-at-a-time scan; then once on 10 MB of slice code with 10,000 tags and
// 10,000 links.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/sequence_mode.h"
#include "slice_input.h"
#include "straightforward_ops.h"

namespace {

using namespace kelvane;

constexpr int kSmallPictures = 1000;
constexpr int kSmallRuns = 7;
constexpr int kLargePictures = 10000;

struct Outcome {
    double millis = 0;
    Text code;
    Text links;
    std::vector<Text> srcs;
};

Outcome run_sequence_mode(const Text& code, const Text& links) {
    const auto start = std::chrono::steady_clock::now();
    const ReplaceResult result = replace_in_sequence(code, links);
    const auto end = std::chrono::steady_clock::now();

    Outcome outcome;
    outcome.millis = std::chrono::duration<double, std::milli>(end - start).count();
    outcome.code = result.code;
    outcome.links = result.links;
    for (const PictureAccount& picture : result.pictures) outcome.srcs.push_back(picture.src);
    return outcome;
}

// The pairing phase as its steps read, on the srcs the mode collected: a
// fresh split of the whole list on every pass, each search from the first byte.
Outcome run_straightforward_pairing(Text code, Text links, const std::vector<Text>& srcs) {
    namespace simple = bench::straightforward;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t j = 0; j < srcs.size(); ++j) {
        const TextArray lines = simple::split(links, "\r\n");
        if (j >= lines.size()) continue;
        const Text link = lines[j];
        code = simple::replace_first(code, srcs[j], link, Case::ignore);
        links = simple::replace_first(links, link, Text(), Case::ignore);
    }
    // The link box keeps the lines left, without the blank ones the links left behind.
    std::string left;
    for (const Text& line : simple::split(links, "\r\n")) {
        if (line.empty()) continue;
        if (!left.empty()) left += "\r\n";
        left += line.bytes();
    }
    links = Text(std::move(left));
    const auto end = std::chrono::steady_clock::now();
    Outcome outcome;
    outcome.millis = std::chrono::duration<double, std::milli>(end - start).count();
    outcome.code = code;
    outcome.links = links;
    return outcome;
}

bool all_paired(const Outcome& outcome, int pictures) {
    return static_cast<int>(outcome.srcs.size()) == pictures &&
           outcome.code.bytes().find("images/") == std::string::npos;
}

}  // namespace

int main() {
    {
        const Text code = bench::compact_slice_code(kSmallPictures);
        const Text links = bench::link_list(kSmallPictures);
        std::vector<double> millis;
        Outcome outcome;
        for (int run = 0; run < kSmallRuns; ++run) {
            outcome = run_sequence_mode(code, links);
            if (!all_paired(outcome, kSmallPictures)) {
                std::fprintf(stderr, "sequence mode did not pair all %d pictures\n", kSmallPictures);
                return 1;
            }
            millis.push_back(outcome.millis);
        }
        const Outcome simple = run_straightforward_pairing(code, links, outcome.srcs);
        if (!(simple.code == outcome.code) || !(simple.links == outcome.links)) {
            std::fprintf(stderr, "sequence mode and the straightforward steps disagree\n");
            return 1;
        }
        std::sort(millis.begin(), millis.end());
        double total = 0;
        for (double m : millis) total += m;
        std::printf("sequence mode, %d tags and %d links (%zu bytes of code, %zu of links), %d runs\n",
                    kSmallPictures, kSmallPictures, code.bytes().size(), links.bytes().size(), kSmallRuns);
        std::printf("per run: min %.2f ms, median %.2f ms, mean %.2f ms, max %.2f ms\n", millis.front(),
                    millis[millis.size() / 2], total / kSmallRuns, millis.back());
        std::printf("pairing steps with a byte-at-a-time scan: %.2f ms, %.1fx the median run\n", simple.millis,
                    simple.millis / millis[millis.size() / 2]);
    }
    {
        const Text code = bench::detailed_slice_code(kLargePictures, 5);
        const Text links = bench::link_list(kLargePictures, 5);
        const Outcome outcome = run_sequence_mode(code, links);
        if (!all_paired(outcome, kLargePictures)) {
            std::fprintf(stderr, "sequence mode did not pair all %d pictures\n", kLargePictures);
            return 1;
        }
        std::printf("sequence mode, %d tags and %d links (%zu bytes of code, %zu of links), 1 run: %.2f s\n",
                    kLargePictures, kLargePictures, code.bytes().size(), links.bytes().size(),
                    outcome.millis / 1000);
    }
    return 0;
}
