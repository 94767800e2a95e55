#include "engine/publish_check.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/check_page.h"
#include "engine/publish_section.h"
#include "engine/resized_copies.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

Text t(const std::string& utf8) { return text_from_utf8(utf8); }

constexpr std::size_t kTaobao = 0;
constexpr std::size_t kJd = 1;
constexpr std::size_t kPinduoduo = 2;
constexpr std::size_t kDouyin = 3;
constexpr std::int64_t kMegabyte = 1024 * 1024;

ReplaceResult replaced(const std::string& code) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;
    result.code = t(code);
    return result;
}

PublishCheck check_of(const std::string& code, const std::vector<SliceFacts>& slices = {}) {
    const std::optional<PublishCheck> check = check_publish(replaced(code), slices);
    EXPECT_TRUE(check.has_value());
    return check.value_or(PublishCheck{});
}

// The check's findings in one line, each "kind:what@line", in the check's order.
std::string findings(const PublishCheck& check) {
    std::vector<std::string> found;
    for (std::size_t p = 0; p < kPlatformCount; ++p) {
        const std::string name(platform_limits()[p].name);
        if (check.platforms[p].code_too_long) found.push_back("long:" + name);
        if (check.platforms[p].code_too_short) found.push_back("short:" + name);
        if (check.platforms[p].too_many_pictures) found.push_back("count:" + name);
    }
    for (const std::size_t line : check.script_lines) found.push_back("script@" + std::to_string(line));
    for (const std::size_t line : check.link_tag_lines) found.push_back("a@" + std::to_string(line));
    for (const PictureAt& p : check.local_pictures) found.push_back("local:" + text_to_utf8(p.target) + "@" + std::to_string(p.line));
    for (const PictureAt& p : check.http_pictures) found.push_back("http:" + text_to_utf8(p.target) + "@" + std::to_string(p.line));
    for (const CopyAt& c : check.resized_copies) {
        found.push_back("copy:" + text_to_utf8(c.copy.original) + "@" + std::to_string(c.line));
    }
    std::string line;
    for (const std::string& f : found) line += (line.empty() ? "" : " ") + f;
    return line;
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A detail page's text block of `chars` characters, Chinese ones, each two
// bytes in the code: the limits count characters, not bytes.
std::string text_block(std::size_t chars) { return repeated("详", chars); }

// `n` slices, each on a line, by their uploaded links.
std::string slices_code(int n) {
    std::string code;
    for (int i = 1; i <= n; ++i) code += "<img src=\"https://img.alicdn.com/s" + std::to_string(i) + ".jpg\"><br>\n";
    return code;
}

TEST(PublishCheck, FindsWhatEachPlatformRefusesOrSpoils) {
    const std::string img = "<img src=\"https://img.alicdn.com/imgextra/i1/O1CN01a.jpg\">";  // 58 characters
    struct Case {
        const char* what;
        std::string code;
        std::string expected;
    };
    const Case cases[] = {
        {"uploaded links, https, no tags removed", "<table>\n<tr><td>" + img + "</td></tr>\n</table>", ""},
        {"a description just under Taobao's limit", img + text_block(24'999 - 58), ""},
        {"one character over Taobao's limit, far under JD's", img + text_block(25'000 - 58), "long:淘宝/天猫"},
        {"over JD's limit too", img + text_block(100'001 - 58), "long:淘宝/天猫 long:京东"},
        {"script and a tags, with their lines; none in comments or inside a script",
         "<table>\r\n<tr><td><a href=\"https://shop.example/item/1\">" + img +
             "</a></td></tr>\r\n<script>document.write('<a href=x>');</script>\r\n<!-- <script>x()</script> -->\n"
             "<SCRIPT src=\"https://cdn.example/track.js\"></SCRIPT>\r<A HREF=\"#top\">回到顶部</A>",
         "script@3 script@5 a@2 a@6"},
        {"pictures still local, each once, where first used; linked pictures and data: left out",
         img + "\n<img src=\"images/page_02.jpg\">\n<td background=\"images/bg.jpg\"><img src=\"images/page_02.jpg\">"
               "<a href=\"images/big.jpg\">大图</a><img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\">",
         "a@3 local:images/page_02.jpg@2 local:images/bg.jpg@3"},
        {"http links, in any case; protocol-relative and https are fine",
         "<img src=\"http://img.example.com/1.jpg\">\n<img src=\"HTTP://img.example.com/2.jpg\">\n"
         "<img src=\"//img.example.com/3.jpg\"><img src=\"https://img.example.com/4.jpg\">",
         "http:http://img.example.com/1.jpg@1 http:HTTP://img.example.com/2.jpg@2"},
        {"a CDN copy in a style's url() and in srcset",
         "<div style=\"background:url(https://img.alicdn.com/bao/a.jpg_.webp)\">\n"
         "<img src=\"https://img.alicdn.com/bao/b.png\" srcset=\"https://img.alicdn.com/bao/b.png_750x750.jpg 2x\">",
         "copy:https://img.alicdn.com/bao/a.jpg@1 copy:https://img.alicdn.com/bao/b.png@2"},
        {"an http copy is both", "<img src=\"http://img10.360buyimg.com/n1/jfs/t1/1/2/3/4/a.jpg\">",
         "http:http://img10.360buyimg.com/n1/jfs/t1/1/2/3/4/a.jpg@1 copy:http://img10.360buyimg.com/imgzone/jfs/t1/1/2/3/4/a.jpg@1"},
        {"21 pictures: one over Pinduoduo's 20", slices_code(21), "count:拼多多"},
        {"a spacer used 30 times is one picture", repeated("<img src=\"https://img.alicdn.com/spacer.gif\">", 30), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findings(check_of(c.code)), c.expected);
    }
}

TEST(PublishCheck, KnowsEachCdnsResizedCopiesAndTheirOriginals) {
    struct Case {
        const char* link;
        const char* cdn;       // none: the uploaded picture itself
        const char* original;
    };
    const Case cases[] = {
        {"https://img.alicdn.com/imgextra/i1/2206/O1CN01ab_!!2206.jpg_790x10000.jpg", "淘宝/天猫",
         "https://img.alicdn.com/imgextra/i1/2206/O1CN01ab_!!2206.jpg"},
        {"https://gw.alicdn.com/imgextra/i1/O1CN01ab.jpg_.webp", "淘宝/天猫", "https://gw.alicdn.com/imgextra/i1/O1CN01ab.jpg"},
        {"https://img.alicdn.com/imgextra/i1/O1CN01ab.png_q90.jpg", "淘宝/天猫", "https://img.alicdn.com/imgextra/i1/O1CN01ab.png"},
        {"https://img.alicdn.com/imgextra/O1CN01ab.jpg_790x10000q75.jpg_.webp", "淘宝/天猫",
         "https://img.alicdn.com/imgextra/O1CN01ab.jpg"},
        {"https://cbu01.alicdn.com/img/ibank/O1CN01ab_!!2212.750x750.jpg", "淘宝/天猫",
         "https://cbu01.alicdn.com/img/ibank/O1CN01ab_!!2212.jpg"},
        {"http://img01.taobaocdn.com/bao/uploaded/i1/T1ab.jpg_310x310.jpg", "淘宝/天猫",
         "http://img01.taobaocdn.com/bao/uploaded/i1/T1ab.jpg"},
        {"https://img10.360buyimg.com/n0/jfs/t1/123/45/678/9012/abc.jpg", "京东",
         "https://img10.360buyimg.com/imgzone/jfs/t1/123/45/678/9012/abc.jpg"},
        {"https://img14.360buyimg.com/n12/jfs/t1/1/2/3/4/abc.png", "京东", "https://img14.360buyimg.com/imgzone/jfs/t1/1/2/3/4/abc.png"},
        {"https://img30.360buyimg.com/sku/s750x1000_jfs/t1/1/2/3/4/abc.jpg", "京东",
         "https://img30.360buyimg.com/sku/jfs/t1/1/2/3/4/abc.jpg"},
        {"https://img10.360buyimg.com/imgzone/jfs/t1/1/2/3/4/abc.jpg!q70.dpg.webp", "京东",
         "https://img10.360buyimg.com/imgzone/jfs/t1/1/2/3/4/abc.jpg"},
        {"https://img10.360buyimg.com/imgzone/jfs/t1/1/2/3/4/abc.jpg.avif", "京东",
         "https://img10.360buyimg.com/imgzone/jfs/t1/1/2/3/4/abc.jpg"},
        {"https://img.pddpic.com/mms-material-img/2024-05-01/ab.jpeg?imageMogr2/thumbnail/750x/format/webp", "拼多多",
         "https://img.pddpic.com/mms-material-img/2024-05-01/ab.jpeg"},
        {"https://t00img.yangkeduo.com/goods/images/ab.jpeg?imageView2/2/w/1300/q/80", "拼多多",
         "https://t00img.yangkeduo.com/goods/images/ab.jpeg"},
        {"https://p3-aio.ecombdimg.com/obj/ecom-shop-material/ab~tplv-5mmsx3fupr-resize:750:0.webp?x-expires=1&x-signature=x",
         "抖音", "https://p3-aio.ecombdimg.com/obj/ecom-shop-material/ab"},
        // The uploads themselves, and names that look alike elsewhere.
        {"https://img.alicdn.com/imgextra/i1/2206/O1CN01ab_!!2206.jpg", nullptr, nullptr},
        {"https://img10.360buyimg.com/imgzone/jfs/t1/1/2/3/4/abc.jpg", nullptr, nullptr},
        {"https://img10.360buyimg.com/n13/jfs/t1/1/2/3/4/abc.jpg", nullptr, nullptr},
        {"https://img.pddpic.com/mms-material-img/2024-05-01/ab.jpeg", nullptr, nullptr},
        {"https://img.example.com/photos/a.jpg_790x10000.jpg", nullptr, nullptr},
        {"https://notalicdn.com/a.jpg_.webp", nullptr, nullptr},
        {"https://img.example.com/a.jpg!q70", nullptr, nullptr},
        {"images/a.jpg_.webp", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::optional<ResizedCopy> copy = resized_copy(t(c.link));
        ASSERT_EQ(copy.has_value(), c.cdn != nullptr);
        if (!copy) continue;
        EXPECT_EQ(copy->cdn, c.cdn);
        EXPECT_EQ(text_to_utf8(copy->original), c.original);
    }
}

// The slices' verdicts: "" where a platform takes it, else what it refuses.
std::string verdict_text(const SliceVerdict& v) {
    std::string out;
    const auto add = [&out](bool on, const char* what) {
        if (on) out += (out.empty() ? "" : " ") + std::string(what);
    };
    add(v.format_refused, "format");
    add(v.too_many_bytes, "bytes");
    add(v.too_narrow, "narrow");
    add(v.too_wide, "wide");
    add(v.too_high, "high");
    add(v.past_count, "count");
    return out;
}

TEST(PublishCheck, JudgesEachSliceAgainstEachPlatformsPictureLimits) {
    struct Case {
        const char* what;
        PictureHeader header;
        std::array<const char*, kPlatformCount> expected;  // Taobao, JD, Pinduoduo, Douyin
    };
    const Case cases[] = {
        {"a 750 px JPEG slice", {"jpeg", 180'000, 750, 1000}, {"", "", "", ""}},
        {"a PNG at JD's 1 MB", {"png", kMegabyte, 750, 1200}, {"", "", "", ""}},
        {"a PNG one byte over 1 MB", {"png", kMegabyte + 1, 750, 1200}, {"", "bytes", "bytes", ""}},
        {"a JPEG at Taobao's 3 MB", {"jpeg", 3 * kMegabyte, 790, 1500}, {"", "bytes", "bytes", ""}},
        {"a JPEG over 3 MB", {"jpeg", 3 * kMegabyte + 1, 790, 1500}, {"bytes", "bytes", "bytes", ""}},
        {"a WebP", {"webp", 90'000, 750, 900}, {"format", "format", "format", ""}},
        {"a BMP", {"bmp", 900'000, 480, 600}, {"format", "", "format", ""}},
        {"a GIF banner", {"gif", 300'000, 750, 400}, {"", "", "format", ""}},
        {"a slice of a table row, 375 px wide", {"jpeg", 40'000, 375, 300}, {"", "", "narrow", ""}},
        {"480 and 1200 px wide, 1500 px high", {"png", 500'000, 1200, 1500}, {"", "", "", ""}},
        {"1201 px wide", {"jpeg", 500'000, 1201, 800}, {"", "", "wide", ""}},
        {"1501 px high", {"jpeg", 500'000, 750, 1501}, {"", "", "high", ""}},
        {"479 px wide, 1501 px high", {"jpeg", 500'000, 479, 1501}, {"", "", "narrow high", ""}},
        {"a file no reader knows", {"", 2'000, 0, 0}, {"format", "format", "format", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PublishCheck check =
            check_of("<img src=\"https://img.alicdn.com/a.jpg\">", {{.src = t("images/a.jpg"),
                                                                     .link = t("https://img.alicdn.com/a.jpg"),
                                                                     .header = c.header}});
        ASSERT_EQ(check.slices.size(), 1u);
        EXPECT_EQ(check.slices[0].position, 1u);
        for (std::size_t p = 0; p < kPlatformCount; ++p) {
            EXPECT_EQ(verdict_text(check.slices[0].verdicts[p]), c.expected[p]) << platform_limits()[p].name;
        }
    }
}

// A 52-slice page: each slice's place in the page, found by its link (as
// written, character references and all) or its src, tells which are past
// Pinduoduo's 20 and Douyin's 50.
TEST(PublishCheck, SlicesPastAPlatformsCountAreNamed) {
    std::string code;
    std::vector<SliceFacts> slices;
    for (int i = 1; i <= 52; ++i) {
        const std::string n = std::to_string(i);
        const std::string link = "https://img.alicdn.com/p.jpg?n=" + n + "&amp;v=2";
        code += i == 52 ? "<img src=\"images/p_52.jpg\">\n" : "<img src=\"" + link + "\">\n";
        slices.push_back({.src = t("images/p_" + n + ".jpg"),
                          .link = i == 52 ? std::nullopt : std::optional<Text>(t(link)),
                          .header = PictureHeader{"jpeg", 100'000, 750, 800}});
    }
    slices.push_back({.src = t("images/gone.jpg")});
    const PublishCheck check = check_of(code, slices);
    EXPECT_EQ(check.pictures, 52u);
    EXPECT_EQ(check.slices_unchecked, 1u);
    ASSERT_EQ(check.slices.size(), 52u);
    for (std::size_t i = 0; i < 52; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(check.slices[i].position, i + 1);
        EXPECT_EQ(check.slices[i].verdicts[kPinduoduo].past_count, i >= 20);
        EXPECT_EQ(check.slices[i].verdicts[kDouyin].past_count, i >= 50);
        EXPECT_FALSE(check.slices[i].verdicts[kPinduoduo].refused()) << "the picture itself fits";
    }
    EXPECT_EQ(findings(check), "count:拼多多 count:抖音 local:images/p_52.jpg@52");
    EXPECT_EQ(check.picture_links.size(), 51u);
    EXPECT_EQ(text_to_utf8(check.picture_links[0]), "https://img.alicdn.com/p.jpg?n=1&v=2") << "as the browser requests it";
}

// How the points add up: per platform, and once each for the page.
TEST(PublishCheck, CountsEachPointOnceAndEachPlatformsOwn) {
    const std::string code =
        "<a href=\"https://shop.example/1\"><img src=\"https://img.alicdn.com/a.jpg\"></a>\n"  // a@1
        "<img src=\"http://img.alicdn.com/b.jpg\">\n"                                          // http
        "<img src=\"images/c.jpg\">\n"                                                         // local
        "<script>x()</script>\n";                                                              // script@4
    const std::vector<SliceFacts> slices = {
        {.src = t("images/a.jpg"), .link = t("https://img.alicdn.com/a.jpg"), .header = PictureHeader{"jpeg", 2 * kMegabyte, 750, 900}},
        {.src = t("images/b.jpg"), .link = t("http://img.alicdn.com/b.jpg"), .header = PictureHeader{"png", 300'000, 750, 900}},
        {.src = t("images/c.jpg"), .header = PictureHeader{"jpeg", 300'000, 750, 900}},
    };
    const PublishCheck check = check_of(code, slices);
    // script, a, http, local, and slice a (over 1 MB for JD and Pinduoduo).
    EXPECT_EQ(check.points(), 5u);
    EXPECT_EQ(check.platforms[kTaobao].problems, 3u);     // shared 2 + script
    EXPECT_EQ(check.platforms[kJd].problems, 4u);         // shared 2 + script + slice a
    EXPECT_EQ(check.platforms[kJd].warnings, 1u);         // the a tag
    EXPECT_EQ(check.platforms[kPinduoduo].problems, 3u);  // shared 2 + slice a; it takes no code
    EXPECT_EQ(check.platforms[kDouyin].problems, 2u);
    EXPECT_EQ(text_to_utf8(publish_check_line(check)), "发布前检查：5 项需注意（淘宝/天猫 ✗，京东 ✗，拼多多 ✗，抖音 ✗）");

    const PublishCheck clean = check_of("<img src=\"https://img.alicdn.com/a.jpg\">\n<a href=\"https://shop.example/1\">店铺</a>");
    EXPECT_EQ(clean.points(), 1u);
    EXPECT_EQ(text_to_utf8(publish_check_line(clean)), "发布前检查：1 项需注意（淘宝/天猫 ✓，京东 ⚠，拼多多 ✓，抖音 ✓）");
    EXPECT_EQ(text_to_utf8(publish_check_line(check_of("<img src=\"https://img.alicdn.com/a.jpg\">"))),
              "发布前检查：未发现问题（淘宝/天猫 ✓，京东 ✓，拼多多 ✓，抖音 ✓）");
}

// The section takes every text from the code escaped, in lists and in the
// box of links alike: a link holding "</textarea>" ends no box.
TEST(PublishCheck, TheSectionEscapesWhatTheCodeHolds) {
    ReplaceResult result = replaced(
        "<img src='http://img.example.com/a.jpg?t=\"></textarea><b>x</b>'>\n"
        "<img src='images/<i>&amp;\"1\".jpg'>\n<img src='//img.example.com/b.jpg_.webp'>");
    result.pictures = {{.src = t("images/<i>&amp;\"1\".jpg"), .local_path = t("/slices/1.jpg")}};
    const LocalSliceFinder finder = [](const PictureAccount&) -> std::optional<LocalSlice> {
        return LocalSlice{.path = t("/slices/1.jpg"), .url = "file:///slices/1.jpg",
                          .header = PictureHeader{"jpeg", 2000, 750, 200}};
    };
    const std::string page = check_page(result, Mode::smart, finder);
    const std::size_t begin = page.find("<section class=\"publish\">");
    ASSERT_NE(begin, std::string::npos);
    const std::string section = page.substr(begin, page.find("</section>") - begin);
    for (const char* raw : {"</textarea><b>", "<i>", "\"1\""}) EXPECT_EQ(section.find(raw), std::string::npos) << raw;
    for (const char* escaped : {"http://img.example.com/a.jpg?t=&quot;&gt;&lt;/textarea&gt;&lt;b&gt;x&lt;/b&gt;\n",
                                "<code>images/&lt;i&gt;&amp;&quot;1&quot;.jpg</code>（第 2 行）",
                                "https://img.example.com/b.jpg_.webp\n</textarea>"}) {
        EXPECT_NE(section.find(escaped), std::string::npos) << escaped;
    }
    EXPECT_EQ(count_of(section, "</textarea>"), 1u);
}

TEST(PublishCheck, OnlyAReplacedResultHasCodeToPublish) {
    for (const auto outcome : {ReplaceResult::Outcome::refused, ReplaceResult::Outcome::cancelled,
                               ReplaceResult::Outcome::failed}) {
        ReplaceResult result = replaced("<img src=\"images/a.jpg\">");
        result.outcome = outcome;
        EXPECT_FALSE(check_publish(result, {}).has_value());
        EXPECT_EQ(check_page(result, Mode::smart, {}).find("发布前检查"), std::string::npos);
    }
}

}  // namespace
}  // namespace kelvane
