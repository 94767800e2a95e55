// A result page judged by a real browser: links whose names hold parentheses
// (as Windows names copies, "海报 (1).jpg") written by smart mode into every
// place CSS takes a url(), the page loaded by headless Chromium from a server
// on 127.0.0.1, and every background asked for. Skipped where no Chromium is
// installed: the rule itself is checked everywhere by the engine's tests.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/replace_command.h"
#include "local_http_server.h"
#include "scratch_folder.h"
#include "support/fake_picture_probe.h"
#include "support/headless_chromium.h"
#include "text/encoding.h"

namespace kelvane::testing {
namespace {

// A slice page whose backgrounds stand in every CSS position; the rule after
// them shows that no written link ended a rule or added one.
const char* const kPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>\n"
    "div{width:750px;height:20px}\n"
    ".a{background:url(images/bg_01.jpg)}\n"
    ".b{background:url( images/bg_02.jpg ) no-repeat}\n"
    ".c{background:url('images/bg_03.jpg')}\n"
    ".d{background-image:URL(\"images/bg_04.jpg\")}\n"
    ".after{background:url(images/bg_10.jpg)}\n"
    "</style></head><body>\n"
    "<div class=\"a\"></div><div class=\"b\"></div><div class=\"c\"></div><div class=\"d\"></div>\n"
    "<div style=\"background-image:url(images/bg_05.jpg)\"></div>\n"
    "<div style=\"background:url('images/bg_06.jpg') no-repeat\"></div>\n"
    "<div style='background:url(\"images/bg_07.jpg\")'></div>\n"
    "<div style=\"background:url(&quot;images/bg_08.jpg&quot;)\"></div>\n"
    "<div style=background:url(images/bg_09.jpg)></div>\n"
    "<div class=\"after\"></div>\n"
    "</body></html>\n";

constexpr int kBackgrounds = 10;

// A white picture of 1 x 1 pixels.
constexpr char kGif[] = "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF!\xF9\x04\x01\0\0\0\0,"
                        "\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;";

std::string number(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

TEST(CssLinksInBrowser, ChromiumAsksForEveryBackgroundWithParenthesesInItsName) {
    const QString browser = chromium();
    if (browser.isEmpty()) GTEST_SKIP() << "no Chromium installed";
#if defined(__SANITIZE_THREAD__)
    // QProcess forks while the test server's threads run, which ThreadSanitizer refuses.
    GTEST_SKIP() << "Chromium cannot be started from a multi-threaded process under ThreadSanitizer";
#endif

    std::mutex mutex;
    std::set<std::string> asked;
    std::string page;
    LocalHttpServer server([&](httplib::Server& http) {
        http.Get("/page.html", [&](const httplib::Request&, httplib::Response& response) {
            const std::lock_guard lock(mutex);
            response.set_content(page, "text/html; charset=utf-8");
        });
        http.Get(R"(/pics/.*)", [&](const httplib::Request& request, httplib::Response& response) {
            const std::lock_guard lock(mutex);
            asked.insert(request.path);
            response.set_content(std::string(kGif, sizeof kGif - 1), "image/gif");
        });
    });
    ASSERT_GT(server.port(), 0);

    // Each local picture and its upload share a size; the uploads' names hold
    // a blank and parentheses, as the picture space keeps them.
    FakePictureProbe sizes;
    std::string links;
    std::set<std::string> want;
    for (int n = 1; n <= kBackgrounds; ++n) {
        sizes.local["/design/images/bg_" + number(n) + ".jpg"] = 1000 + n;
        const std::string link = server.url("/pics/海报 (" + std::to_string(n) + ").jpg");
        sizes.links[text_from_utf8(server.url("/pics/海报%20(" + std::to_string(n) + ").jpg")).bytes()] = 1000 + n;
        links += link + "\r\n";
        want.insert("/pics/海报 (" + std::to_string(n) + ").jpg");
    }
    const ReplaceResult result = run_replace({.code = text_from_utf8(kPage),
                                              .links = text_from_utf8(links),
                                              .picture_path = Text("/design/images/bg_01.jpg"),
                                              .mode = Mode::smart},
                                             sizes);
    ASSERT_EQ(result.pictures_without_link(), 0u) << text_to_utf8(result.details);
    page = text_to_utf8(result.code);

    const ScratchFolder shot;
    run_chromium(QString::fromStdString(server.url("/page.html")),
                 {QStringLiteral("--window-size=800,600"),
                  QStringLiteral("--screenshot=") + QString::fromStdString(shot.file("page.png"))});

    const std::lock_guard lock(mutex);
    EXPECT_EQ(asked, want) << page;
}

}  // namespace
}  // namespace kelvane::testing
