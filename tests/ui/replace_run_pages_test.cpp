// Pages real detail pages resemble, run by ReplaceRun as the window runs
// them: PNG slices on disk, their uploads served from 127.0.0.1, and a proxy
// left behind by a VPN client that is no longer there. What the result holds,
// and what pane 1 and its tooltip say first.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/http_test_support.h"
#include "platform/picture_server.h"
#include "platform/scoped_env.h"
#include "platform/scratch_folder.h"
#include "platform/system_picture_probe.h"
#include "text/encoding.h"
#include "ui/replace_run.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A slice as a slicing tool saves it: PNG, its rows banded so that each
// slice has a size of its own.
std::string png(int width, int height, int pattern, const QColor& colour = QColor(238, 238, 238)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    for (int y = 0; pattern > 0 && y < height; y += 3 + pattern % 7) {
        for (int x = (y * pattern) % 17; x < width; x += 5 + pattern % 11) image.setPixel(x, y, qRgb(40, 40 + pattern, 90));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The page's slices in images/ of a scratch folder, and the same bytes served
// as their uploads under /up/<name>.
class SlicedPage {
public:
    SlicedPage() : server_([this](std::string_view target) { return body(target); }, 0ms) {
        bypass_proxy_for_loopback();
    }

    void add(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(folder_.path() / "images");
        std::ofstream(folder_.file("images/" + name), std::ios::binary) << bytes;
        const std::lock_guard lock(mutex_);
        uploads_["/up/" + name] = bytes;
    }
    std::string local(const std::string& name) const { return "images/" + name; }
    std::string upload(const std::string& name) const { return server_.url("/up/" + name); }
    std::string picked(const std::string& name) const { return folder_.file("images/" + name); }
    std::vector<std::string> requested() const { return server_.targets(); }

private:
    std::optional<std::string> body(std::string_view target) {
        const std::lock_guard lock(mutex_);
        const auto it = uploads_.find(std::string(target));
        return it == uploads_.end() ? std::nullopt : std::optional(it->second);
    }

    ScratchFolder folder_;
    std::mutex mutex_;
    std::map<std::string, std::string> uploads_;
    PictureServer server_;
};

std::string tags(const std::vector<std::string>& srcs, const std::vector<std::string>& sizes = {}) {
    std::string code = "<table width=\"750\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r\n";
    for (std::size_t i = 0; i < srcs.size(); ++i) {
        code += "<tr><td><img src=\"" + srcs[i] + "\"" + (i < sizes.size() ? " " + sizes[i] : "") + " alt=\"\"></td></tr>\r\n";
    }
    return code + "</table>";
}

std::string lines(const std::vector<std::string>& each) {
    std::string joined;
    for (const std::string& line : each) joined += line + "\r\n";
    return joined;
}

// One run through ReplaceRun, served until it has finished.
ReplaceResult run(PictureProbe& probe, ReplaceRequest request) {
    ReplaceRun runner(probe);
    std::optional<ReplaceResult> result;
    QObject::connect(&runner, &ReplaceRun::finished, [&](const ReplaceResult& r) { result = r; });
    EXPECT_TRUE(runner.start(std::move(request)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60'000));
    return result.value_or(ReplaceResult());
}

std::string utf8(const Text& text) { return text_to_utf8(text); }

// A re-run with the whole list: the red bar's link is in the code already
// and the blue bar, of the same 97 bytes, is left. Neither the red link nor
// any other the code holds is downloaded again.
TEST(ReplaceRunPages, ReRunWithTheWholeListNeverGivesALinkASecondPicture) {
    SlicedPage page;
    const std::string red = png(750, 30, 0, QColor(220, 30, 30));
    const std::string blue = png(750, 30, 0, QColor(30, 30, 220));
    ASSERT_EQ(red.size(), blue.size()) << "colour bars of one size are the same number of bytes";
    page.add("bar_red.png", red);
    page.add("bar_blue.png", blue);
    page.add("page_03.png", png(750, 420, 3));
    page.add("page_04.png", png(750, 388, 4));
    SystemPictureProbe probe(fast_options());
    const std::vector<std::string> all = {page.upload("bar_red.png"), page.upload("bar_blue.png"),
                                          page.upload("page_03.png"), page.upload("page_04.png")};
    const std::string half_done =
        tags({all[0], page.local("bar_blue.png"), all[2], page.local("page_04.png")});

    const ReplaceResult result = run(probe, {.code = Text(half_done),
                                             .links = Text(lines(all)),
                                             .picture_path = text_from_utf8(page.picked("page_04.png")),
                                             .mode = Mode::smart});

    EXPECT_EQ(utf8(result.code), tags(all));
    EXPECT_EQ(utf8(result.links), "");
    EXPECT_EQ(utf8(result.message), "2 张已是网络图片（未改动），2 条链接代码中已有（已移出下框）；其余替换完成并已复制...");
    const std::vector<std::string> requested = page.requested();
    EXPECT_EQ(std::set<std::string>(requested.begin(), requested.end()),
              (std::set<std::string>{"/up/bar_blue.png", "/up/page_04.png"}));
}

// The code of an old version of the page, from a design file of the same
// name: its img sizes disagree with nine of this version's ten slices. The
// first slice was saved at 2x and is shown at half its size, as meant.
TEST(ReplaceRunPages, TheWrongPageWithDeclaredSizesIsToldFirst) {
    SlicedPage page;
    std::vector<std::string> srcs;
    std::vector<std::string> sizes;
    std::vector<std::string> links;
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "page_" + two_digits(n) + ".png";
        const int height = 300 + 12 * n;
        page.add(name, n == 1 ? png(1500, 2 * height, n) : png(750, height, n));
        srcs.push_back(page.local(name));
        sizes.push_back("width=\"750\" height=\"" + std::to_string(n == 1 ? height : 280 + 9 * n) + "\"");
        links.insert(links.begin(), page.upload(name));
    }
    SystemPictureProbe probe(fast_options());

    const ReplaceResult result = run(probe, {.code = Text(tags(srcs, sizes)),
                                             .links = Text(lines(links)),
                                             .picture_path = text_from_utf8(page.picked("page_01.png")),
                                             .mode = Mode::smart});

    EXPECT_EQ(result.pictures_without_link(), 0u);
    EXPECT_EQ(utf8(result.message),
              "注意：9 张图片与代码中写的宽高不符，代码可能属于另一个网页，请核对（见提示）；替换完成并已复制...");
    const std::string details = utf8(result.details);
    EXPECT_THAT(details, StartsWith("图片 images/page_02.png：代码写 750×298，图片是 750×324\r\n"));
    EXPECT_THAT(details, HasSubstr("图片 images/page_10.png：代码写 750×370，图片是 750×420"));
    EXPECT_THAT(details, ::testing::Not(HasSubstr("page_01.png")));
}

// A smart run left slices 3 and 5; the user switches to sequence mode and
// pastes their two links. Nothing is downloaded in this mode.
TEST(ReplaceRunPages, MixedCodeInSequenceModeTakesTheLinksOnItsLocalSrcs) {
    SlicedPage page;
    std::vector<std::string> srcs;
    std::vector<std::string> want;
    for (int n = 1; n <= 5; ++n) {
        const std::string name = "page_" + two_digits(n) + ".png";
        srcs.push_back(n == 3 || n == 5 ? page.local(name) : page.upload(name));
        want.push_back(page.upload(name));
    }
    SystemPictureProbe probe(fast_options());

    const ReplaceResult result = run(probe, {.code = Text(tags(srcs)),
                                             .links = Text(lines({want[2], want[4]})),
                                             .picture_path = Text(),
                                             .mode = Mode::sequence});

    EXPECT_EQ(utf8(result.code), tags(want));
    EXPECT_EQ(utf8(result.message), "3 张已是网络图片（未改动）；其余替换完成并已复制...");
    EXPECT_TRUE(page.requested().empty());
}

// A proxy set by a VPN client that has since quit: every download fails for
// that one reason, and pane 1 and the tooltip begin with it.
TEST(ReplaceRunPages, AllDownloadsFailingThroughADeadProxyLeadWithTheirCause) {
    SlicedPage page;
    std::vector<std::string> srcs;
    std::vector<std::string> links;
    for (int n = 1; n <= 15; ++n) {
        const std::string name = "page_" + two_digits(n) + ".png";
        page.add(name, png(750, 200 + 10 * n, n));
        srcs.push_back(page.local(name));
        links.push_back("http://img.example.invalid/up/" + name);
    }
    const std::string dead = "http://127.0.0.1:" + std::to_string(closed_port());
    const ScopedEnv http_proxy("http_proxy", dead.c_str());
    const ScopedEnv https_proxy("https_proxy", dead.c_str());
    SystemPictureProbe probe(fast_options());

    const ReplaceResult result = run(probe, {.code = Text(tags(srcs)),
                                             .links = Text(lines(links)),
                                             .picture_path = text_from_utf8(page.picked("page_01.png")),
                                             .mode = Mode::smart});

    EXPECT_EQ(result.pictures_without_link(), 15u);
    EXPECT_FALSE(result.clipboard);
    EXPECT_EQ(utf8(result.message), "15 条链接下载失败（代理服务器无法连接，已留在下框）；没有一张图片匹配到链接，代码和剪贴板未改动...");
    const std::string details = utf8(result.details);
    EXPECT_THAT(details, StartsWith("15 条链接下载失败（代理服务器无法连接）\r\n"
                                    "图片 images/page_01.png：未替换，链接下载失败（代理服务器无法连接）\r\n"));
    EXPECT_THAT(details, ::testing::Not(HasSubstr("没有大小")));
}

}  // namespace
}  // namespace kelvane::testing
