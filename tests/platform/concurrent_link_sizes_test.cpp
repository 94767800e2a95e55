// Links downloaded several at a time, in line order, and a cancel that ends
// the downloads early.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_get.h"
#include "platform/http_test_support.h"
#include "platform/measured_picture_sizes.h"
#include "platform/picture_server.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;
using testing::PictureServer;

constexpr int kPictures = 40;

// Size of picture n: 20 to 300 KB; pictures 7 and 8 share a size.
std::size_t picture_size(int n) { return n == 8 ? picture_size(7) : 20'000 + (static_cast<std::size_t>(n) * 7'919) % 280'000; }

// "/p<n>.jpg" serves picture n; "/gone.jpg" closes without an answer; any
// other target gets a short page.
std::optional<std::string> picture_bodies(std::string_view target) {
    if (target == "/gone.jpg") return std::nullopt;
    if (target.starts_with("/p") && target.ends_with(".jpg")) {
        const int n = std::stoi(std::string(target.substr(2, target.size() - 6)));
        return testing::sample_bytes(picture_size(n));
    }
    return std::string("<html>no such picture</html>");
}

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

class ConcurrentLinkSizesTest : public ::testing::Test {
protected:
    void SetUp() override { testing::bypass_proxy_for_loopback(); }

    // Forty pictures, then a failing link, a duplicate, an empty line, a
    // missing picture, a link no server can take, and a picture once more last.
    TextArray links_to(const PictureServer& server) const {
        TextArray links;
        for (int n = 1; n <= kPictures; ++n) links.push_back(Text(server.url("/p" + std::to_string(n) + ".jpg")));
        for (const std::string& link : {server.url("/gone.jpg"), server.url("/p3.jpg"), std::string(),
                                        server.url("/missing.jpg"), std::string("images/page_01.jpg"),
                                        server.url("/p11.jpg")}) {
            links.push_back(Text(link));
        }
        return links;
    }

    MeasuredPictureSizes sizes_{testing::fast_options()};
    const std::atomic<bool> never_{false};
};

TEST_F(ConcurrentLinkSizesTest, SizesInLineOrderAsOneByOne) {
    PictureServer server(picture_bodies, 20ms);
    ASSERT_GT(server.port(), 0);
    const TextArray links = links_to(server);
    std::vector<std::int64_t> one_by_one;
    for (const Text& link : links) one_by_one.push_back(http_body_size(link, testing::fast_options()));
    ASSERT_EQ(one_by_one[kPictures], 0) << "the failing link";
    ASSERT_EQ(one_by_one[kPictures + 2], 0) << "the empty line";
    ASSERT_EQ(one_by_one[7], one_by_one[6]);

    std::vector<std::pair<std::size_t, std::size_t>> reports;  // done, total
    const std::optional<std::vector<LinkMeasure>> measures = sizes_.measure_links(
        links, {}, [&reports](std::size_t done, std::size_t total) { reports.emplace_back(done, total); }, never_);

    ASSERT_TRUE(measures.has_value());
    std::vector<std::int64_t> sizes;
    for (const LinkMeasure& measure : *measures) sizes.push_back(measure.size);
    EXPECT_THAT(sizes, ElementsAreArray(one_by_one));
    // 0 first, then one report per download, in order.
    ASSERT_EQ(reports.size(), links.size() + 1);
    for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i], std::pair(i, links.size()));
}

TEST_F(ConcurrentLinkSizesTest, SixteenTransfersAtOnce) {
    PictureServer server(picture_bodies, 300ms);
    ASSERT_GT(server.port(), 0);
    TextArray links;
    for (int n = 1; n <= kPictures; ++n) links.push_back(Text(server.url("/p" + std::to_string(n) + ".jpg")));

    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::vector<LinkMeasure>> measures = sizes_.measure_links(links, {}, {}, never_);
    const auto took = since(start);

    ASSERT_TRUE(measures.has_value());
    for (int n = 1; n <= kPictures; ++n) EXPECT_EQ((*measures)[n - 1].size, static_cast<std::int64_t>(picture_size(n)));
    EXPECT_EQ(server.connections(), kPictures);
    EXPECT_EQ(server.most_waiting(), 16);
    // Three rounds of 300 ms; one after another would take twelve seconds.
    EXPECT_LT(took, 3s);
}

TEST_F(ConcurrentLinkSizesTest, CancelAbandonsTheDownloads) {
    // Answers come after ten seconds, far later than the cancel, and the
    // default limits let a silent server keep a download for thirty.
    PictureServer slow(picture_bodies, 10s);
    ASSERT_GT(slow.port(), 0);
    const TextArray links = links_to(slow);
    MeasuredPictureSizes patient;
    std::atomic<bool> cancel{false};
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(patient.measure_links(links, {}, {}, cancel), std::nullopt);
    EXPECT_LT(since(start), 3s) << "transfers in flight give up";
    EXPECT_LE(slow.connections(), 16) << "no download starts after the cancel";
    canceller.join();

    // Cancelled before the call: nothing is downloaded.
    EXPECT_EQ(patient.measure_links(links, {}, {}, cancel), std::nullopt);
    EXPECT_LE(slow.connections(), 16);
}

TEST(HttpCancelTest, CancelFlagEndsADownload) {
    testing::bypass_proxy_for_loopback();
    PictureServer server(picture_bodies, 10s);
    ASSERT_GT(server.port(), 0);
    std::atomic<bool> cancel{false};
    HttpOptions options;
    options.cancel = &cancel;

    // Set before the call: no connection is made.
    cancel = true;
    EXPECT_EQ(http_get(Text(server.url("/p1.jpg")), options), Bytes());
    EXPECT_EQ(server.connections(), 0);

    // Set while the answer is awaited.
    cancel = false;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(http_body_size(Text(server.url("/p1.jpg")), options), 0);
    EXPECT_LT(since(start), 3s);
    canceller.join();
    EXPECT_EQ(server.connections(), 1);
}

}  // namespace
}  // namespace kelvane
