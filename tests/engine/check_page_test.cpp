#include "engine/check_page.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/decimal_comma_locale.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

Text t(const char* utf8) { return text_from_utf8(utf8); }

// One table row of the page: its class and its cells' markup.
struct Row {
    std::string kind;
    std::string html;
};

std::vector<Row> rows(const std::string& page) {
    std::vector<Row> found;
    const std::string open = "<tr class=\"";
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
        at += open.size();
        const std::size_t kind_end = page.find('"', at);
        const std::size_t end = page.find("</tr>", kind_end);
        found.push_back({page.substr(at, kind_end - at), page.substr(kind_end, end - kind_end)});
        at = end;
    }
    return found;
}

bool has(const std::string& html, const char* utf8) { return html.find(utf8) != std::string::npos; }

// Local files are found for the srcs named here, at /slices/<src>.
LocalSliceFinder slices_at(std::vector<std::string> found) {
    return [found](const PictureAccount& picture) -> std::optional<LocalSlice> {
        const std::string src = text_to_utf8(picture.src);
        for (const std::string& name : found) {
            if (name == src) return LocalSlice{.path = t(("/slices/" + src).c_str()), .url = "file:///slices/" + src};
        }
        return std::nullopt;
    };
}

// Pictures 1 and 3 took lines 1 and 3, line 2 was empty; line 4 is left over;
// a background was left as it is.
ReplaceResult sequence_result() {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;
    result.message = t("替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）...");
    result.pictures = {
        {.src = t("images/p_01.jpg"), .link = t("http://up.example/1.jpg")},
        {.src = t("images/p_02.jpg"), .unpaired = PictureUnpaired::empty_line},
        {.src = t("images/p_03.jpg"), .occurrences = 2, .link = t("http://up.example/3.jpg")},
    };
    result.link_accounts = {
        {.link = t("http://up.example/1.jpg"), .picture = 0},
        {.link = t("http://up.example/3.jpg"), .picture = 2},
        {.link = t("http://up.example/4.jpg"), .unused = LinkUnused::no_picture},
    };
    result.references_left = {{.src = t("images/bg.jpg")}};
    return result;
}

TEST(CheckPage, SequenceModeRowsNameTheLineEachPictureTook) {
    const std::string page = check_page(sequence_result(), Mode::sequence, slices_at({"images/p_01.jpg"}));
    const std::vector<Row> found = rows(page);
    ASSERT_EQ(found.size(), 5u) << page;

    EXPECT_EQ(found[0].kind, "paired");
    EXPECT_TRUE(has(found[0].html, "<img src=\"file:///slices/images/p_01.jpg\""));
    EXPECT_TRUE(has(found[0].html, "<img src=\"http://up.example/1.jpg\""));
    EXPECT_TRUE(has(found[0].html, "第 1 条链接"));

    EXPECT_EQ(found[1].kind, "unpaired");
    EXPECT_TRUE(has(found[1].html, "找不到本地图片"));
    EXPECT_TRUE(has(found[1].html, "没有链接"));
    EXPECT_TRUE(has(found[1].html, "未配对：对应的链接为空行"));

    EXPECT_EQ(found[2].kind, "paired");
    EXPECT_TRUE(has(found[2].html, "第 3 条链接")) << "the picture's own line, counting the empty one";
    EXPECT_TRUE(has(found[2].html, "代码中用了 2 次"));

    EXPECT_EQ(found[3].kind, "unpaired");
    EXPECT_TRUE(has(found[3].html, "images/bg.jpg"));
    EXPECT_TRUE(has(found[3].html, "背景等图片引用请用按智能模式"));

    EXPECT_EQ(found[4].kind, "unused");
    EXPECT_TRUE(has(found[4].html, "<img src=\"http://up.example/4.jpg\""));
    EXPECT_TRUE(has(found[4].html, "未用上：没有对应的图片"));

    EXPECT_TRUE(has(page, "<title>配对核对页</title>"));
    EXPECT_TRUE(has(page, "<meta charset=\"utf-8\">"));
    EXPECT_TRUE(has(page, "按序号：图片 3 张，链接 3 条；已配对 2 张，未配对 1 张，未用上的链接 1 条。"));
    EXPECT_TRUE(has(page, "替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）..."));
    EXPECT_FALSE(has(page, "<script"));
}

TEST(CheckPage, SmartModeRowsSayHowEachPairWasMadeOrWhyNot) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;
    result.pictures = {
        {.src = t("a_01.jpg"), .link = t("https://up.example/a"), .pairing = Pairing::by_size},
        {.src = t("a_02.jpg"), .link = t("https://up.example/b"), .pairing = Pairing::by_fallback},
        {.src = t("a_03.jpg"), .link = t("https://up.example/c"), .pairing = Pairing::by_content,
         .content_distance = 1.26},
        {.src = t("a_04.jpg"), .unpaired = PictureUnpaired::no_link_of_size_or_content},
        {.src = t("a_05.jpg"), .unpaired = PictureUnpaired::local_missing},
        {.src = t("a_06.jpg"), .unpaired = PictureUnpaired::similar_pictures},
        {.src = t("a_07.jpg")},  // a run that stopped before pairing gives no reason
    };
    result.link_accounts = {
        {.link = t("https://up.example/a"), .picture = 0},
        {.link = t("https://up.example/b"), .picture = 1},
        {.link = t("https://up.example/c"), .picture = 2},
        {.link = t("https://up.example/gone"), .unused = LinkUnused::download_failed,
         .measure = {.failure = DownloadFailure::http_status, .http_status = 404}},
        {.link = t("https://up.example/twin"), .unused = LinkUnused::size_taken},
    };
    const std::vector<Row> found = rows(check_page(result, Mode::smart, slices_at({"a_01.jpg", "a_02.jpg", "a_03.jpg"})));
    ASSERT_EQ(found.size(), 9u);

    struct Expected {
        const char* kind;
        const char* how;
    };
    const Expected expected[] = {
        {"paired", "大小相同"},
        {"paired", "链接的图片比本地图片小 942 字节"},
        {"content", "按内容匹配（差异 1.3，小于 4.0 视为同一张图片），请核对"},
        {"unpaired", "未配对：没有大小或内容相同的链接"},
        {"unpaired", "未配对：本地图片不存在或无法读取"},
        {"unpaired", "未配对：有多张相似的图片，无法确定"},
        {"unpaired", "未配对</span>"},
        {"unused", "未用上：下载失败（HTTP 404）"},
        {"unused", "未用上：同样大小的图片已被其它链接使用"},
    };
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].kind, expected[i].kind);
        EXPECT_TRUE(has(found[i].html, expected[i].how)) << found[i].html;
    }
    EXPECT_TRUE(has(found[4].html, "找不到本地图片"));
    EXPECT_TRUE(has(found[7].html, "<img src=\"https://up.example/gone\"")) << "the link is shown even if it failed";
}

// Qt sets the C locale from the environment; a decimal comma there must not
// reach the page.
TEST(CheckPage, ContentDistanceIsWrittenWithAPointWhateverTheLocale) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;
    result.pictures = {{.src = t("a_01.jpg"), .link = t("https://up.example/a"), .pairing = Pairing::by_content,
                        .content_distance = 2.46}};
    result.link_accounts = {{.link = t("https://up.example/a"), .picture = 0}};
    std::string page;
    {
        testing::DecimalCommaLocale comma;
        if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma to be had";
        page = check_page(result, Mode::smart, slices_at({"a_01.jpg"}));
    }
    EXPECT_TRUE(has(page, "差异 2.5，小于 4.0")) << page;
}

// A re-run whose downloads partly failed, on code that gives one slice
// another shape: the lines the code holds are counted, not listed; the
// failures and the shape are named where they apply.
TEST(CheckPage, SmartModeTellsWhatWasSetAsideWhatFailedAndWhatDoesNotFitTheCode) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;
    result.links_in_code = 15;
    result.pictures = {
        {.src = t("images/page_16.jpg"), .link = t("https://up.example/16"), .pairing = Pairing::by_size,
         .size_mismatch = SizeMismatch{.code = {750, 300}, .picture = {750, 420}}},
        {.src = t("images/page_17.jpg"), .unpaired = PictureUnpaired::link_download_failed},
    };
    for (int n = 1; n <= 15; ++n) {
        result.link_accounts.push_back(
            {.link = t(("https://up.example/" + std::to_string(n)).c_str()), .unused = LinkUnused::already_in_code});
    }
    result.link_accounts.push_back({.link = t("https://up.example/16"), .picture = 0});
    result.link_accounts.push_back({.link = t("https://up.example/17"), .unused = LinkUnused::download_failed,
                                    .measure = {.failure = DownloadFailure::proxy_unreachable}});

    const std::string page = check_page(result, Mode::smart, slices_at({}));
    const std::vector<Row> found = rows(page);

    ASSERT_EQ(found.size(), 3u) << page;
    EXPECT_EQ(found[0].kind, "paired misfit");
    EXPECT_TRUE(has(found[0].html, "代码写 750×300，图片是 750×420"));
    EXPECT_EQ(found[1].kind, "unpaired");
    EXPECT_TRUE(has(found[1].html, "未配对：它的链接可能在下载失败的 1 条中（代理服务器无法连接）"));
    EXPECT_EQ(found[2].kind, "unused");
    EXPECT_TRUE(has(found[2].html, "未用上：下载失败（代理服务器无法连接）"));
    EXPECT_TRUE(has(page, "按智能：图片 2 张，链接 2 条；已配对 1 张，未配对 1 张，未用上的链接 1 条（其中下载失败 1 条）。"
                          "另有 15 张已是网络图片，15 条链接代码中已有。"
                          "1 张图片与代码中写的宽高不符，代码可能属于另一个网页。"));
}

// Every text of the run is escaped, in attributes and in cells; a line that
// is no web link is never a picture's source.
TEST(CheckPage, EscapesEverythingTakenFromTheRun) {
    ReplaceResult result;
    result.outcome = ReplaceResult::Outcome::replaced;
    result.message = t("<b>&</b>");
    result.pictures = {
        {.src = t("images/a&b \"1\" <i>'x'</i>.jpg"), .link = t("http://up.example/p?a=1&b=\"2\"><script>")},
        {.src = t("images/2.jpg"), .link = t("javascript:alert('x')")},
    };
    const LocalSliceFinder finder = [](const PictureAccount& picture) -> std::optional<LocalSlice> {
        if (picture.src != t("images/a&b \"1\" <i>'x'</i>.jpg")) return std::nullopt;
        return LocalSlice{.path = t("/新建文件夹 (2)/a&b <\"'>.jpg"), .url = "file:///x\"><script>"};
    };
    const std::string page = check_page(result, Mode::sequence, finder);

    for (const char* raw : {"<script", "<i>", "<b>&", "a&b", "\"1\"", "'x'", "=\"2\"", "javascript:alert('x')"}) {
        EXPECT_FALSE(has(page, raw)) << raw;
    }
    for (const char* escaped : {"images/a&amp;b &quot;1&quot; &lt;i&gt;&#39;x&#39;&lt;/i&gt;.jpg",
                                "src=\"http://up.example/p?a=1&amp;b=&quot;2&quot;&gt;&lt;script&gt;\"",
                                "src=\"file:///x&quot;&gt;&lt;script&gt;\"", "/新建文件夹 (2)/a&amp;b &lt;&quot;&#39;&gt;.jpg",
                                "&lt;b&gt;&amp;&lt;/b&gt;", "javascript:alert(&#39;x&#39;)"}) {
        EXPECT_TRUE(has(page, escaped)) << escaped;
    }
    const std::vector<Row> found = rows(page);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(has(found[1].html, "不是网址，无法显示"));
    EXPECT_FALSE(has(found[1].html, "<img src=\"javascript")) << found[1].html;
}

TEST(CheckPage, OnlyRunsThatFoundPicturesOrLinksHaveOne) {
    using Outcome = ReplaceResult::Outcome;
    const ReplaceResult with_pairs = sequence_result();
    struct Case {
        Outcome outcome;
        bool pairs;
        bool page;
    };
    for (const Case& c : {Case{Outcome::replaced, true, true}, Case{Outcome::refused, true, true},
                          Case{Outcome::refused, false, false}, Case{Outcome::cancelled, true, false},
                          Case{Outcome::failed, true, false}, Case{Outcome::replaced, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        ReplaceResult result = c.pairs ? with_pairs : ReplaceResult();
        result.outcome = c.outcome;
        EXPECT_EQ(has_check_page(result), c.page);
    }
}

}  // namespace
}  // namespace kelvane
