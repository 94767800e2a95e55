// Slice code as slicing tools write it: the img elements are found whatever
// their spelling, and only the src values change.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "engine/img_tags.h"
#include "engine/local_names.h"
#include "engine/replace_command.h"
#include "support/fake_picture_sizes.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using testing::FakePictureSizes;

std::vector<std::string> values_of(const std::string& code) {
    std::vector<std::string> values;
    for (const ImgSrc& src : find_img_srcs(text_from_utf8(code))) values.push_back(text_to_utf8(src.value));
    return values;
}

TEST(FindImgSrcs, ReadsEveryFormOfTheElement) {
    const struct {
        const char* name;
        std::string code;
        std::vector<std::string> srcs;
    } cases[] = {
        {"lower case, double quotes", "<img src=\"images/a_01.jpg\" width=\"750\">", {"images/a_01.jpg"}},
        {"capitals, unquoted", "<IMG SRC=images/index_02.gif WIDTH=86>", {"images/index_02.gif"}},
        {"unquoted up to >", "<img src=a.gif>", {"a.gif"}},
        {"other attributes first", "<img name=\"home_r1_c1\" src=\"images/home_r1_c1.jpg\" border=\"0\" alt=\"\">",
         {"images/home_r1_c1.jpg"}},
        {"single quotes", "<img id=\"x\" alt=\"\" src='images/a.png'>", {"images/a.png"}},
        {"spaces around =", "<img src = \"a.jpg\" >", {"a.jpg"}},
        {"line breaks and tabs", "<img\r\n\tsrc=\"a.jpg\"\r\n\talt=\"\">", {"a.jpg"}},
        {"self-closing", "<img src=\"a.jpg\"/><img src=b.jpg />", {"a.jpg", "b.jpg"}},
        {"a > inside a quoted attribute", "<img alt=\"a > b\" src=\"a.jpg\">", {"a.jpg"}},
        {"the first of two src attributes", "<img src=\"a.jpg\" src=\"b.jpg\">", {"a.jpg"}},
        {"data-src is not src", "<img data-src=\"lazy.jpg\" src=\"a.jpg\">", {"a.jpg"}},
        {"empty or missing src", "<img src=\"\"><img alt=\"x\"><img src=>", {}},
        {"not an img element", "<imgx src=\"a.jpg\"><p>img src=\"b.jpg\"</p><image src=\"c.jpg\">", {}},
        {"inside a script", "<script>MM_preloadImages('images/index_02.jpg');"
                            "document.write('<img src=\"x.jpg\">');</script><img src=\"a.jpg\">",
         {"a.jpg"}},
        {"inside a style", "<style>td{background:url(<img src=x.jpg>)}</style><img src=a.jpg>", {"a.jpg"}},
        {"Chinese names", "<img src=\"images/切片_01.jpg\" alt=\"图片\">", {"images/切片_01.jpg"}},
        {"percent-encoded names", "<img src=\"images/%E9%97%B4%E8%B7%9D.gif\">", {"images/%E9%97%B4%E8%B7%9D.gif"}},
        {"a quote runs to the next quote", "<img src=\"b.jpg><img src=\"c.jpg\">", {"b.jpg><img src="}},
        {"an unclosed quote ends the markup", "<img src=\"a.jpg\"><img src=\"b.jpg", {"a.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(values_of(c.code), c.srcs);
    }
}

TEST(ReplaceImgSrcs, ChangesOnlyTheValuesAskedFor) {
    const Text code = text_from_utf8("<IMG SRC=a.gif WIDTH=8><img alt='x' src='b.png'><img src=\"c.jpg\">");
    const std::vector<ImgSrc> srcs = find_img_srcs(code);
    ASSERT_EQ(srcs.size(), 3u);
    EXPECT_EQ(replace_img_srcs(code, srcs, {Text("http://h/1"), std::nullopt, Text("http://h/3")}),
              Text("<IMG SRC=http://h/1 WIDTH=8><img alt='x' src='b.png'><img src=\"http://h/3\">"));
    EXPECT_EQ(replace_img_srcs(code, srcs, {std::nullopt, std::nullopt, std::nullopt}), code);
}

// One page from each kind of tool, and all of them mixed, through both modes.
struct ToolPage {
    const char* name;
    std::string code;      // srcs spelled images/<n>.<ext> for the smart-mode fixture
    std::string replaced;  // the code with the n-th picture's src replaced by http://up/<n>
};

std::string link(int n) { return "http://up/" + std::to_string(n); }

const std::vector<ToolPage> kToolPages = {
    {"old slicer, capitals and unquoted",
     "<TABLE WIDTH=800 BORDER=0>\r\n<TR><TD><IMG SRC=\"images/index_01.gif\" WIDTH=800 HEIGHT=24></TD></TR>\r\n"
     "<TR><TD><IMG SRC=images/index_02.gif WIDTH=86 HEIGHT=30></TD></TR>\r\n</TABLE>",
     "<TABLE WIDTH=800 BORDER=0>\r\n<TR><TD><IMG SRC=\"http://up/1\" WIDTH=800 HEIGHT=24></TD></TR>\r\n"
     "<TR><TD><IMG SRC=http://up/2 WIDTH=86 HEIGHT=30></TD></TR>\r\n</TABLE>"},
    {"editor that names slices by row and column",
     "<tr>\r\n\t<td><img name=\"home_r1_c1\" src=\"images/home_r1_c1.jpg\" width=\"80\" height=\"20\" border=\"0\" "
     "alt=\"\"></td>\r\n\t<td><img name=\"home_r1_c2\" src=\"images/home_r1_c2.jpg\" width=\"80\" height=\"20\" "
     "border=\"0\" alt=\"\"></td>\r\n</tr>",
     "<tr>\r\n\t<td><img name=\"home_r1_c1\" src=\"http://up/1\" width=\"80\" height=\"20\" border=\"0\" "
     "alt=\"\"></td>\r\n\t<td><img name=\"home_r1_c2\" src=\"http://up/2\" width=\"80\" height=\"20\" "
     "border=\"0\" alt=\"\"></td>\r\n</tr>"},
    {"single quotes, names without numbers, a rollover script",
     "<script>MM_preloadImages('images/Contact-Number.jpg')</script>\r\n"
     "<img id=\"x\" alt=\"\" src='images/Contact-Number.jpg'><img src='images/spacer.gif' width=1>",
     "<script>MM_preloadImages('images/Contact-Number.jpg')</script>\r\n"
     "<img id=\"x\" alt=\"\" src='http://up/1'><img src='http://up/2' width=1>"},
    {"percent-encoded Chinese name",
     "<p>images/%E9%97%B4%E8%B7%9D.gif</p><img src=\"images/%E9%97%B4%E8%B7%9D.gif\" width=\"750\">",
     "<p>images/%E9%97%B4%E8%B7%9D.gif</p><img src=\"http://up/1\" width=\"750\">"},
};

ToolPage mixed_page() {
    ToolPage mixed{"all of them in one page", "", ""};
    for (const ToolPage& page : kToolPages) {
        mixed.code += page.code + "\r\n";
    }
    // Renumber the links of each part: the n-th picture of the whole page takes link n.
    int n = 0;
    for (const ToolPage& page : kToolPages) {
        std::string part = page.replaced;
        for (int k = 9; k >= 1; --k) {
            const std::string from = link(k);
            for (std::size_t at = part.find(from); at != std::string::npos; at = part.find(from, at + 1)) {
                part.replace(at, from.size(), "#" + std::to_string(n + k) + "#");
            }
        }
        n += static_cast<int>(values_of(page.code).size());
        mixed.replaced += part + "\r\n";
    }
    for (int k = 1; k <= n; ++k) {
        const std::string from = "#" + std::to_string(k) + "#";
        for (std::size_t at = mixed.replaced.find(from); at != std::string::npos; at = mixed.replaced.find(from)) {
            mixed.replaced.replace(at, from.size(), link(k));
        }
    }
    return mixed;
}

class ToolPageTest : public ::testing::TestWithParam<ToolPage> {};

TEST_P(ToolPageTest, SequenceModeReplacesOnlyTheSrcValues) {
    const ToolPage& page = GetParam();
    const std::size_t pictures = values_of(page.code).size();
    std::string links;
    for (std::size_t n = 1; n <= pictures; ++n) links += (n > 1 ? "\r\n" : "") + link(static_cast<int>(n));
    FakePictureSizes sizes;

    const ReplaceResult result = replace_and_copy(
        {.code = text_from_utf8(page.code), .links = Text(links), .picture_path = Text(), .mode = Mode::sequence},
        sizes);

    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::replaced);
    EXPECT_EQ(text_to_utf8(result.code), page.replaced);
    EXPECT_EQ(result.message, text_from_utf8("替换完成并已复制..."));
}

TEST_P(ToolPageTest, SmartModeFindsTheLocalFilesAndReplacesOnlyTheSrcValues) {
    const ToolPage& page = GetParam();
    const std::vector<std::string> srcs = values_of(page.code);
    // Every local file in /design/images/, the picked one among them, each of its own size.
    FakePictureSizes sizes;
    std::string links;
    for (std::size_t n = 1; n <= srcs.size(); ++n) {
        const std::string& src = srcs[n - 1];
        const Text name = percent_decoded(text_from_utf8(src.substr(src.rfind('/') + 1)));
        sizes.local[std::string("/design/images/") + name.bytes()] = static_cast<std::int64_t>(1000 * n);
        sizes.links[link(static_cast<int>(n))] = static_cast<std::int64_t>(1000 * n);
        links = link(static_cast<int>(n)) + (n > 1 ? "\r\n" : "") + links;  // pasted in reverse order
    }

    const ReplaceResult result = replace_and_copy({.code = text_from_utf8(page.code),
                                                   .links = Text(links),
                                                   .picture_path = Text("/design/images/picked.jpg"),
                                                   .mode = Mode::smart},
                                                  sizes);

    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::replaced);
    EXPECT_EQ(text_to_utf8(result.code), page.replaced);
    EXPECT_EQ(result.message, text_from_utf8("替换完成并已复制..."));
    EXPECT_EQ(result.links, Text());
}

std::vector<ToolPage> all_pages() {
    std::vector<ToolPage> pages = kToolPages;
    pages.push_back(mixed_page());
    return pages;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolPageTest, ::testing::ValuesIn(all_pages()), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(LocalNames, TriesTheNumberedNameThenTheSrcsOwnNameInThePickedFolder) {
    const struct {
        const char* picked;
        const char* src;
        std::vector<std::string> names;
    } cases[] = {
        {"D:\\work\\images\\page_01.jpg", "images/page_12.jpg",
         {"D:\\work\\images\\page_12.jpg"}},
        {"D:\\work\\images\\page_01.jpg", "images/spacer.gif", {"D:\\work\\images\\spacer.gif"}},
        {"/home/设计/images/index_01.gif", "images/%E9%97%B4%E8%B7%9D.gif",
         {"/home/设计/images/间距.gif"}},
        {"/home/d/images/index_01.gif", "images\\sub\\a%20b.gif", {"/home/d/images/a b.gif"}},
        {"/home/d/index_01.jpeg", "index_02.jpeg", {"/home/d/index_g02.jpe", "/home/d/index_02.jpeg"}},
        {"page_01.jpg", "images/page_02.jpg", {"page_02.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picked) + " + " + c.src);
        std::vector<std::string> names;
        for (const Text& name : LocalNames(text_from_utf8(c.picked)).candidates(text_from_utf8(c.src))) {
            names.push_back(text_to_utf8(name));
        }
        EXPECT_EQ(names, c.names);
    }
}

}  // namespace
}  // namespace kelvane
