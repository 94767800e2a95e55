// The URL that goes out for a link, and the requests the download loop makes:
// what is sent on the wire, what each answer measures.
#include "platform/http_get.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_test_support.h"
#include "platform/local_http_server.h"
#include "platform/test_certificate.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using std::chrono::milliseconds;
using testing::bypass_proxy_for_loopback;
using testing::closed_port;
using testing::fast_options;
using testing::LocalHttpServer;
using testing::RawConnection;
using testing::RawHttpServer;
using testing::sample_bytes;
using testing::ScopedEnv;
using testing::TestCertificate;
using testing::make_self_signed_certificate;

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

LinkMeasure measure(const std::string& link, const HttpOptions& options = fast_options()) {
    return testing::measure_one(text_from_utf8(link), options);
}

// A download that went fine, `size` bytes long.
::testing::AssertionResult measures(const LinkMeasure& measure, std::int64_t size) {
    if (measure.ok() && measure.size == size) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "size " << measure.size << ", failure "
                                         << static_cast<int>(measure.failure) << ", status " << measure.http_status
                                         << "; expected " << size << " bytes";
}

std::string header_value(const std::string& head, const std::string& name) {
    const std::string key = "\r\n" + name + ": ";
    const std::size_t at = head.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    return head.substr(start, head.find("\r\n", start) - start);
}

std::string request_line(const std::string& head) { return head.substr(0, head.find("\r\n")); }

std::set<std::string> header_names(const std::string& head) {
    std::set<std::string> names;
    std::size_t line = head.find("\r\n");
    while (line != std::string::npos) {
        const std::size_t start = line + 2;
        const std::size_t colon = head.find(':', start);
        line = head.find("\r\n", start);
        if (colon != std::string::npos && colon < line) names.insert(head.substr(start, colon - start));
    }
    return names;
}

class TempFile {
public:
    explicit TempFile(const std::string& content) {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("kelvane-http-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// ---------------------------------------------------------------------------
// The URL that goes out for a link.

TEST(RequestUrlTest, KeepsOnlyAbsoluteHttpLinksAndEncodesWhatMayNotStandInAUrl) {
    struct Case {
        const char* link;  // UTF-8; turned into GB18030 text
        const char* url;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"images/page_01.jpg", ""},
        {"example.com/pic/01.jpg", ""},
        {"//example.com/pic/01.jpg", "https://example.com/pic/01.jpg"},
        {"///pic/01.jpg", ""},
        {"ftp://example.com/pic/01.jpg", ""},
        {"file:///etc/hosts", ""},
        {"http://", ""},
        {"http://#frag", ""},
        {"#http://example.com/a.jpg", ""},
        {"http://example.com/pic/01.jpg", "http://example.com/pic/01.jpg"},
        {"http://example.com", "http://example.com/"},
        {"HTTPS://example.com/A.JPG", "https://example.com/A.JPG"},
        {"http://example.com:8080/a.jpg", "http://example.com:8080/a.jpg"},
        {"https://example.com/a.jpg?w=750&h=1#top", "https://example.com/a.jpg?w=750&h=1"},
        {"http://example.com/a.jpg#one#two", "http://example.com/a.jpg"},
        {" \thttp://example.com/a.jpg \r\n", "http://example.com/a.jpg"},
        {"http://example.com/my pic/0 1.jpg", "http://example.com/my%20pic/0%201.jpg"},
        {"http://example.com/a\tb.jpg", "http://example.com/a%09b.jpg"},
        {"http://example.com/图片/01.jpg?名=值", "http://example.com/%E5%9B%BE%E7%89%87/01.jpg?%E5%90%8D=%E5%80%BC"},
        {"http://example.com/a%20b.jpg?x=%2F", "http://example.com/a%20b.jpg?x=%2F"},
        {"http://example.com/a.jpg?a=1;b=[2]&c=$", "http://example.com/a.jpg?a=1;b=[2]&c=$"},
        {"http://user:pass@example.com/a.jpg", "http://user:pass@example.com/a.jpg"},
        {"http://用户@example.com/a.jpg", "http://%E7%94%A8%E6%88%B7@example.com/a.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(request_url(text_from_utf8(c.link)), c.url);
    }
}

TEST(RequestUrlTest, LeavesAnInternationalHostNameToTheResolver) {
    EXPECT_EQ(request_url(text_from_utf8("http://图片.example/图.jpg")),
              "http://图片.example/%E5%9B%BE.jpg");
}

// ---------------------------------------------------------------------------
// Links that give nothing without any answer.

TEST(LinkRequestTest, UnusableLinksAndUnreachableServersGiveNothing) {
    bypass_proxy_for_loopback();
    RawHttpServer server([](RawConnection& connection) {
        connection.send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    ASSERT_GT(server.port(), 0);
    const std::string authority = "127.0.0.1:" + std::to_string(server.port());
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/pic.jpg";

    const std::string links[] = {
        "",
        "   ",
        "images/page_01.jpg",
        authority + "/pic.jpg",
        "ftp://" + authority + "/pic.jpg",
        "gopher://" + authority + "/pic.jpg",
        refused,
    };
    for (const std::string& link : links) {
        SCOPED_TRACE(link);
        EXPECT_FALSE(measure(link).ok());
    }
    EXPECT_EQ(server.connections(), 0);
}

// ---------------------------------------------------------------------------
// Answers of a regular HTTP server.

class LinkRequestServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bypass_proxy_for_loopback(); }

    void SetUp() override { ASSERT_GT(server_.port(), 0); }

    std::string url(const std::string& path) const { return server_.url(path); }

    // Where /elsewhere redirects to; set by a test before the request.
    std::string elsewhere_;

private:
    void routes(httplib::Server& server) {
        server.Get(R"(/body/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(sample_bytes(std::stoul(request.matches[1])), "image/jpeg");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<html><body>404 Not Found</body></html>", "text/html");
        });
        server.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content(std::string("server\0error", 12), "application/octet-stream");
        });
        server.Get(R"(/redirect/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_redirect("/final", std::stoi(request.matches[1]));
        });
        server.Get(R"(/chain/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            const int left = std::stoi(request.matches[1]);
            if (left == 0) {
                response.set_content("end of chain", "text/plain");
            } else {
                response.set_redirect("/chain/" + std::to_string(left - 1), 302);
            }
        });
        server.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop", 302);
        });
        server.Get("/elsewhere", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(elsewhere_, 302);
        });
        server.Get("/final", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("final picture", "image/jpeg");
        });
    }

    LocalHttpServer server_{[this](httplib::Server& server) { routes(server); }};
};

TEST_F(LinkRequestServerTest, BodiesWithContentLengthArriveWhole) {
    const std::size_t sizes[] = {1, 10240, 102399, 102400, 102401, 250000, 3 * 1024 * 1024 + 7};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(measures(measure(url("/body/" + std::to_string(size))), static_cast<std::int64_t>(size)));
    }
}

TEST_F(LinkRequestServerTest, ErrorPagesAreNoPicture) {
    for (const auto& [path, status] : {std::pair("/missing", 404L), std::pair("/broken", 500L)}) {
        SCOPED_TRACE(path);
        const LinkMeasure got = measure(url(path));
        EXPECT_EQ(got.failure, DownloadFailure::http_status);
        EXPECT_EQ(got.http_status, status);
    }
}

TEST_F(LinkRequestServerTest, RedirectsAreFollowed) {
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        EXPECT_TRUE(measures(measure(url("/redirect/" + std::to_string(status))), 13));
    }
}

TEST_F(LinkRequestServerTest, RedirectChainsAreBounded) {
    HttpOptions options = fast_options();
    options.max_redirects = 3;
    EXPECT_TRUE(measures(measure(url("/chain/3"), options), 12));
    EXPECT_EQ(measure(url("/chain/4"), options).failure, DownloadFailure::too_many_redirects);
}

TEST_F(LinkRequestServerTest, RedirectLoopEndsWithNothing) {
    EXPECT_EQ(measure(url("/loop")).failure, DownloadFailure::too_many_redirects);
}

TEST_F(LinkRequestServerTest, RedirectsToOtherSchemesAreRefused) {
    RawHttpServer ftp([](RawConnection& connection) { connection.send("220 ready\r\n"); });
    ASSERT_GT(ftp.port(), 0);
    const TempFile local("local secret");

    for (const std::string& target :
         {"ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/pic.jpg", "file://" + local.path()}) {
        SCOPED_TRACE(target);
        elsewhere_ = target;
        EXPECT_EQ(measure(url("/elsewhere")).failure, DownloadFailure::not_a_link);
    }
    EXPECT_EQ(ftp.connections(), 0);
}

// Runs at once (a cancelled one still ending beside a new one) keep apart.
TEST_F(LinkRequestServerTest, ConcurrentRunsDoNotMix) {
    constexpr int kThreads = 8;
    std::vector<LinkMeasure> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] { results[i] = measure(url("/body/" + std::to_string(200000 + 4099 * i))); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(measures(results[i], 200000 + 4099 * i));
    }
}

// ---------------------------------------------------------------------------
// The request on the wire, and answers only a hand-written server gives.

class LinkRequestRawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bypass_proxy_for_loopback(); }
};

TEST_F(LinkRequestRawTest, RequestHasFixedHeadersAlsoAfterARedirect) {
    RawHttpServer server([](RawConnection& connection) {
        if (connection.request().starts_with("GET /pic/01.jpg")) {
            connection.send("HTTP/1.1 302 Found\r\nLocation: /pic/02.jpg\r\nContent-Length: 0\r\n\r\n");
        } else {
            connection.send("HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\npicture");
        }
    });
    ASSERT_GT(server.port(), 0);

    EXPECT_TRUE(measures(measure(server.url("/pic/01.jpg?w=750&h=1#section")), 7));

    const std::vector<std::string> heads = server.requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(request_line(heads[0]), "GET /pic/01.jpg?w=750&h=1 HTTP/1.1");
    EXPECT_EQ(request_line(heads[1]), "GET /pic/02.jpg HTTP/1.1");
    for (const std::string& head : heads) {
        SCOPED_TRACE(head);
        EXPECT_EQ(header_names(head),
                  (std::set<std::string>{"Host", "User-Agent", "Accept", "Pragma", "Cache-Control"}));
        EXPECT_EQ(header_value(head, "Host"), "127.0.0.1:" + std::to_string(server.port()));
        EXPECT_EQ(header_value(head, "User-Agent"), kUserAgent);
        EXPECT_EQ(header_value(head, "Accept"), "*/*");
        EXPECT_EQ(header_value(head, "Pragma"), "no-cache");
        EXPECT_EQ(header_value(head, "Cache-Control"), "no-cache");
        EXPECT_TRUE(head.ends_with("\r\n\r\n"));
    }
}

TEST_F(LinkRequestRawTest, GbkLinkGoesOutAsEncodedUtf8) {
    RawHttpServer server([](RawConnection& connection) {
        connection.send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    ASSERT_GT(server.port(), 0);

    const Text link = text_from_utf8(server.url("/图片 01.jpg?名=值"));
    ASSERT_NE(link.bytes(), text_to_utf8(link));  // really GB18030 bytes
    EXPECT_TRUE(measures(testing::measure_one(link), 2));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(request_line(server.requests()[0]),
              "GET /%E5%9B%BE%E7%89%87%2001.jpg?%E5%90%8D=%E5%80%BC HTTP/1.1");
}

TEST_F(LinkRequestRawTest, CredentialsInTheLinkAreSentAsBasicAuthorization) {
    RawHttpServer server([](RawConnection& connection) {
        connection.send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    ASSERT_GT(server.port(), 0);
    const std::string authority = "127.0.0.1:" + std::to_string(server.port());

    EXPECT_TRUE(measures(measure("http://user:pass@" + authority + "/a.jpg"), 2));
    EXPECT_TRUE(measures(measure("http://user:p%40ss@" + authority + "/a.jpg"), 2));

    const std::vector<std::string> heads = server.requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(request_line(heads[0]), "GET /a.jpg HTTP/1.1");
    EXPECT_EQ(header_value(heads[0], "Authorization"), "Basic dXNlcjpwYXNz");  // user:pass
    EXPECT_EQ(header_value(heads[1], "Authorization"), "Basic dXNlcjpwQHNz");  // user:p@ss
}

TEST_F(LinkRequestRawTest, BodyWithoutContentLengthRunsToTheClose) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{10240}, std::size_t{10241}, std::size_t{300000}}) {
        SCOPED_TRACE(size);
        RawHttpServer server([size](RawConnection& connection) {
            connection.send("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n" + sample_bytes(size));
        });
        ASSERT_GT(server.port(), 0);
        EXPECT_TRUE(measures(measure(server.url("/pic.jpg")), static_cast<std::int64_t>(size)));
    }
}

TEST_F(LinkRequestRawTest, BrokenTransferIsNoPicture) {
    const std::string arrived = sample_bytes(20000);
    const std::string announced = "HTTP/1.0 200 OK\r\nContent-Length: 50000\r\n\r\n" + arrived;
    struct Case {
        const char* name;
        std::function<void(RawConnection&)> answer;
    };
    const Case cases[] = {
        {"closed early", [&](RawConnection& c) { c.send(announced); }},
        {"reset", [&](RawConnection& c) {
             c.send(announced);
             std::this_thread::sleep_for(milliseconds(300));
             c.abort_on_close();
         }},
        {"stalled", [&](RawConnection& c) {
             c.send(announced);
             c.hold();
         }},
        {"chunked, cut in a chunk", [&](RawConnection& c) {
             c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4e20\r\n" + arrived +
                    "\r\n4e20\r\n" + arrived.substr(0, 1000));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer server(c.answer);
        ASSERT_GT(server.port(), 0);
        const LinkMeasure got = measure(server.url("/pic.jpg"));
        EXPECT_TRUE(got.failure == DownloadFailure::cut_off || got.failure == DownloadFailure::timed_out)
            << static_cast<int>(got.failure);
        EXPECT_EQ(got.size, 0);
    }
}

TEST_F(LinkRequestRawTest, NoAnswerGivesNothing) {
    struct Case {
        const char* name;
        std::function<void(RawConnection&)> answer;
    };
    const Case cases[] = {
        {"closed at once", [](RawConnection&) {}},
        {"silent", [](RawConnection& c) { c.hold(); }},
        {"head only, then silent", [](RawConnection& c) {
             c.send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n");
             c.hold();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer server(c.answer);
        ASSERT_GT(server.port(), 0);
        EXPECT_FALSE(measure(server.url("/pic.jpg")).ok());
    }
}

TEST_F(LinkRequestRawTest, ProxyOfTheEnvironmentIsUsed) {
    RawHttpServer proxy([](RawConnection& connection) {
        connection.send("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy");
    });
    ASSERT_GT(proxy.port(), 0);
    const ScopedEnv http_proxy("http_proxy", proxy.url("").c_str());
    const ScopedEnv no_proxy("no_proxy", nullptr);
    const ScopedEnv no_proxy_upper("NO_PROXY", nullptr);

    // The .invalid host is never resolved: the proxy is asked for it.
    EXPECT_TRUE(measures(measure("http://pictures.example.invalid/pic/01.jpg?w=1"), 9));
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(request_line(proxy.requests()[0]), "GET http://pictures.example.invalid/pic/01.jpg?w=1 HTTP/1.1");
}

// ---------------------------------------------------------------------------
// HTTPS.

TEST(LinkRequestTlsTest, ServerCertificateIsVerified) {
    bypass_proxy_for_loopback();
    const std::optional<TestCertificate> certificate = make_self_signed_certificate();
    ASSERT_TRUE(certificate.has_value());
    LocalHttpServer server(
        [](httplib::Server& routes) {
            routes.Get("/pic.jpg", [](const httplib::Request&, httplib::Response& response) {
                response.set_content("secure picture", "image/jpeg");
            });
        },
        std::make_unique<httplib::SSLServer>(certificate->certificate.get(), certificate->key.get()), "https");
    ASSERT_GT(server.port(), 0);

    // Unknown issuer: refused.
    EXPECT_EQ(measure(server.url("/pic.jpg")).failure, DownloadFailure::tls);

    // The same server once its certificate is trusted: the transfer itself works.
    const TempFile trusted(certificate->pem());
    HttpOptions options = fast_options();
    options.ca_bundle = trusted.path();
    EXPECT_TRUE(measures(measure(server.url("/pic.jpg"), options), 14));
}

}  // namespace
}  // namespace kelvane
