// Times smart mode's downloads: 40 pictures of 20 to 300 KB on a local server
// that answers each request after 100 ms, measured one link after another and
// with sixteen connections at once, in the same process and through the same engine run.
// Both ways must give the same code, links and clipboard.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/concurrent_downloads.h"
#include "platform/system_picture_probe.h"
#include "smart_input.h"

namespace {

using namespace kelvane;
using namespace std::chrono_literals;

constexpr int kPictures = 40;
constexpr auto kDelay = 100ms;
constexpr int kRounds = 3;

// The real measurements with one transfer at a time: one link after another.
SystemPictureProbe one_after_another() { return SystemPictureProbe({}, 1); }

}  // namespace

int main() {
    const DownloadsSetUp downloads;
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);

    std::mt19937 random(20260101);
    const bench::SmartInput input(kPictures, 20'000, 280'000, random);
    if (!input.ready()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    testing::PictureServer server(input.bodies(), kDelay);
    if (server.port() <= 0) {
        std::fprintf(stderr, "no local server\n");
        return 1;
    }
    const Text code = input.code();
    const Text link_list = input.links(server, random);
    const Text picture_path = input.picture_path();

    SystemPictureProbe concurrent;
    SystemPictureProbe in_turn = one_after_another();
    std::vector<double> in_turn_millis;
    std::vector<double> concurrent_millis;
    for (int round = 0; round < kRounds; ++round) {
        const bench::SmartOutcome one = bench::run_smart_mode(in_turn, code, link_list, picture_path);
        const bench::SmartOutcome many = bench::run_smart_mode(concurrent, code, link_list, picture_path);
        if (!one.same_texts(many)) {
            std::fprintf(stderr, "the two ways disagree\n");
            return 1;
        }
        if (!many.all_paired()) {
            std::fprintf(stderr, "not every picture found its link\n");
            return 1;
        }
        in_turn_millis.push_back(one.millis);
        concurrent_millis.push_back(many.millis);
    }
    const double one = bench::median(in_turn_millis);
    const double many = bench::median(concurrent_millis);
    const double delay = std::chrono::duration<double, std::milli>(kDelay).count();
    std::printf("smart mode, %d pictures of 20-300 KB, server delay %.0f ms per response, median of %d runs\n",
                kPictures, delay, kRounds);
    std::printf("one link after another: %8.1f ms\n", one);
    std::printf("%zu connections at once: %8.1f ms\n", SystemPictureProbe::kMaxTransfers, many);
    std::printf("speed-up:                %8.1fx\n", one / many);
    std::printf("concurrent / one delay:  %8.2f\n", many / delay);
    std::printf("connections served:      %8d, at most %d waiting at once\n", server.connections(),
                server.most_waiting());
    return 0;
}
