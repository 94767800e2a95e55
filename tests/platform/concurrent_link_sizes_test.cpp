// Links downloaded several at a time, in line order, and a cancel that ends
// the downloads early.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/size_rule.h"
#include "platform/concurrent_downloads.h"
#include "platform/head_first_server.h"
#include "platform/http_get.h"
#include "platform/http_test_support.h"
#include "platform/system_picture_probe.h"
#include "platform/picture_server.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;
using testing::PictureServer;
using testing::RawConnection;
using testing::RawHttpServer;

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

    // Patient limits: sixteen transfers at once on a busy machine, or under
    // ThreadSanitizer, can stall for more than a second.
    SystemPictureProbe sizes_{testing::patient_options(testing::fast_options())};
    const std::atomic<bool> never_{false};
};

TEST_F(ConcurrentLinkSizesTest, SizesInLineOrderAsOneByOne) {
    PictureServer server(picture_bodies, 20ms);
    ASSERT_GT(server.port(), 0);
    const TextArray links = links_to(server);
    std::vector<std::int64_t> one_by_one;
    for (const Text& link : links) one_by_one.push_back(testing::measure_one(link).size);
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
    // The first answers wait until sixteen requests wait together, for at
    // most a generous minute.
    PictureServer server(picture_bodies, 60s, 0, {.gather = 16});
    ASSERT_GT(server.port(), 0);
    TextArray links;
    for (int n = 1; n <= kPictures; ++n) links.push_back(Text(server.url("/p" + std::to_string(n) + ".jpg")));

    const std::optional<std::vector<LinkMeasure>> measures = sizes_.measure_links(links, {}, {}, never_);

    ASSERT_TRUE(measures.has_value());
    for (int n = 1; n <= kPictures; ++n) EXPECT_EQ((*measures)[n - 1].size, static_cast<std::int64_t>(picture_size(n)));
    EXPECT_EQ(server.connections(), kPictures);
    // Sixteen requests waited for their answers at once: the downloads overlap.
    EXPECT_EQ(server.most_waiting(), 16);
}

// Links spread over many hosts: sixteen connections to each, but no more
// than kMaxConnections in all.
TEST_F(ConcurrentLinkSizesTest, ConnectionsOverAllHostsAreCapped) {
    constexpr int kHosts = 4;
    const auto waiting = std::make_shared<std::atomic<int>>(0);
    const auto most = std::make_shared<std::atomic<int>>(0);
    std::vector<std::unique_ptr<PictureServer>> servers;
    TextArray links;
    for (int h = 0; h < kHosts; ++h) {
        servers.push_back(std::make_unique<PictureServer>(
            picture_bodies, 1s, 0, PictureServer::Style{.waiting_everywhere = waiting, .most_waiting_everywhere = most}));
        ASSERT_GT(servers.back()->port(), 0);
        for (int n = 1; n <= 16; ++n) links.push_back(Text(servers.back()->url("/p" + std::to_string(n) + ".jpg")));
    }

    // Answers a second late: the one-second low-speed window would end them.
    SystemPictureProbe patient(testing::patient_options());
    const auto measures = patient.measure_links(links, {}, {}, never_);

    ASSERT_TRUE(measures.has_value());
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ((*measures)[i].size, static_cast<std::int64_t>(picture_size(static_cast<int>(i % 16) + 1))) << i;
    }
    EXPECT_LE(most->load(), static_cast<int>(kMaxConnections));
    EXPECT_GT(most->load(), 16) << "the hosts' downloads overlap";
}

TEST_F(ConcurrentLinkSizesTest, CancelAbandonsTheDownloads) {
    // Answers come later than the test may last, and the default limits let a
    // silent server keep a download for thirty seconds: a run that waited for
    // them fails by the test's time limit.
    PictureServer slow(picture_bodies, 1h);
    ASSERT_GT(slow.port(), 0);
    const TextArray links = links_to(slow);
    SystemPictureProbe patient;
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        // Once the first downloads wait for their answers.
        testing::wait_until([&slow] { return slow.most_waiting() >= 16; });
        cancel = true;
        patient.wake(cancel);
    });

    EXPECT_EQ(patient.measure_links(links, {}, {}, cancel), std::nullopt);
    EXPECT_LE(slow.connections(), 16) << "no download starts after the cancel";
    canceller.join();

    // Cancelled before the call: nothing is downloaded.
    EXPECT_EQ(patient.measure_links(links, {}, {}, cancel), std::nullopt);
    EXPECT_LE(slow.connections(), 16);
}

std::string described(const LinkMeasure& measure) {
    return "failure " + std::to_string(static_cast<int>(measure.failure)) + ", size " + std::to_string(measure.size) +
           ", status " + std::to_string(measure.http_status);
}

// The methods a server saw for each request target, in order; "GET(0-0)"
// asked for the first byte.
std::map<std::string, std::string> asked_by_target(const std::vector<std::string>& requests) {
    std::map<std::string, std::string> asked;
    for (const std::string& request : requests) {
        const std::size_t space = request.find(' ');
        const std::string target = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
        std::string& methods = asked[target];
        methods += (methods.empty() ? "" : " ") + request.substr(0, space);
        if (request.find("\r\nRange: bytes=0-0\r\n") != std::string::npos) methods += "(0-0)";
    }
    return asked;
}

// With local sizes to pair with, each link first asks for its head alone;
// an answer that cannot settle the size is followed by a GET of the first
// byte, whose Content-Range may settle it, or by the whole GET; a failure
// before any answer is not tried again.
TEST_F(ConcurrentLinkSizesTest, HeadAloneSettlesWhatItCanAndAGetFollowsOtherwise) {
    constexpr std::int64_t kPairing = 5000;
    const auto ok = [](std::int64_t length) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    };
    RawHttpServer server([&](RawConnection& c) {
        const bool head = c.request().starts_with("HEAD ");
        const std::string target = testing::target_of(c);
        const auto answer = [&](const std::string& response_head, std::size_t body) {
            c.send(head ? response_head : response_head + testing::sample_bytes(body));
        };
        if (target == "/pairs" || target == "/moved-here") answer(ok(kPairing), kPairing);
        if (target == "/other-size") answer(ok(7000), 7000);
        if (target == "/head-refused") {
            if (head) c.send("HTTP/1.0 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
            if (!head) answer(ok(kPairing), kPairing);
        }
        if (target == "/head-without-length") answer("HTTP/1.0 200 OK\r\n\r\n", 6000);
        if (target == "/head-dropped" && !head) answer(ok(6000), 6000);
        if (target == "/too-large") answer(ok(300'000'000), 0);
        if (target == "/missing") c.send("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\n" +
                                         std::string(head ? "" : "not found"));
        if (target == "/moved") c.send("HTTP/1.0 302 Found\r\nLocation: /moved-here\r\nContent-Length: 0\r\n\r\n");
        if (target.starts_with("/ranges-")) {
            const std::int64_t length = target == "/ranges-pair" ? kPairing : 7000;
            if (head) {
                c.send("HTTP/1.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
            } else if (c.request().find("\r\nRange: bytes=0-0\r\n") != std::string::npos) {
                c.send("HTTP/1.0 206 Partial Content\r\nContent-Range: bytes 0-0/" + std::to_string(length) +
                       "\r\nContent-Length: 1\r\n\r\nx");
            } else {
                answer(ok(length), static_cast<std::size_t>(length));
            }
        }
        if (target == "/empty-ranges") {
            if (c.request().find("\r\nRange: bytes=0-0\r\n") != std::string::npos) {
                c.send("HTTP/1.0 416 Range Not Satisfiable\r\nContent-Range: bytes */0\r\nContent-Length: 0\r\n\r\n");
            } else {
                c.send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
            }
        }
    });
    ASSERT_GT(server.port(), 0);
    const struct {
        std::string target;
        LinkMeasure want;
        // Methods the server saw for the target, in order; "GET(0-0)" asked
        // for the first byte.
        std::string requests;
    } cases[] = {
        {"/pairs", {kPairing, DownloadFailure::none, 200}, "HEAD"},
        {"/other-size", {7000, DownloadFailure::none, 200}, "HEAD GET"},
        // The range is ignored and the GET's head pairs: it is stopped there.
        {"/head-refused", {kPairing, DownloadFailure::none, 200}, "HEAD GET(0-0)"},
        {"/head-without-length", {6000, DownloadFailure::none, 200}, "HEAD GET(0-0)"},
        {"/head-dropped", {6000, DownloadFailure::none, 200}, "HEAD GET(0-0)"},
        {"/too-large", {0, DownloadFailure::too_large, 200}, "HEAD"},
        {"/missing", {0, DownloadFailure::http_status, 404}, "HEAD GET(0-0)"},
        {"/moved", {kPairing, DownloadFailure::none, 200}, "HEAD"},
        {"/ranges-pair", {kPairing, DownloadFailure::none, 206}, "HEAD GET(0-0)"},
        {"/ranges-other-size", {7000, DownloadFailure::none, 200}, "HEAD GET(0-0) GET"},
        {"/empty-ranges", {0, DownloadFailure::empty_body, 200}, "HEAD GET(0-0) GET"},
    };
    TextArray links;
    for (const auto& c : cases) links.push_back(Text(server.url(c.target)));
    links.push_back(Text("http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/pairs"));

    const auto measures = sizes_.measure_links(links, SizeRule({kPairing}), {}, never_);

    ASSERT_TRUE(measures.has_value());
    ASSERT_EQ(measures->size(), links.size());
    std::map<std::string, std::string> requests = asked_by_target(server.requests());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].target);
        EXPECT_EQ(described((*measures)[i]), described(cases[i].want));
        EXPECT_EQ(requests[cases[i].target], cases[i].requests);
    }
    EXPECT_EQ(described(measures->back()), described({0, DownloadFailure::no_connection, 0}));
}

// A host that refuses HEAD is asked it no more once a link's first byte was
// answered: its later links ask for the first byte at once, and N links cost
// N requests and the HEADs in flight by then, not 2N. A host that answers
// HEAD, or refuses it and the GET alike for a missing link, is asked HEAD
// for every link.
TEST_F(ConcurrentLinkSizesTest, AHostThatRefusesHeadIsAskedForTheFirstByteAtOnce) {
    constexpr std::int64_t kLength = 5000;
    const struct {
        const char* name;
        bool refuses_head;
        std::size_t connections;
        int links;
        bool first_missing;  // the first link is missing: 404 whatever the method
        // The first links, in flight before the host showed itself, are asked
        // HEAD and then the first byte; every other one once.
        int asked_twice;
    } cases[] = {
        {"refuses HEAD, one link at a time", true, 1, 6, false, 1},
        {"refuses HEAD, three links at a time", true, 3, 9, false, 3},
        {"answers HEAD", false, 3, 9, false, 0},
        {"answers HEAD, its first link missing", false, 1, 6, true, 1},
    };
    const LengthSuffices pairs = [](std::int64_t length) { return length == kLength; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::HeadFirstServer server(
            [](const std::string& target) {
                if (target == "/p1-missing.jpg") {
                    return std::pair<std::string, std::string>("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\n",
                                                               "not found");
                }
                return std::pair("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kLength) + "\r\n\r\n",
                                 testing::sample_bytes(kLength));
            },
            100ms, c.refuses_head);
        ASSERT_GT(server.port(), 0);
        std::vector<std::string> targets;
        TextArray links;
        for (int n = 1; n <= c.links; ++n) {
            targets.push_back("/p" + std::to_string(n) + (n == 1 && c.first_missing ? "-missing" : "") + ".jpg");
            links.push_back(Text(server.url(targets.back())));
        }

        const auto measures = measure_links_concurrently(links, testing::fast_options(), c.connections, pairs);

        ASSERT_TRUE(measures.has_value());
        std::map<std::string, std::string> asked = asked_by_target(server.requests());
        for (std::size_t i = 0; i < targets.size(); ++i) {
            SCOPED_TRACE(targets[i]);
            const bool missing = i == 0 && c.first_missing;
            EXPECT_EQ(described((*measures)[i]), described(missing ? LinkMeasure{0, DownloadFailure::http_status, 404}
                                                                   : LinkMeasure{kLength, DownloadFailure::none, 200}));
            const std::string once = c.refuses_head ? "GET(0-0)" : "HEAD";
            EXPECT_EQ(asked[targets[i]], static_cast<int>(i) < c.asked_twice ? "HEAD GET(0-0)" : once);
        }
        EXPECT_EQ(server.requests().size(), targets.size() + static_cast<std::size_t>(c.asked_twice));
    }
}

}  // namespace
}  // namespace kelvane
