// MeasuredPictureSizes within a run: links downloaded several at a time,
// local files read on a helper thread, and a stop that ends either early.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_get.h"
#include "platform/http_test_support.h"
#include "platform/measured_picture_sizes.h"
#include "platform/picture_server.h"
#include "platform/scratch_folder.h"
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

// One progress report: what it said, and on which thread it came.
struct Report {
    std::size_t done;
    std::size_t total;
    std::thread::id thread;
};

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

    PictureBox box_;
    MeasuredPictureSizes sizes_{box_, testing::fast_options()};
};

TEST_F(ConcurrentLinkSizesTest, SizesInLineOrderAsOneByOne) {
    PictureServer server(picture_bodies, 20ms);
    ASSERT_GT(server.port(), 0);
    const TextArray links = links_to(server);
    std::vector<std::int64_t> one_by_one;
    for (const Text& link : links) one_by_one.push_back(sizes_.link_size(link));
    ASSERT_EQ(one_by_one[kPictures], 0) << "the failing link";
    ASSERT_EQ(one_by_one[kPictures + 2], 0) << "the empty line";
    ASSERT_EQ(one_by_one[7], one_by_one[6]);
    const Bytes last_body = box_.picture();

    // Once on the application's thread, waiting in its event loop, and once on
    // a thread of its own, which simply blocks.
    for (const bool on_application_thread : {true, false}) {
        SCOPED_TRACE(on_application_thread ? "application thread" : "other thread");
        box_.set_picture(Bytes("stale"));
        std::vector<Report> reports;
        const auto progress = [&reports](std::size_t done, std::size_t total) {
            reports.push_back({done, total, std::this_thread::get_id()});
        };
        std::optional<std::vector<std::int64_t>> sizes;
        std::thread::id measuring_thread;
        if (on_application_thread) {
            measuring_thread = std::this_thread::get_id();
            sizes = sizes_.link_sizes(links, progress);
        } else {
            std::thread([&] {
                measuring_thread = std::this_thread::get_id();
                sizes = sizes_.link_sizes(links, progress);
            }).join();
        }

        ASSERT_TRUE(sizes.has_value());
        EXPECT_THAT(*sizes, ElementsAreArray(one_by_one));
        EXPECT_EQ(box_.picture(), last_body) << "the box keeps the last line's body";
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().done, links.size());
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].total, links.size());
            EXPECT_EQ(reports[i].thread, measuring_thread);
            if (i > 0) {
                EXPECT_GT(reports[i].done, reports[i - 1].done);
            }
        }
    }
}

TEST_F(ConcurrentLinkSizesTest, SixteenTransfersAtOnceAndTheEventLoopRunsMeanwhile) {
    PictureServer server(picture_bodies, 300ms);
    ASSERT_GT(server.port(), 0);
    TextArray links;
    for (int n = 1; n <= kPictures; ++n) links.push_back(Text(server.url("/p" + std::to_string(n) + ".jpg")));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);

    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::vector<std::int64_t>> sizes = sizes_.link_sizes(links, {});
    const auto took = since(start);
    ticker.stop();

    ASSERT_TRUE(sizes.has_value());
    for (int n = 1; n <= kPictures; ++n) EXPECT_EQ((*sizes)[n - 1], static_cast<std::int64_t>(picture_size(n)));
    EXPECT_EQ(server.connections(), kPictures);
    EXPECT_EQ(server.most_waiting(), 16);
    // Three rounds of 300 ms; one after another would take twelve seconds.
    EXPECT_LT(took, 3s);
    EXPECT_GT(ticks, 10) << "timers fire while the downloads are waited for";
}

TEST_F(ConcurrentLinkSizesTest, StopAbandonsTheRunUntilRestart) {
    // Answers come after ten seconds, far later than the stop, and the
    // default limits let a silent server keep a download for thirty.
    PictureServer slow(picture_bodies, 10s);
    ASSERT_GT(slow.port(), 0);
    const TextArray links = links_to(slow);
    MeasuredPictureSizes patient(box_);
    QTimer::singleShot(200, [&patient] { patient.stop(); });

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(patient.link_sizes(links, {}), std::nullopt);
    EXPECT_LT(since(start), 3s) << "transfers in flight give up";
    EXPECT_LE(slow.connections(), 16) << "no download starts after the stop";

    // Until restart, the run's files are not read and its links not downloaded.
    testing::ScratchFolder folder;
    std::ofstream(folder.file("page_01.jpg"), std::ios::binary) << std::string(1234, 'x');
    const Text file = text_from_utf8(folder.file("page_01.jpg"));
    int shown = 0;
    const auto show = [&shown] { ++shown; };
    EXPECT_EQ(patient.local_size_in_run(file, show), 0);
    EXPECT_EQ(patient.link_sizes(links, {}), std::nullopt);
    EXPECT_EQ(shown, 0);

    patient.restart();
    EXPECT_EQ(patient.local_size_in_run(file, show), 1234);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(box_.picture(), Bytes(std::string(1234, 'x')));
    PictureServer quick(picture_bodies, 0ms);
    const std::optional<std::vector<std::int64_t>> sizes = patient.link_sizes({Text(quick.url("/p1.jpg"))}, {});
    ASSERT_TRUE(sizes.has_value());
    EXPECT_THAT(*sizes, ElementsAreArray({static_cast<std::int64_t>(picture_size(1))}));
}

TEST_F(ConcurrentLinkSizesTest, LocalSizeInRunIsTheFileSizeAndShowsProgressFirst) {
    testing::ScratchFolder folder;
    const std::string content = testing::sample_bytes(300'000);
    std::ofstream(folder.file("page_02.jpg"), std::ios::binary) << content;
    const struct {
        Text path;
        std::int64_t size;
    } cases[] = {
        {text_from_utf8(folder.file("page_02.jpg")), 300'000},
        {text_from_utf8(folder.file("page_03.jpg")), 0},
        {Text(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text_to_utf8(c.path));
        std::int64_t size_when_shown = -1;
        const std::int64_t size = sizes_.local_size_in_run(c.path, [&] { size_when_shown = box_.picture().size(); });
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(box_.picture().size(), c.size);
        EXPECT_NE(size_when_shown, -1) << "progress is shown before the read";
        EXPECT_EQ(size, sizes_.local_size(c.path));
    }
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
