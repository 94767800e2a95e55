// Smart mode's downloads from HTTPS hosts as picture spaces run them: nghttpx
// in front of a local HTTP/1.1 server, offering HTTP/2 or HTTP/1.1 alone,
// behind a relay that counts the connections made to it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/size_rule.h"
#include "platform/http_get.h"
#include "platform/http_test_support.h"
#include "platform/picture_server.h"
#include "platform/system_picture_probe.h"
#include "platform/scratch_folder.h"
#include "platform/tcp_relay.h"
#include "platform/test_certificate.h"
#include "platform/tls_front.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using namespace std::chrono_literals;
using testing::PictureServer;
using testing::TcpRelay;
using testing::TlsFront;

// Distinct sizes, none 942 bytes from another.
std::int64_t picture_size(int n) { return 10'000 + 1'000 * static_cast<std::int64_t>(n); }

// "/p<n>.jpg" and "/no-head/p<n>.jpg" serve picture n; other targets get no answer.
std::optional<std::string> picture_bodies(std::string_view target) {
    if (target.starts_with("/no-head")) target.remove_prefix(8);
    if (!target.starts_with("/p") || !target.ends_with(".jpg")) return std::nullopt;
    return testing::sample_bytes(picture_size(std::stoi(std::string(target.substr(2)))));
}

class Http2DownloadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (TlsFront::program().empty()) GTEST_SKIP() << "nghttpx (Debian package nghttp2-proxy) is not installed";
        testing::bypass_proxy_for_loopback();
        const std::optional<testing::TestCertificate> certificate = testing::make_self_signed_certificate();
        ASSERT_TRUE(certificate.has_value());
        certificate_file_ = folder_.file("certificate.pem");
        key_file_ = folder_.file("key.pem");
        std::ofstream(certificate_file_) << certificate->pem();
        std::ofstream(key_file_) << certificate->key_pem();
        options_.ca_bundle = certificate_file_;

        // A keep-alive HTTP/1.1 backend that refuses HEAD under "/no-head/".
        backend_ = std::make_unique<PictureServer>(picture_bodies, 0ms, 0,
                                                   PictureServer::Style{.keep_alive = true,
                                                                        .refuses_head_under = "/no-head/"});
        ASSERT_GT(backend_->port(), 0);
        http2_ = std::make_unique<TlsFront>(backend_->port(), true, certificate_file_, key_file_);
        http1_ = std::make_unique<TlsFront>(backend_->port(), false, certificate_file_, key_file_);
        ASSERT_TRUE(http2_->ready() && http1_->ready()) << "nghttpx did not start";
        http2_relay_ = std::make_unique<TcpRelay>(http2_->port());
        http1_relay_ = std::make_unique<TcpRelay>(http1_->port());
        ASSERT_GT(http2_relay_->port(), 0);
        ASSERT_GT(http1_relay_->port(), 0);
    }

    static std::string https_url(const TcpRelay& relay, const std::string& target) {
        return "https://127.0.0.1:" + std::to_string(relay.port()) + target;
    }
    static std::string p(int n) { return "/p" + std::to_string(n) + ".jpg"; }

    testing::ScratchFolder folder_;
    HttpOptions options_ = testing::fast_options();
    std::string certificate_file_;
    std::string key_file_;
    std::unique_ptr<PictureServer> backend_;
    std::unique_ptr<TlsFront> http2_;
    std::unique_ptr<TlsFront> http1_;
    std::unique_ptr<TcpRelay> http2_relay_;
    std::unique_ptr<TcpRelay> http1_relay_;
    const std::atomic<bool> never_{false};
};

std::string described(const LinkMeasure& measure) {
    return "failure " + std::to_string(static_cast<int>(measure.failure)) + ", size " + std::to_string(measure.size) +
           ", status " + std::to_string(measure.http_status);
}

// Links settled by their head alone, links whose bodies are read, and links
// of a path that refuses HEAD whose GET is stopped after its head: more than
// one connection's worth of streams, all over one connection, so each
// stopped stream leaves the connection to the links after it.
TEST_F(Http2DownloadsTest, AnHttp2HostServesEveryLinkOverOneConnection) {
    constexpr int kLinks = 130;
    TextArray links;
    std::vector<std::int64_t> local_sizes;
    for (int n = 1; n <= kLinks; ++n) {
        const int kind = n % 3;
        links.push_back(Text(https_url(*http2_relay_, kind == 2 ? "/no-head" + p(n) : p(n))));
        if (kind != 1) local_sizes.push_back(picture_size(n));
    }
    // 130 streams on a busy machine may each stall a while.
    SystemPictureProbe sizes(testing::patient_options(options_));

    const auto measures = sizes.measure_links(links, SizeRule(local_sizes), {}, never_);

    ASSERT_TRUE(measures.has_value());
    ASSERT_EQ(measures->size(), links.size());
    for (int n = 1; n <= kLinks; ++n) {
        EXPECT_EQ(described((*measures)[n - 1]), described({picture_size(n), DownloadFailure::none, 200})) << n;
    }
    EXPECT_EQ(http2_relay_->connections(), 1);
}

TEST_F(Http2DownloadsTest, AnHttp1OnlyHostKeepsItsConnectionsBetweenLinks) {
    constexpr int kLinks = 60;
    TextArray links;
    std::vector<std::int64_t> local_sizes;
    for (int n = 1; n <= kLinks; ++n) {
        links.push_back(Text(https_url(*http1_relay_, p(n))));
        if (n % 2 == 0) local_sizes.push_back(picture_size(n));
    }
    SystemPictureProbe sizes(options_);

    const auto measures = sizes.measure_links(links, SizeRule(local_sizes), {}, never_);

    ASSERT_TRUE(measures.has_value());
    for (int n = 1; n <= kLinks; ++n) {
        EXPECT_EQ(described((*measures)[n - 1]), described({picture_size(n), DownloadFailure::none, 200})) << n;
    }
    EXPECT_LE(http1_relay_->connections(), static_cast<int>(SystemPictureProbe::kMaxTransfers));
}

// Hosts of every kind in one run, interleaved; each link measures as it
// would alone, and the HTTP/2 host still takes a single connection.
TEST_F(Http2DownloadsTest, LinksOfMixedHostsMeasureAsAlone) {
    const std::string plain = backend_->url("");
    // The backend closes without an answer, and the front answers for it.
    const LinkMeasure bad_gateway{0, DownloadFailure::http_status, 502};
    const std::string refused = "http://127.0.0.1:" + std::to_string(testing::closed_port());
    const struct {
        std::string link;
        LinkMeasure want;
    } cases[] = {
        {https_url(*http2_relay_, p(1)), {picture_size(1), DownloadFailure::none, 200}},
        {https_url(*http1_relay_, p(2)), {picture_size(2), DownloadFailure::none, 200}},
        {plain + p(3), {picture_size(3), DownloadFailure::none, 200}},
        {https_url(*http2_relay_, "/missing.jpg"), bad_gateway},
        {https_url(*http1_relay_, "/missing.jpg"), bad_gateway},
        {refused + p(5), {0, DownloadFailure::no_connection, 0}},
        {https_url(*http2_relay_, "/no-head" + p(6)), {picture_size(6), DownloadFailure::none, 200}},
        {https_url(*http1_relay_, "/no-head" + p(7)), {picture_size(7), DownloadFailure::none, 200}},
        {"images/page_08.jpg", {0, DownloadFailure::not_a_link, 0}},
        {https_url(*http2_relay_, p(9)), {picture_size(9), DownloadFailure::none, 200}},
        {https_url(*http1_relay_, p(10)), {picture_size(10), DownloadFailure::none, 200}},
    };
    TextArray links;
    for (const auto& c : cases) links.push_back(text_from_utf8(c.link));
    // Half the pictures pair by size, so both ways of measuring meet every host.
    const SizeRule rule({picture_size(1), picture_size(3), picture_size(6), picture_size(7), picture_size(10)});
    SystemPictureProbe sizes(options_);

    const auto measures = sizes.measure_links(links, rule, {}, never_);

    ASSERT_TRUE(measures.has_value());
    ASSERT_EQ(measures->size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].link);
        EXPECT_EQ(described((*measures)[i]), described(cases[i].want));
        EXPECT_EQ(described(testing::measure_one(links[i], options_)), described(cases[i].want));
    }
    const auto http2_links = std::count_if(std::begin(cases), std::end(cases), [this](const auto& c) {
        return c.link.starts_with(https_url(*http2_relay_, "/"));
    });
    EXPECT_EQ(http2_relay_->connections(), 1 + http2_links) << "one for the run, one for each link measured alone";
}

// A host that refuses HEAD for every link is asked it only by the links in
// flight before its first refusal: the others ask for their first byte at
// once, whether the host multiplexes them or not.
TEST_F(Http2DownloadsTest, AHostThatRefusesHeadIsAskedItByItsFirstLinksAlone) {
    constexpr int kLinks = 60;
    for (const TcpRelay* relay : {http2_relay_.get(), http1_relay_.get()}) {
        SCOPED_TRACE(relay == http2_relay_.get() ? "HTTP/2" : "HTTP/1.1 only");
        TextArray links;
        std::vector<std::int64_t> local_sizes;
        for (int n = 1; n <= kLinks; ++n) {
            links.push_back(Text(https_url(*relay, "/no-head" + p(n))));
            local_sizes.push_back(picture_size(n));
        }
        const int heads_before = backend_->heads();
        const std::size_t requests_before = backend_->targets().size();
        SystemPictureProbe sizes(testing::patient_options(options_));

        const auto measures = sizes.measure_links(links, SizeRule(local_sizes), {}, never_);

        ASSERT_TRUE(measures.has_value());
        for (int n = 1; n <= kLinks; ++n) {
            EXPECT_EQ(described((*measures)[n - 1]), described({picture_size(n), DownloadFailure::none, 200})) << n;
        }
        const int heads = backend_->heads() - heads_before;
        EXPECT_LE(heads, static_cast<int>(SystemPictureProbe::kMaxTransfers));
        EXPECT_EQ(backend_->targets().size() - requests_before, static_cast<std::size_t>(kLinks + heads))
            << "each link asked for its first byte once";
    }
}

TEST_F(Http2DownloadsTest, CancelEndsTheRunWhileAnswersAreAwaited) {
    // A backend that answers after 30 s, far later than the cancel.
    PictureServer slow(picture_bodies, 30s, 0, PictureServer::Style{.keep_alive = true, .refuses_head_under = {}});
    ASSERT_GT(slow.port(), 0);
    TlsFront front(slow.port(), true, certificate_file_, key_file_);
    ASSERT_TRUE(front.ready());
    TextArray links;
    for (int n = 1; n <= 20; ++n) links.push_back(Text("https://127.0.0.1:" + std::to_string(front.port()) + p(n)));
    std::atomic<bool> cancel{false};
    std::chrono::steady_clock::time_point cancelled_at;
    SystemPictureProbe sizes(options_);
    std::thread canceller([&] {
        // Once the first request has reached the backend.
        testing::wait_until([&slow] { return !slow.targets().empty(); });
        cancelled_at = std::chrono::steady_clock::now();
        cancel = true;
        sizes.wake(cancel);
    });

    const auto measures = sizes.measure_links(links, SizeRule({picture_size(1)}), {}, cancel);
    const auto returned_at = std::chrono::steady_clock::now();
    canceller.join();

    EXPECT_EQ(measures, std::nullopt);
    EXPECT_FALSE(slow.targets().empty()) << "no request reached the backend";
    // Only a loop that wakes on the cancel returns long before the answers
    // (30 s); the ceiling is generous for a busy machine.
    EXPECT_LT(returned_at - cancelled_at, 20s);
}

}  // namespace
}  // namespace kelvane
