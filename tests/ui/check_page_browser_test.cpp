// The check page as a browser shows it: a detail page's run, its page opened
// in headless Chromium and judged by the document the browser parsed and by
// what the first screen shows. Skipped when no Chromium is installed
// (Debian's package "chromium").

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/scratch_folder.h"
#include "support/headless_chromium.h"
#include "support/sliced_design.h"
#include "text/encoding.h"
#include "ui/check_page_file.h"

namespace kelvane::testing {
namespace {

// The first screen the test looks at, a common laptop's browser window.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 900;

// Headless Chromium on the local `page` with `arguments`. No host name
// resolves: the links' pictures stay away, the local slices show.
QByteArray run_chromium_on(const QString& page, QStringList arguments) {
    arguments << "--hide-scrollbars" << "--host-resolver-rules=MAP * ~NOTFOUND";
    return run_chromium(QUrl::fromLocalFile(page).toString(), arguments);
}

std::string between(const std::string& text, const std::string& open, const std::string& close, std::size_t from = 0) {
    const std::size_t begin = text.find(open, from);
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find(close, begin + open.size());
    return text.substr(begin + open.size(), end == std::string::npos ? std::string::npos : end - begin - open.size());
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A detail page of 20 slices 750 px wide, row 15 cut in two halves of 375 px:
// JPEG slices, a photo kept as a large PNG, a WebP, a slice 1,800 px high;
// its code as an old export writes it, a rollover script at the top and a
// shop link around slice 2. Links: alicdn uploads, three of them CDN copies
// and one on http:; slice 19 kept its local src.
struct DetailPageRun {
    ReplaceResult result;
    std::vector<std::string> links_in_order;
    std::size_t large_png_bytes = 0;
};

// A product photo, as large a file as PNG as real photos are: a gradient
// with the grain of a camera's sensor.
QImage photo(int width, int height, std::uint32_t seed) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-24, 24);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int base = 90 + 120 * (x + y) / (width + height);
            line[x] = qRgb(std::clamp(base + 40 + grain(random), 0, 255), std::clamp(base + grain(random), 0, 255),
                           std::clamp(base - 30 + grain(random), 0, 255));
        }
    }
    return image;
}

DetailPageRun detail_page_run(const ScratchFolder& folder) {
    std::vector<int> heights = {420, 380, 560, 1300, 300, 460, 520, 480, 600, 350, 440, 1800, 500, 380, 420, 460, 300, 520, 480, 260};
    const std::vector<QImage> slices = design_slices(750, heights, 2024);
    std::filesystem::create_directories(folder.path() / "images");
    DetailPageRun run;
    run.result.outcome = ReplaceResult::Outcome::replaced;
    run.result.message = text_from_utf8("替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）...");
    std::string code =
        "<html>\r\n<head>\r\n<title>详情页</title>\r\n"
        "<script type=\"text/javascript\">\r\nfunction MM_preloadImages() { }\r\n</script>\r\n</head>\r\n"
        "<body onload=\"MM_preloadImages()\">\r\n<table width=\"750\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r\n";
    const auto add = [&](const std::string& name, const QImage& image, const char* format, std::optional<std::string> link) {
        const std::string bytes = encode(image, format, std::string_view(format) == "png" ? -1 : 85);
        const std::string file = folder.file("images/" + name);
        std::ofstream(native_path(file), std::ios::binary) << bytes;
        if (std::string_view(format) == "png") run.large_png_bytes = bytes.size();
        PictureAccount picture{.src = text_from_utf8("images/" + name), .pairing = Pairing::by_size,
                               .local_path = text_from_utf8(file)};
        if (link) {
            picture.link = text_from_utf8(*link);
            run.links_in_order.push_back(*link);
            run.result.link_accounts.push_back({.link = *picture.link, .picture = run.result.pictures.size()});
        } else {
            picture.unpaired = PictureUnpaired::no_link_of_size_or_content;
        }
        run.result.pictures.push_back(picture);
        return link.value_or("images/" + name);
    };
    for (int i = 1; i <= 20; ++i) {
        const std::string name = (i < 10 ? "page_0" : "page_") + std::to_string(i);
        const std::string upload = "https://img.alicdn.com/imgextra/i1/2206/O1CN01Kv" + name + "_!!2206";
        const QImage slice = i == 4 ? photo(750, heights[3], 4) : slices[static_cast<std::size_t>(i - 1)];
        if (i == 15) {
            const std::string left = add(name + "_a.jpg", slice.copy(0, 0, 375, slice.height()), "jpeg", upload + "a.jpg");
            const std::string right = add(name + "_b.jpg", slice.copy(375, 0, 375, slice.height()), "jpeg", upload + "b.jpg");
            code += "<tr>\r\n<td><img src=\"" + left + "\" width=\"375\"></td><td><img src=\"" + right + "\" width=\"375\"></td>\r\n</tr>\r\n";
            continue;
        }
        const char* format = i == 4 ? "png" : i == 9 && QImageWriter::supportedImageFormats().contains("webp") ? "webp" : "jpeg";
        std::optional<std::string> link = upload + (i == 4 ? ".png" : i == 9 ? ".webp" : ".jpg");
        if (i == 5) *link += "_790x10000.jpg";
        if (i == 6) *link += "_.webp";
        if (i == 10) *link += "_q90.jpg";
        if (i == 7) link->replace(0, 5, "http");
        if (i == 19) link.reset();
        const std::string src = add(name + "." + (std::string_view(format) == "jpeg" ? "jpg" : format), slice, format, link);
        const std::string img = "<img src=\"" + src + "\" width=\"750\" height=\"" + std::to_string(slice.height()) + "\">";
        code += "<tr>\r\n<td colspan=\"2\">" + (i == 2 ? "<a href=\"https://shop.example.com/item/1\">" + img + "</a>" : img) +
                "</td>\r\n</tr>\r\n";
    }
    run.result.code = text_from_utf8(code + "</table>\r\n</body>\r\n</html>\r\n");
    return run;
}

class CheckPageInBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        if (chromium().isEmpty()) GTEST_SKIP() << "no Chromium installed (Debian package chromium)";
        run_ = detail_page_run(folder_);
        const Bytes page = check_page_file(run_.result, Mode::smart, PageView{}, PageView{}).bytes;
        std::ofstream(native_path(page_path()), std::ios::binary) << page.data();
    }
    std::string page_path() const { return folder_.file("pairs.html"); }

    ScratchFolder folder_;
    DetailPageRun run_;
};

// The document Chromium parsed: the section first, what it finds, the links
// to copy whole and in order, the details folded, no script.
TEST_F(CheckPageInBrowser, TheParsedPageShowsTheCheckFirst) {
    ASSERT_GT(run_.large_png_bytes, 1024u * 1024u) << "the photo slice is to be over JD's and Pinduoduo's 1 MB";
    const std::string dom = run_chromium_on(QString::fromStdString(page_path()), {"--dump-dom"}).toStdString();
    ASSERT_NE(dom.find("</html>"), std::string::npos) << dom;

    const std::size_t section = dom.find("<section class=\"publish\">");
    ASSERT_NE(section, std::string::npos);
    EXPECT_LT(section, dom.find("<tr class=\"paired\">"));
    // The script and the a tag, the local slice 19, the http link, three
    // copies, five slices refused (the PNG, the WebP or a JPEG in its place,
    // the high one, the two halves) and 21 pictures for Pinduoduo's 20.
    const bool webp = QImageWriter::supportedImageFormats().contains("webp");
    EXPECT_EQ(between(dom, "<h2>", "</h2>", section),
              "发布前检查：<span class=\"bad\">" + std::string(webp ? "13" : "12") + " 项需注意</span>");

    const std::string summary = between(dom, "<table class=\"platforms\">", "</table>", section);
    EXPECT_EQ(count_of(summary, "<tr>"), 5u);
    EXPECT_EQ(count_of(summary, "<td class=\"mark bad\">✗</td>"), 5u) << summary;
    for (const char* shown : {"1 张图片仍是本地地址", "1 条 http 链接", "3 条链接指向 CDN 缩小或转码的副本",
                              "1 处 script 标签会被去掉", "1 处 a 标签，部分店铺会去掉", "共 21 张图片，超过最多 20 张"}) {
        EXPECT_NE(summary.find(shown), std::string::npos) << shown;
    }

    const std::string textarea = between(dom, "<textarea ", "</textarea>", section);
    EXPECT_EQ(textarea.substr(0, textarea.find('>')), "readonly=\"\" rows=\"12\" wrap=\"off\" spellcheck=\"false\"");
    std::string links;
    for (const std::string& link : run_.links_in_order) links += link + "\n";
    EXPECT_EQ(textarea.substr(textarea.find('>') + 1), links);

    EXPECT_EQ(count_of(dom, "<details>"), 6u);
    EXPECT_EQ(dom.find("<details open"), std::string::npos);
    EXPECT_EQ(dom.find("<script"), std::string::npos);
}

// In the first screen of a laptop's browser the whole section is seen and
// the pairs' table begins below it: its grey header row is on screen.
TEST_F(CheckPageInBrowser, TheSectionFitsTheFirstScreen) {
    const std::string shot = folder_.file("first screen.png");
    run_chromium_on(QString::fromStdString(page_path()),
                 {"--screenshot=" + QString::fromStdString(shot),
                  QString("--window-size=%1,%2").arg(kScreenWidth).arg(kScreenHeight)});
    const QImage screen(QString::fromStdString(shot));
    ASSERT_FALSE(screen.isNull());
    ASSERT_EQ(screen.height(), kScreenHeight);
    int header_row = -1;
    for (int y = 0; y < screen.height() && header_row < 0; ++y) {
        if (screen.pixel(30, y) == qRgb(0xF0, 0xF0, 0xF0)) header_row = y;
    }
    EXPECT_GT(header_row, 200) << "the section stands above the table";
    EXPECT_GE(header_row, 0) << "the pairs' table begins in the first screen";
}

}  // namespace
}  // namespace kelvane::testing
