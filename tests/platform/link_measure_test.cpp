// One link's download: why it is no picture's, and the GET that stops after
// its head when the announced length is all that is needed (a host that
// refuses HEAD and ignores Range).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/http_get.h"
#include "platform/head_first_server.h"
#include "platform/http_test_support.h"
#include "platform/local_http_server.h"
#include "platform/test_certificate.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using namespace std::chrono_literals;
using testing::closed_port;
using testing::fast_options;
using testing::HeadFirstServer;
using testing::LocalHttpServer;
using testing::RawConnection;
using testing::RawHttpServer;
using testing::sample_bytes;
using testing::ScopedEnv;

// Gives each DownloadFailure its enumerator's name, so that a failed expectation prints words
// instead of numbers.
const char* name_of(DownloadFailure failure) {
    switch (failure) {
        case DownloadFailure::none: return "none";
        case DownloadFailure::not_a_link: return "not_a_link";
        case DownloadFailure::name_not_found: return "name_not_found";
        case DownloadFailure::no_connection: return "no_connection";
        case DownloadFailure::proxy_unreachable: return "proxy_unreachable";
        case DownloadFailure::tls: return "tls";
        case DownloadFailure::tls_handshake: return "tls_handshake";
        case DownloadFailure::timed_out: return "timed_out";
        case DownloadFailure::cut_off: return "cut_off";
        case DownloadFailure::empty_body: return "empty_body";
        case DownloadFailure::http_status: return "http_status";
        case DownloadFailure::too_many_redirects: return "too_many_redirects";
        case DownloadFailure::too_large: return "too_large";
        case DownloadFailure::other: return "other";
    }
    // Reached only by a value that none of the cases above names, since the switch has no default.
    return "?";
}

// Folds failure, size and status into one string, so that a single EXPECT_EQ compares all three
// and shows every field of both sides when they differ.
std::string described(const LinkMeasure& measure) {
    return std::string(name_of(measure.failure)) + ", size " + std::to_string(measure.size) + ", status " +
           std::to_string(measure.http_status);
}

// The proxy bypass runs once, before any test of the suite, so that every loopback server below is
// reached directly.
class LinkMeasureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::bypass_proxy_for_loopback(); }
};

// Each case below pairs a link with the failure, HTTP status and size its measure must give. The
// table covers each way a download can end: success, redirect, error status, short body, reset,
// silence, refused connection, unknown name, TLS faults, too much data and links that are no
// links.
TEST_F(LinkMeasureTest, EachWayADownloadEndsHasItsFailure) {
    // No proxy may answer for the unresolvable name.
    const ScopedEnv http_proxy("http_proxy", nullptr);
    // Both spellings of each variable are covered, since either may be set in the environment the
    // tests run in.
    const ScopedEnv http_proxy_upper("HTTP_PROXY", nullptr);
    const ScopedEnv all_proxy("all_proxy", nullptr);
    const ScopedEnv all_proxy_upper("ALL_PROXY", nullptr);

    // 5000 bytes, the length /ok announces; /cut and /reset announce 50000 but send only these
    // 5000, so their transfers end short.
    const std::string picture = sample_bytes(5000);
    // Every test is a separate if, and a target none of them names ("/nothing") gets no answer at
    // all, only the closed connection.
    RawHttpServer server([&](RawConnection& c) {
        const std::string target = testing::target_of(c);
        if (target == "/ok") c.send("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + picture);
        if (target == "/to-the-close") c.send("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n" + picture);
        if (target == "/moved") c.send("HTTP/1.0 302 Found\r\nLocation: /ok\r\nContent-Length: 0\r\n\r\n");
        if (target == "/missing") c.send("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
        if (target == "/broken") c.send("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 5\r\n\r\noops!");
        if (target == "/loop") c.send("HTTP/1.0 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
        if (target == "/to-ftp") c.send("HTTP/1.0 302 Found\r\nLocation: ftp://127.0.0.1/a.jpg\r\n\r\n");
        if (target == "/empty") c.send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
        if (target == "/empty-to-the-close") c.send("HTTP/1.0 200 OK\r\n\r\n");
        if (target == "/cut") c.send("HTTP/1.0 200 OK\r\nContent-Length: 50000\r\n\r\n" + picture);
        // Same short body as /cut, but the connection is reset instead of closed in order; both
        // must still read as cut_off.
        if (target == "/reset") {
            c.send("HTTP/1.0 200 OK\r\nContent-Length: 50000\r\n\r\n" + picture);
            c.abort_on_close();
        }
        if (target == "/not-http") c.send("this is not HTTP at all\r\n\r\n");
        // Larger than any picture: announced, or sent without a length.
        if (target == "/too-large" && c.send("HTTP/1.0 200 OK\r\nContent-Length: 300000000\r\n\r\n")) {
            // Keeps sending until a send fails, that is until the client has hung up, so the
            // measure must stop long before the 300000000 announced bytes.
            while (c.send(picture)) {
            }
        }
        // No length is announced here, so too_large can come only from counting received bytes,
        // sent in 1 MiB blocks until the client leaves.
        if (target == "/endless" && c.send("HTTP/1.0 200 OK\r\n\r\n")) {
            const std::string block = sample_bytes(1 << 20);
            while (c.send(block)) {
            }
        }
        // "/nothing": closed without an answer.
    });
    // Each holds the connection until the server stops, so each its own.
    RawHttpServer silent([](RawConnection& c) { c.hold(); });
    // Sends the head and 100 of 5000 bytes, then stalls: the timeout comes after status 200 is
    // known, so that status is kept.
    RawHttpServer silent_after_head([](RawConnection& c) {
        if (c.send("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(100, 'x'))) c.hold();
    });
    // The certificate is self-signed, so the client's check rejects it and the case expects tls
    // rather than a handshake failure.
    const std::optional<testing::TestCertificate> certificate = testing::make_self_signed_certificate();
    ASSERT_TRUE(certificate.has_value());
    LocalHttpServer self_signed(
        [](httplib::Server& routes) {
            routes.Get("/pic.jpg", [](const httplib::Request&, httplib::Response& response) {
                response.set_content("secure picture", "image/jpeg");
            });
        },
        std::make_unique<httplib::SSLServer>(certificate->certificate.get(), certificate->key.get()), "https");
    // A plain HTTP server, asked for TLS, answers with an HTTP error page.
    LocalHttpServer plain([](httplib::Server&) {});
    // Every server must have a port before any case runs; a case against a server that did not
    // start would fail for the wrong reason.
    for (const int port : {server.port(), silent.port(), silent_after_head.port(), self_signed.port(), plain.port()}) {
        ASSERT_GT(port, 0);
    }

    // Size is expected nonzero only for a success; every failure measures 0.
    struct Case {
        std::string link;
        DownloadFailure failure;
        long status;
        std::int64_t size;
    };
    // Worked examples: /moved redirects once to /ok and ends 200 with 5000 bytes; /loop redirects
    // to itself until the limit of 3 is passed, keeping 302; /nothing and /not-http never give a
    // status line, so their status stays 0.
    const Case cases[] = {
        {server.url("/ok"), DownloadFailure::none, 200, 5000},
        {server.url("/to-the-close"), DownloadFailure::none, 200, 5000},
        {server.url("/moved"), DownloadFailure::none, 200, 5000},
        {server.url("/missing"), DownloadFailure::http_status, 404, 0},
        {server.url("/broken"), DownloadFailure::http_status, 500, 0},
        {server.url("/loop"), DownloadFailure::too_many_redirects, 302, 0},
        {server.url("/to-ftp"), DownloadFailure::not_a_link, 302, 0},
        {server.url("/empty"), DownloadFailure::empty_body, 200, 0},
        {server.url("/empty-to-the-close"), DownloadFailure::empty_body, 200, 0},
        {server.url("/cut"), DownloadFailure::cut_off, 200, 0},
        {server.url("/reset"), DownloadFailure::cut_off, 200, 0},
        {server.url("/nothing"), DownloadFailure::cut_off, 0, 0},
        {server.url("/not-http"), DownloadFailure::other, 0, 0},
        {silent.url("/pic.jpg"), DownloadFailure::timed_out, 0, 0},
        {silent_after_head.url("/pic.jpg"), DownloadFailure::timed_out, 200, 0},
        {"http://127.0.0.1:" + std::to_string(closed_port()) + "/pic.jpg", DownloadFailure::no_connection, 0, 0},
        {"http://no-such-host.invalid/pic.jpg", DownloadFailure::name_not_found, 0, 0},
        {self_signed.url("/pic.jpg"), DownloadFailure::tls, 0, 0},
        {"https://127.0.0.1:" + std::to_string(plain.port()) + "/pic.jpg", DownloadFailure::tls_handshake, 0, 0},
        {server.url("/too-large"), DownloadFailure::too_large, 200, 0},
        {server.url("/endless"), DownloadFailure::too_large, 200, 0},
        {"images/page_01.jpg", DownloadFailure::not_a_link, 0, 0},
        {"ftp://127.0.0.1/page_01.jpg", DownloadFailure::not_a_link, 0, 0},
        {"", DownloadFailure::not_a_link, 0, 0},
    };
    // Short limits keep silent servers to about a second; max_redirects of 3 bounds the /loop
    // case.
    HttpOptions options = fast_options();
    options.max_redirects = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const auto start = std::chrono::steady_clock::now();
        const LinkMeasure measure = testing::measure_one(text_from_utf8(c.link), options);
        // The braced value relies on LinkMeasure's fields being size, failure and http_status in
        // that order.
        EXPECT_EQ(described(measure), described({c.size, c.failure, c.status}));
        // Eight seconds leaves room for the 2-second connect and 1-second low-speed limits, but
        // fails a case that waits on a server's hold.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    }
}

// A proxy that cannot be reached is named as such; a proxy that answers
// passes on the picture host's answer.
TEST_F(LinkMeasureTest, AProxyThatCannotBeReachedIsTheProxysFault) {
    // Answers every request with 502, as a proxy does when it cannot reach the host.
    RawHttpServer gateway([](RawConnection& connection) {
        connection.send("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 3\r\nConnection: close\r\n\r\nbad");
    });
    ASSERT_GT(gateway.port(), 0);
    // A proxy address on which nothing listens.
    const std::string closed = "http://127.0.0.1:" + std::to_string(closed_port());
    // Only the lower-case exceptions list is set, and the upper-case one is cleared, so
    // direct.example.invalid alone bypasses the proxy.
    const ScopedEnv no_proxy("no_proxy", "direct.example.invalid");
    const ScopedEnv no_proxy_upper("NO_PROXY", nullptr);
    struct Case {
        std::string proxy;
        std::string link;
        DownloadFailure failure;
        long status;
    };
    // A closed or unresolvable proxy gives proxy_unreachable for http and https alike. The
    // gateway's 502 comes back as an ordinary http_status. The excepted host skips the proxy and
    // fails on its own unresolvable name.
    const Case cases[] = {
        {closed, "http://pictures.example.invalid/pic.jpg", DownloadFailure::proxy_unreachable, 0},
        {closed, "https://pictures.example.invalid/pic.jpg", DownloadFailure::proxy_unreachable, 0},
        {"http://no-such-proxy.invalid:3128", "http://pictures.example.invalid/pic.jpg",
         DownloadFailure::proxy_unreachable, 0},
        // Reached: the picture host's failure comes back through it.
        {gateway.url(""), "http://pictures.example.invalid/pic.jpg", DownloadFailure::http_status, 502},
        // Not asked for a host on the exceptions list.
        {closed, "http://direct.example.invalid/pic.jpg", DownloadFailure::name_not_found, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxy + " " + c.link);
        // Declared inside the loop body, so each case's proxy variables are restored before the
        // next case sets its own.
        const ScopedEnv http_proxy("http_proxy", c.proxy.c_str());
        const ScopedEnv https_proxy("https_proxy", c.proxy.c_str());
        const LinkMeasure measure = testing::measure_one(text_from_utf8(c.link), fast_options());
        EXPECT_EQ(described(measure), described({0, c.failure, c.status}));
    }
    // A tunnel the proxy refuses is not a proxy out of reach.
    const ScopedEnv https_proxy("https_proxy", gateway.url("").c_str());
    // Whatever failure the refused tunnel gives, the proxy did answer, so it must not be reported
    // as out of reach.
    EXPECT_NE(testing::measure_one(text_from_utf8("https://pictures.example.invalid/pic.jpg"), fast_options()).failure,
              DownloadFailure::proxy_unreachable);
}

// Cancellation is already requested before the call, so the run gives no result at all instead of
// a per-link failure.
TEST_F(LinkMeasureTest, CancelledDownloadIsNoPicture) {
    RawHttpServer silent([](RawConnection& c) { c.hold(); });
    ASSERT_GT(silent.port(), 0);
    std::atomic<bool> cancel{true};
    HttpOptions options = fast_options();
    options.cancel = &cancel;
    EXPECT_EQ(measure_links_concurrently({Text(silent.url("/pic.jpg"))}, options, 1), std::nullopt);
    // No connection reached the server, so the cancel flag is honoured before connecting.
    EXPECT_EQ(silent.connections(), 0);
}

// Head of a 200 JPEG answer announcing `length` bytes, with nothing after the blank line.
std::string ok_head(std::int64_t length) {
    return "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// The predicate records each length it is offered and accepts it, so the measure should take
// 180000 from the head and never read the body.
TEST_F(LinkMeasureTest, AnnouncedLengthThatSufficesEndsTheDownloadAfterTheHead) {
    constexpr std::int64_t kLength = 180'000;
    HeadFirstServer server([](const std::string&) { return std::pair(ok_head(kLength), sample_bytes(kLength)); },
                           2s, true);
    ASSERT_GT(server.port(), 0);
    std::vector<std::int64_t> asked;
    const LengthSuffices suffices = [&asked](std::int64_t announced) {
        asked.push_back(announced);
        return true;
    };

    const LinkMeasure measure = testing::measure_one(Text(server.url("/p1.jpg")), fast_options(), suffices);

    EXPECT_EQ(described(measure), described({kLength, DownloadFailure::none, 200}));
    // Offered exactly once, and only the announced length.
    EXPECT_EQ(asked, std::vector<std::int64_t>{kLength});
    // The client left before the server, holding the body back, sent any of it.
    EXPECT_EQ(server.last_seen(), HeadFirstServer::Seen::closed_before_body);
}

// Every download the announced length cannot settle reads its body, and
// measures as it does with no shortcut at all.
TEST_F(LinkMeasureTest, BodyIsReadWhenTheHeadCannotSettleTheSize) {
    // Each target's head forbids the shortcut in its own way: no length, a length the predicate
    // rejects, gzip encoding, chunked transfer with a length beside it, conflicting repeated
    // lengths, or an error status. An unknown target gets an empty head and body.
    const std::string picture = sample_bytes(120'000);
    const std::string length = std::to_string(picture.size());
    HeadFirstServer server([&](const std::string& target) -> std::pair<std::string, std::string> {
        if (target == "/no-length") return {"HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n", picture};
        if (target == "/unwanted-length") return {ok_head(4321), sample_bytes(4321)};
        if (target == "/encoded") {
            return {"HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + length + "\r\n\r\n", picture};
        }
        if (target == "/chunked") {
            return {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\nConnection: close\r\n\r\n",
                    "5\r\nabcde\r\n0\r\n\r\n"};
        }
        if (target == "/two-lengths") {
            return {"HTTP/1.0 200 OK\r\nContent-Length: " + length + "\r\nContent-Length: 99\r\n\r\n", picture};
        }
        if (target == "/three-lengths") {
            return {"HTTP/1.0 200 OK\r\nContent-Length: 99\r\nContent-Length: 98\r\nContent-Length: " + length +
                        "\r\n\r\n",
                    picture};
        }
        if (target == "/error-page") {
            return {"HTTP/1.0 404 Not Found\r\nContent-Length: " + length + "\r\n\r\n", picture};
        }
        return {};
    }, 200ms, true);
    ASSERT_GT(server.port(), 0);
    // Every length suffices but 4321, so only the head can forbid the shortcut.
    const LengthSuffices all_but_4321 = [](std::int64_t announced) { return announced != 4321; };

    // Each link is measured twice, first with no predicate and then with one. The server must send
    // the body both times, and both measures must agree in every field.
    for (const char* target :
         {"/no-length", "/unwanted-length", "/encoded", "/chunked", "/two-lengths", "/three-lengths", "/error-page"}) {
        SCOPED_TRACE(target);
        const Text link(server.url(target));
        const LinkMeasure full = testing::measure_one(link);
        // ASSERT, because if even the plain measure skipped the body, the comparison with the
        // shortcut would prove nothing.
        ASSERT_EQ(server.last_seen(), HeadFirstServer::Seen::body_sent);
        const LinkMeasure shortcut = testing::measure_one(link, fast_options(), all_but_4321);
        EXPECT_EQ(server.last_seen(), HeadFirstServer::Seen::body_sent);
        EXPECT_EQ(described(shortcut), described(full));
    }

    // A 204 has no body to read, whatever length it announces.
    RawHttpServer no_content(
        [](RawConnection& c) { c.send("HTTP/1.0 204 No Content\r\nContent-Length: 120000\r\n\r\n"); });
    // A 204 announcing 120000 bytes, a length the predicate accepts, still measures as an empty
    // body of size 0.
    ASSERT_GT(no_content.port(), 0);
    EXPECT_EQ(described(testing::measure_one(Text(no_content.url("/p1.jpg")), fast_options(), all_but_4321)),
              described({0, DownloadFailure::empty_body, 204}));
}

// Only the final response's head may settle the size: a redirect's own
// Content-Length is never taken for the picture's.
TEST_F(LinkMeasureTest, RedirectIsFollowedAndTheFinalHeadSettlesTheSize) {
    constexpr std::int64_t kLength = 90'000;
    // The redirect announces 6 bytes and sends "moved!"; if its head were used, 6 would be offered
    // to the predicate and become the size.
    HeadFirstServer server([](const std::string& target) -> std::pair<std::string, std::string> {
        if (target == "/moved") {
            return {"HTTP/1.0 302 Found\r\nLocation: /p1.jpg\r\nContent-Length: 6\r\n\r\n", "moved!"};
        }
        return {ok_head(kLength), sample_bytes(kLength)};
    }, 500ms, true);
    ASSERT_GT(server.port(), 0);
    std::vector<std::int64_t> asked;
    const LengthSuffices suffices = [&asked](std::int64_t announced) {
        asked.push_back(announced);
        return true;
    };

    const LinkMeasure measure = testing::measure_one(Text(server.url("/moved")), fast_options(), suffices);

    EXPECT_EQ(described(measure), described({kLength, DownloadFailure::none, 200}));
    // Only the final response's 90000 was offered; the redirect's 6 never was.
    EXPECT_EQ(asked, std::vector<std::int64_t>{kLength});
}

}  // namespace
}  // namespace kelvane
