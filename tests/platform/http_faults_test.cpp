// Downloads against servers that misbehave: names that do not resolve,
// servers that never answer or never stop, and bodies too large to hold.

#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/size_rule.h"
#include "platform/http_get.h"
#include "platform/system_picture_probe.h"
#include "platform/http_test_support.h"
#include "platform/local_http_server.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using testing::bypass_proxy_for_loopback;
using testing::closed_port;
using testing::fast_options;
using testing::LocalHttpServer;
using testing::RawConnection;
using testing::RawHttpServer;
using testing::sample_bytes;
using testing::ScopedEnv;

constexpr std::int64_t kMegabyte = 1024 * 1024;

Text link(const std::string& utf8) { return text_from_utf8(utf8); }

// A listening socket on 127.0.0.1 that never accepts, its queue filled up
// front: a further connection attempt is neither accepted nor refused.
class FullListener {
public:
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, testing::kLoopback, &address.sin_addr);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    ~FullListener() {
        for (const int filler : fillers_) {
            if (filler >= 0) ::close(filler);
        }
        if (listener_ >= 0) ::close(listener_);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int listener_ = -1;
    int port_ = -1;
    int fillers_[3] = {-1, -1, -1};
};

// One field of /proc/self/status, such as VmHWM, in bytes; -1 when unknown.
std::int64_t memory_status(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) return std::stoll(line.substr(field.size() + 1)) * 1024;
    }
    return -1;
}

// Starts a fresh peak (VmHWM) at the current resident size; false when the
// kernel does not allow it.
bool reset_peak_memory() {
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    clear_refs.flush();
    return clear_refs.good();
}

class HttpFaultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bypass_proxy_for_loopback(); }
};

TEST_F(HttpFaultsTest, NameThatDoesNotResolveGivesNothing) {
    // No proxy may answer for the name.
    const ScopedEnv http_proxy("http_proxy", nullptr);
    const ScopedEnv http_proxy_upper("HTTP_PROXY", nullptr);
    const ScopedEnv all_proxy("all_proxy", nullptr);
    const ScopedEnv all_proxy_upper("ALL_PROXY", nullptr);
    const Text unresolvable = link("http://no-such-host.invalid/a.jpg");

    // The lookup is bounded by connect_timeout, here two seconds; without a
    // name server at hand it may end that way.
    const LinkMeasure measure = testing::measure_one(unresolvable);
    EXPECT_TRUE(measure.failure == DownloadFailure::name_not_found || measure.failure == DownloadFailure::timed_out)
        << static_cast<int>(measure.failure);
    EXPECT_EQ(measure.size, 0);
}

// Each limit of HttpOptions ends, on its own, a transfer that would otherwise
// never end; the other limits keep their long defaults.
TEST_F(HttpFaultsTest, EachTimeOutEndsATransferThatNeverFinishes) {
    const std::string endless_chunk(64 * 1024, 'e');
    // Sends until the client leaves, for at most a minute.
    const auto send_until_gone = [](RawConnection& connection, const std::string& piece, milliseconds pause) {
        const auto deadline = steady_clock::now() + seconds(60);
        while (steady_clock::now() < deadline && connection.send(piece)) std::this_thread::sleep_for(pause);
    };
    struct Case {
        const char* name;
        std::function<void(RawConnection&)> answer;  // null: the connection is never accepted
        std::function<void(HttpOptions&)> limit;
        seconds limit_time;
    };
    const Case cases[] = {
        {"never accepted", nullptr, [](HttpOptions& o) { o.connect_timeout = seconds(1); }, seconds(1)},
        {"accepted, never answers", [](RawConnection& c) { c.hold(); },
         [](HttpOptions& o) { o.low_speed_time = seconds(1); }, seconds(1)},
        // Ten bytes a second keeps above the low-speed limit for ever.
        {"trickles one byte at a time",
         [&](RawConnection& c) {
             if (c.send("HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n")) {
                 send_until_gone(c, "x", milliseconds(100));
             }
         },
         [](HttpOptions& o) { o.total_timeout = seconds(1); }, seconds(1)},
        // About 6 MB a second: far from the picture size cap within the limit.
        {"sends without end",
         [&](RawConnection& c) {
             if (c.send("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n")) {
                 send_until_gone(c, endless_chunk, milliseconds(10));
             }
         },
         [](HttpOptions& o) { o.total_timeout = seconds(1); }, seconds(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpOptions options;
        c.limit(options);
        std::unique_ptr<RawHttpServer> server;
        std::unique_ptr<FullListener> listener;
        std::string url;
        if (c.answer) {
            server = std::make_unique<RawHttpServer>(c.answer);
            ASSERT_GT(server->port(), 0);
            url = server->url("/pic.jpg");
        } else {
            listener = std::make_unique<FullListener>();
            ASSERT_GT(listener->port(), 0);
            url = listener->url("/pic.jpg");
        }

        const auto start = steady_clock::now();
        const LinkMeasure measure = testing::measure_one(link(url), options);
        const auto elapsed = steady_clock::now() - start;

        EXPECT_EQ(measure.failure, DownloadFailure::timed_out);
        EXPECT_EQ(measure.size, 0);
        EXPECT_GE(elapsed, c.limit_time - milliseconds(100));
        // libcurl checks the low-speed limit once a second and averages it
        // over several, so that limit may be noticed a few seconds late; a
        // busy machine adds more. Only a limit that did not work takes a minute.
        EXPECT_LT(elapsed, c.limit_time + seconds(30));
    }
}

TEST_F(HttpFaultsTest, FiftyMegabyteBodyArrivesWhole) {
    const std::string body = sample_bytes(50 * kMegabyte + 3);
    LocalHttpServer with_length([&](httplib::Server& routes) {
        routes.Get("/big.jpg", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "image/jpeg");
        });
    });
    RawHttpServer to_the_close([&](RawConnection& connection) {
        connection.send("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n" + body);
    });
    ASSERT_GT(with_length.port(), 0);
    ASSERT_GT(to_the_close.port(), 0);

    for (const std::string& url : {with_length.url("/big.jpg"), to_the_close.url("/big.jpg")}) {
        SCOPED_TRACE(url);
        const LinkMeasure measure = testing::measure_one(link(url), testing::patient_options());
        EXPECT_TRUE(measure.ok()) << static_cast<int>(measure.failure);
        EXPECT_EQ(measure.size, static_cast<std::int64_t>(body.size()));
    }
}

// Links far larger than any picture, announced or sent without end, whose
// bodies would be kept for their prints: each ends as too large, at its head
// or at the cap, and memory stays far below what holding them would take.
TEST_F(HttpFaultsTest, DownloadsTooLargeForAPictureAreNeverHeld) {
    constexpr std::int64_t kAnnounced = 300'000'000;
    constexpr int kLinks = 16;
    constexpr std::int64_t kMemoryBound = 300'000'000;
    const std::string block = sample_bytes(256 * 1024);
    const auto stream_blocks = [&block](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        const std::size_t from = offset % block.size();
        return sink.write(block.data() + from, std::min(length, block.size() - from));
    };
    LocalHttpServer server([&](httplib::Server& routes) {
        routes.new_task_queue = [] { return new httplib::ThreadPool(2 * kLinks + 2); };
        routes.Get(R"(/big/\d+\.jpg)", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(static_cast<std::size_t>(kAnnounced), "image/jpeg", stream_blocks);
        });
        routes.Get("/endless.jpg", [&](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("image/jpeg", [&](std::size_t offset, httplib::DataSink& sink) {
                return stream_blocks(offset, block.size(), sink);
            });
        });
    });
    ASSERT_GT(server.port(), 0);
    TextArray links;
    for (int n = 1; n <= kLinks; ++n) links.push_back(link(server.url("/big/" + std::to_string(n) + ".jpg")));
    links.push_back(link(server.url("/endless.jpg")));
    SystemPictureProbe sizes(testing::patient_options());
    const std::atomic<bool> never{false};

    // Without a fresh peak, the bound would hold whatever an earlier test used.
    if (!reset_peak_memory()) GTEST_SKIP() << "the kernel does not let the peak memory be reset";
    const std::int64_t resident_before = memory_status("VmRSS");
    ASSERT_GT(resident_before, 0);
    // Local sizes that pair with nothing, so heads are asked first; then none
    // at all, so every body is read and would be printed.
    for (const SizeRule& rule : {SizeRule({1234}), SizeRule()}) {
        SCOPED_TRACE(rule.empty() ? "every body read" : "heads first");
        const auto measures = sizes.measure_links(links, rule, {}, never);
        ASSERT_TRUE(measures.has_value());
        for (const LinkMeasure& measure : *measures) {
            EXPECT_EQ(measure.failure, DownloadFailure::too_large);
            EXPECT_EQ(measure.size, 0);
            EXPECT_FALSE(measure.print.has_value());
        }
    }
    const std::int64_t peak_growth = memory_status("VmHWM") - resident_before;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // AddressSanitizer keeps freed blocks in its quarantine (256 MB), and
    // ThreadSanitizer its shadow and history, so the peak says nothing of what
    // the downloads held; the bound is held in the builds without them.
    (void)kMemoryBound;
#else
    EXPECT_LT(peak_growth, kMemoryBound);
#endif
    std::cout << "[ too large] " << kLinks << " links announcing " << kAnnounced / 1'000'000
              << " MB and one without end, twice: peak memory grew by " << peak_growth / 1024 << " KiB\n";
}

}  // namespace
}  // namespace kelvane
