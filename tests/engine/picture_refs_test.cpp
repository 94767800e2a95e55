// Slice code as slicing tools and editors write it: the img elements, the
// backgrounds, the image inputs and the CSS url()s are found whatever their
// spelling, and only their values change.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/local_names.h"
#include "engine/picture_refs.h"
#include "engine/replace_command.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using testing::FakePictureProbe;
using testing::texts;

std::vector<std::string> values_of(const std::string& code) {
    std::vector<std::string> values;
    for (const PictureRef& ref : find_picture_refs(text_from_utf8(code))) {
        if (ref.kind == PictureRefKind::img_src) values.push_back(text_to_utf8(ref.value));
    }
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
        // The end of the code inside a tag makes no element, as in a browser.
        {"a tag cut off in a later quote", "<img src=\"a.jpg\" alt=\"oops", {}},
        {"a tag cut off before its >", "<img src=\"a.jpg\"><img src=b.jpg", {"a.jpg"}},
        {"an img inside another tag's quoted value is text",
         "<a title=\"<img src='x.jpg'>\" href=\"#\"><img src=\"a.jpg\"></a>", {"a.jpg"}},
        // What a browser reads as text is no markup.
        {"an img inside an HTML comment", "<!-- <img src=\"old.jpg\"> --><img src=a.jpg>", {"a.jpg"}},
        {"a script inside a comment starts nothing",
         "<!-- <script> --><img src=\"a.jpg\"><!-- </script> --><img src=\"b.jpg\">", {"a.jpg", "b.jpg"}},
        {"empty comments end at once", "<!--><img src=a.jpg><!---><img src=b.jpg><!-- x --!><img src=c.jpg>",
         {"a.jpg", "b.jpg", "c.jpg"}},
        {"text elements",
         "<textarea><img src=\"images/quote_17.jpg\"></textarea><title><img src=t.jpg></title>"
         "<xmp><img src=x.jpg></xmp><noscript><img src=n.jpg></noscript><iframe><img src=i.jpg></iframe>"
         "<noembed><img src=e.jpg></noembed><NOFRAMES><img src=f.jpg></NOFRAMES><img src=a.jpg>",
         {"a.jpg"}},
        {"a text element ends at its own end tag only",
         "<textarea></textareas><img src=x.jpg></TEXTAREA ><img src=a.jpg><script>'</scriptx>'</script><img src=b.jpg>",
         {"a.jpg", "b.jpg"}},
        {"plaintext runs to the end", "<img src=a.jpg><plaintext></plaintext><img src=x.jpg>", {"a.jpg"}},
        {"other references are not img srcs",
         "<td background=\"bg.jpg\" style=\"background:url(c.jpg)\"><input type=image src=b.gif><img src=a.jpg>",
         {"a.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(values_of(c.code), c.srcs);
    }
}

// "kind:value" for each reference of the code, in order.
std::vector<std::string> refs_of(const std::string& code) {
    std::vector<std::string> refs;
    for (const PictureRef& ref : find_picture_refs(text_from_utf8(code))) {
        const char* kind = "";
        switch (ref.kind) {
            case PictureRefKind::img_src: kind = "img:"; break;
            case PictureRefKind::background: kind = "background:"; break;
            case PictureRefKind::image_input: kind = "input:"; break;
            case PictureRefKind::css_url: kind = "url:"; break;
            case PictureRefKind::img_srcset: kind = "srcset:"; break;
            case PictureRefKind::source_srcset: kind = "source:"; break;
            case PictureRefKind::video_poster: kind = "poster:"; break;
            case PictureRefKind::svg_image: kind = "svg:"; break;
            case PictureRefKind::linked_picture: kind = "a:"; break;
        }
        refs.push_back(kind + text_to_utf8(ref.value));
    }
    return refs;
}

TEST(FindPictureRefs, ReadsEveryKindOfLocalReference) {
    const struct {
        const char* name;
        std::string code;
        std::vector<std::string> refs;
    } cases[] = {
        {"background of a cell", "<td background=\"images/page_04.jpg\" width=\"750\">", {"background:images/page_04.jpg"}},
        {"background in capitals, unquoted", "<TABLE BACKGROUND=images/bg.gif WIDTH=800>", {"background:images/bg.gif"}},
        {"background in single quotes, around spaces", "<body background=' images/bg.gif '>", {"background:images/bg.gif"}},
        {"the first of two backgrounds", "<td background=a.jpg background=b.jpg>", {"background:a.jpg"}},
        {"image input", "<input type=\"image\" src=\"images/buy_07.gif\">", {"input:images/buy_07.gif"}},
        {"image input, type after src, capitals", "<INPUT SRC='b.gif' TYPE=\" Image \">", {"input:b.gif"}},
        {"other inputs", "<input type=\"text\" src=\"a.gif\"><input src=\"b.gif\">", {}},
        {"style attribute, single quotes inside", "<td style=\"background-image:url('images/page_06.jpg')\">",
         {"url:images/page_06.jpg"}},
        {"style attribute, double quotes inside", "<td style='background:url(\"a.jpg\") no-repeat'>", {"url:a.jpg"}},
        {"unquoted, spaces inside the parentheses", "<td style=\"background:url( images/a.jpg )\">",
         {"url:images/a.jpg"}},
        {"quoted, spaces inside the parentheses", "<td style=\"background:url( 'x.jpg' )\">", {"url:x.jpg"}},
        {"capitals", "<TD STYLE=\"BACKGROUND:URL(IMAGES/A.JPG)\">", {"url:IMAGES/A.JPG"}},
        {"quotes written as character references",
         "<div style=\"background-image: url(&quot;images/a.jpg&quot;);\"><p style='background:url(&#39;b.jpg&#39;)'>",
         {"url:images/a.jpg", "url:b.jpg"}},
        {"several url()s in one style", "<div style=\"background:url(a.png) top, url(b.png) bottom\">",
         {"url:a.png", "url:b.png"}},
        {"a style element",
         "<style type=\"text/css\">\r\n.top { background: url(images/page_01.jpg) }\r\n"
         ".bar{background:#fff URL( \"images/bar.png\" ) repeat-x}</style>",
         {"url:images/page_01.jpg", "url:images/bar.png"}},
        {"Chinese names", "<td background=\"images/切片_01.jpg\" style=\"background:url(images/背景.png)\">",
         {"background:images/切片_01.jpg", "url:images/背景.png"}},
        {"document order, inside a tag too",
         "<table background=\"bg.jpg\"><tr><td style=\"background:url(c.jpg)\">"
         "<img style=\"background:url(s.jpg)\" src=\"i.jpg\" background=\"b.jpg\"><input src=btn.gif type=image>",
         {"background:bg.jpg", "url:c.jpg", "url:s.jpg", "img:i.jpg", "background:b.jpg", "input:btn.gif"}},
        // Only local files count.
        {"data URIs",
         "<td background=\"data:image/gif;base64,R0lGOD\" style=\"background:url(data:image/png;base64,iVBO)\">"
         "<style>.a{background:url('data:image/svg+xml;utf8,<svg></svg>')}</style>",
         {}},
        {"fragments", "<td style=\"filter: url(#soft)\"><style>.a{mask:url( '#m' )}</style>", {}},
        {"absolute URLs",
         "<td background=\"http://img.example.com/a.jpg\" style=\"background:url(HTTPS://img.example.com/b.jpg)\">"
         "<input type=image src=\"//cdn.example.com/c.gif\"><style>.a{background:url(//cdn.example.com/d.png)}</style>",
         {}},
        {"empty values", "<td background=\"\" style=\"background:url() url( ) url('')\"><td background>", {}},
        {"fonts and style sheets",
         "<style>@import url(base.css); @font-face{src:url(f.woff2) format('woff2'), url(\"f.ttf\")}</style>", {}},
        {"not a url() of its own", "<td style=\"background:myurl(a.jpg); content:'url(b.jpg)'\">", {}},
        {"unclosed or broken url()s", "<td style=\"background:url(a b.jpg) url(c.jpg\">", {}},
        // What a browser does not read as markup or CSS stays untouched.
        {"inside a script",
         "<script>document.write('<td background=\"x.jpg\" style=\"background:url(y.jpg)\">');"
         "var bg = \"url(z.jpg)\";</script><td background=a.jpg>",
         {"background:a.jpg"}},
        {"inside an HTML comment",
         "<!-- <td background=\"x.jpg\" style=\"background:url(y.jpg)\"><style>.a{background:url(z.jpg)}</style> -->"
         "<td background=a.jpg>",
         {"background:a.jpg"}},
        {"inside a CSS comment", "<style>/* .old { background: url(old.jpg) } */ .a{background:url(a.jpg)}</style>",
         {"url:a.jpg"}},
        {"inside a CSS string", "<style>.a:after{content:\"url(x.jpg)\"} .b{background:url(b.jpg)}</style>",
         {"url:b.jpg"}},
        {"style text in other attributes", "<td title=\"background:url(x.jpg)\" data-background=\"y.jpg\">", {}},
        {"a style element inside a comment", "<!-- <style>.a{background:url(x.jpg)}</style> --><td background=a.jpg>",
         {"background:a.jpg"}},
        {"a text element's own attributes count", "<textarea style=\"background:url(t.png)\"><td background=x.jpg>"
         "</textarea>", {"url:t.png"}},
        // srcset: each candidate's URL, its descriptor left out.
        {"img srcset", "<img src=\"a.jpg\" srcset=\"a@2x.jpg 2x, images/a-750.jpg 750w\">",
         {"img:a.jpg", "srcset:a@2x.jpg", "srcset:images/a-750.jpg"}},
        {"srcset without spaces, a candidate ending in commas, no descriptor",
         "<img srcset=\"a.jpg 1x,b.jpg 2x\"><img srcset=\"c.jpg,, d.jpg\"><img srcset=\" e.jpg \">",
         {"srcset:a.jpg", "srcset:b.jpg", "srcset:c.jpg", "srcset:d.jpg", "srcset:e.jpg"}},
        {"picture sources", "<picture><source srcset=\"b.webp\" type=\"image/webp\" media=\"(min-width: 800px)\">"
         "<source srcset='c.jpg 1x, c2.jpg 2x'><img src=\"a.jpg\"></picture>",
         {"source:b.webp", "source:c.jpg", "source:c2.jpg", "img:a.jpg"}},
        {"srcset links stay out", "<img srcset=\"http://h/a.jpg 1x, b.jpg 2x\">", {"srcset:b.jpg"}},
        {"video poster", "<video poster=\"images/cover_01.jpg\" src=\"movie.mp4\"></video>", {"poster:images/cover_01.jpg"}},
        {"SVG image", "<svg><image href=\"a.png\"/><image xlink:href='b.png'/><image href=c.png xlink:href=d.png></svg>",
         {"svg:a.png", "svg:b.png", "svg:c.png"}},
        {"links to pictures",
         "<a href=\"images/big_15.jpg\">查看大图</a><map><area href=\"images/b.PNG?v=1\"></map>"
         "<a href=\"detail.html\">x</a><a href=\"#top\">y</a><a href=\"http://shop.example.com/a.jpg\">z</a>"
         "<a href=\"images/\">w</a>",
         {"a:images/big_15.jpg", "a:images/b.PNG?v=1"}},
        // Where a browser's tokenizer differs from a plain reading.
        {"a bogus comment runs to its >", "</ <img src=\"x.jpg\"><img src=a.jpg></><img src=b.jpg></3><img src=c.jpg>",
         {"img:a.jpg", "img:b.jpg", "img:c.jpg"}},
        {"url()s in @font-face are fonts",
         "<style>@font-face{font-family:f;src:url(fonts/f.svg#f) format('svg'),url(fonts/f.png)}"
         ".a{background:url(a.png)}@media print{@FONT-FACE{src:url(p.svg)}.b{background:url(b.png)}}</style>",
         {"url:a.png", "url:b.png"}},
        {"character references decoded to find the file, kept as written",
         "<img src=\"images/a&amp;b_14.jpg\"><td background=\"c&#38;d.jpg\" style=\"background:url(e&#x26;f.png)\">",
         {"img:images/a&amp;b_14.jpg", "background:c&#38;d.jpg", "url:e&#x26;f.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refs_of(c.code), c.refs);
    }
}

TEST(ReplacePictureRefs, ChangesOnlyTheValuesAskedFor) {
    const Text code = text_from_utf8("<IMG SRC=a.gif WIDTH=8><img alt='x' src='b.png'><img src=\"c.jpg\">");
    const std::vector<PictureRef> srcs = find_picture_refs(code);
    ASSERT_EQ(srcs.size(), 3u);
    EXPECT_EQ(replace_picture_refs(code, srcs, {Text("http://h/1"), std::nullopt, Text("http://h/3")}),
              Text("<IMG SRC=http://h/1 WIDTH=8><img alt='x' src='b.png'><img src=\"http://h/3\">"));
    EXPECT_EQ(replace_picture_refs(code, srcs, {std::nullopt, std::nullopt, std::nullopt}), code);

    const Text css = text_from_utf8("<td background=' bg.jpg ' style=\"background:url( 'a.png' ) , URL(b.png)\">");
    const std::vector<PictureRef> refs = find_picture_refs(css);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(replace_picture_refs(css, refs, {Text("http://h/1"), Text("http://h/2"), Text("http://h/3")}),
              Text("<td background=' http://h/1 ' style=\"background:url( 'http://h/2' ) , URL(http://h/3)\">"));
}

// Every place a url() may stand in slice code, its value at each "{}".
const char* const kCssPositions[] = {
    "<style>.hero{background:url({})}</style>",
    "<style>.hero{background:url( {} ) no-repeat}.next{color:red}</style>",
    "<style>.bar{background:url('{}')}</style>",
    "<style>.bar{background:URL(\"{}\")}</style>",
    "<div style=\"background-image:url({})\"></div>",
    "<div style=\"background:url('{}') no-repeat\"></div>",
    "<div style='background:url(\"{}\")'></div>",
    "<div style=\"background:url(&quot;{}&quot;)\"></div>",
    "<div style=background:url({})></div>",
};

std::string at_position(const char* position, const std::string& value) {
    std::string page = position;
    return page.replace(page.find("{}"), 2, value);
}

// A link written into CSS is read back by CSS as that link, wherever the
// url() stands: nothing in it ends the url(), the string, the attribute or
// the rule. Parentheses are what picture spaces keep of copies' names.
TEST(ReplacePictureRefs, WritesLinksIntoCssSoThatCssReadsThemBack) {
    const char* const links[] = {
        "https://img.up/海报 (1).jpg",  // as a picture space may give it, blank and all
        "https://img.up/海报%20(1).jpg",
        "https://img.up/a).b{color:red}.jpg",
        "https://img.up/a\\b.jpg",
        "https://img.up/it's \"x\".jpg",
        "https://img.up/a.jpg?x=1;y=(2)</style><img src=x.jpg>",
    };
    for (const char* position : kCssPositions) {
        for (const char* link : links) {
            SCOPED_TRACE(std::string(position) + " + " + link);
            const Text code = text_from_utf8(at_position(position, "images/bg_01.jpg"));
            const std::vector<PictureRef> refs = find_picture_refs(code);
            ASSERT_EQ(refs.size(), 1u);
            const Text written = replace_picture_refs(code, refs, {text_from_utf8(link)});
            const std::vector<PictureRef> read = find_all_picture_refs(written);
            ASSERT_EQ(read.size(), 1u) << text_to_utf8(written);
            EXPECT_EQ(text_to_utf8(read[0].target), link) << text_to_utf8(written);
            EXPECT_EQ(read[0].kind, PictureRefKind::css_url);
        }
    }
}

TEST(CssUrlValue, EscapesOnlyWhatCssWouldReadOtherwise) {
    const struct {
        const char* link;
        bool quoted;
        const char* want;
    } cases[] = {
        {"https://img.up/a_01.jpg?x=1&y=2#top", false, "https://img.up/a_01.jpg?x=1&y=2#top"},
        {"https://img.up/海报%20(1).jpg", false, "https://img.up/海报%20\\(1\\).jpg"},
        {"https://img.up/海报%20(1).jpg", true, "https://img.up/海报%20(1).jpg"},
        {"a\\b", true, "a\\\\b"},
        {"it's \"x\"", true, "it\\000027s\\000020\\000022x\\000022"},
        {"a\tb\nc<d", false, "a\\000009b\\00000ac\\00003cd"},
        // A double-byte character whose second byte is a backslash (81 5C) stays whole.
        {"https://img.up/乗.jpg", false, "https://img.up/乗.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(css_url_value(text_from_utf8(c.link), c.quoted), text_from_utf8(c.want));
    }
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
    FakePictureProbe sizes;

    const ReplaceResult result = run_replace(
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
    FakePictureProbe sizes;
    std::string links;
    for (std::size_t n = 1; n <= srcs.size(); ++n) {
        const std::string& src = srcs[n - 1];
        const Text name = percent_decoded(text_from_utf8(src.substr(src.rfind('/') + 1)));
        sizes.local[std::string("/design/images/") + name.bytes()] = static_cast<std::int64_t>(1000 * n);
        sizes.links[link(static_cast<int>(n))] = static_cast<std::int64_t>(1000 * n);
        links = link(static_cast<int>(n)) + (n > 1 ? "\r\n" : "") + links;  // pasted in reverse order
    }

    const ReplaceResult result = run_replace({.code = text_from_utf8(page.code),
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

// One page with every kind of reference, and references that stay as they are.
std::string every_kind_page(const std::vector<std::string>& v) {
    return "<style>.top { background: url(" + v[0] + ") } .icon { background: url(\"data:image/png;base64,AAAA\") }"
           "</style>\r\n"
           "<table background=\"" + v[1] + "\" width=\"750\">\r\n"
           "<tr><td background=" + v[2] + "><img src=\"" + v[3] + "\" width=\"750\"></td></tr>\r\n"
           "<tr><td style=\"background-image:url('" + v[2] + "')\"><input type=\"image\" src=\"" + v[4] +
           "\"></td></tr>\r\n"
           "<tr><td style=\"filter: url(#soft); background: url(http://img.example.com/x.jpg)\">"
           "<IMG SRC=" + v[5] + "></td></tr>\r\n"
           "</table>\r\n"
           "<script>var bg = \"url(images/page_07.jpg)\";</script>\r\n"
           "<!-- <td background=\"images/page_08.jpg\"> -->";
}

const std::vector<std::string> kEveryKindValues = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg",
                                                   "images/page_04.jpg", "images/buy_05.gif",  "images/page_06.jpg"};

TEST(EveryKindOfReference, SmartModeGivesEveryLocalPictureItsLinkEverywhereItIsUsed) {
    FakePictureProbe sizes;
    const char* const files[] = {"page_01.jpg", "page_02.jpg", "page_03.jpg", "page_04.jpg",
                                 "buy_05.gif",  "page_06.jpg", "page_07.jpg", "page_08.jpg"};
    std::string links;
    for (int n = 1; n <= 8; ++n) {
        sizes.local[std::string("D:\\work\\images\\") + files[n - 1]] = 1000 + 100 * n;
        if (n <= 6) {
            sizes.links[link(n)] = 1000 + 100 * n;
            links = link(n) + (n > 1 ? "\r\n" : "") + links;  // pasted in reverse order
        }
    }

    const ReplaceResult result = run_replace({.code = text_from_utf8(every_kind_page(kEveryKindValues)),
                                                   .links = Text(links),
                                                   .picture_path = Text("D:\\work\\images\\page_01.jpg"),
                                                   .mode = Mode::smart},
                                                  sizes);

    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::replaced);
    const std::string want = every_kind_page({link(1), link(2), link(3), link(4), link(5), link(6)});
    EXPECT_EQ(result.clipboard, Text(want));
    EXPECT_EQ(result.code, Text(want));
    EXPECT_EQ(result.links, Text());
    // The link in a style attribute is left as it is and counted; the data: URI is left alone.
    EXPECT_EQ(result.message, text_from_utf8("1 张已是网络图片（未改动）；其余替换完成并已复制..."));
    EXPECT_EQ(result.details, text_from_utf8("图片 images/page_03.jpg ×2：每处都已替换为同一链接"));
    EXPECT_EQ(result.pictures.size(), 6u);
    // Each picture's own file; nothing inside the script or the comment is looked for.
    EXPECT_EQ(sizes.local_paths_asked,
              texts({"D:\\work\\images\\page_01.jpg", "D:\\work\\images\\page_02.jpg", "D:\\work\\images\\page_03.jpg",
                     "D:\\work\\images\\page_04.jpg", "D:\\work\\images\\buy_05.gif", "D:\\work\\images\\page_06.jpg"}));
}

TEST(EveryKindOfReference, SequenceModePairsTheImgSrcsAndCountsTheOthers) {
    FakePictureProbe sizes;
    const ReplaceResult result = run_replace({.code = text_from_utf8(every_kind_page(kEveryKindValues)),
                                                   .links = Text("http://up/a\r\nhttp://up/b"),
                                                   .picture_path = Text(),
                                                   .mode = Mode::sequence},
                                                  sizes);

    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::replaced);
    std::vector<std::string> want = kEveryKindValues;
    want[3] = "http://up/a";
    want[5] = "http://up/b";
    EXPECT_EQ(result.clipboard, Text(every_kind_page(want)));
    EXPECT_EQ(result.links, Text());
    EXPECT_EQ(result.message,
              text_from_utf8("替换完成并已复制；另有 5 处背景等图片引用未替换，请用按智能模式..."));
    EXPECT_EQ(result.details, text_from_utf8("图片 images/page_01.jpg：未替换，背景等图片引用请用按智能模式\r\n"
                                             "图片 images/page_02.jpg：未替换，背景等图片引用请用按智能模式\r\n"
                                             "图片 images/page_03.jpg ×2：未替换，背景等图片引用请用按智能模式\r\n"
                                             "图片 images/buy_05.gif：未替换，背景等图片引用请用按智能模式"));
}

// One row per kind of reference: a page in which "{n}" stands for the n-th
// value where both modes replace it (an img src) and "[n]" where smart mode
// alone does; each value as written and the file in the picked folder it names.
struct KindRow {
    const char* name;
    std::string page;
    std::vector<std::string> values;
    std::vector<std::string> files;
};

const char* const kPickedFolder = "D:\\work\\images\\";

const std::vector<KindRow> kKindRows = {
    {"img src, capitals and single quotes", "<IMG SRC='{1}' WIDTH=750>", {"images/page_01.jpg"}, {"page_01.jpg"}},
    {"img src with an ampersand written as HTML requires", "<img src=\"{1}\">", {"images/a&amp;b_14.jpg"},
     {"a&b_14.jpg"}},
    {"numeric character references", "<img src=\"{1}\"><img src={2}>", {"images/a&#38;c_15.jpg", "a&#x26;d_16.jpg"},
     {"a&c_15.jpg", "a&d_16.jpg"}},
    {"percent-encoded Chinese name, a space and a query", "<img src=\"{1}\"><img src=\"{2}\">",
     {"images/%E8%AF%A6%E6%83%85_03.jpg", "images/size 08.jpg?v=2"}, {"详情_03.jpg", "size 08.jpg"}},
    {"img srcset candidates", "<img src=\"{1}\" srcset=\"[1] 1x, [2] 2x\" width=\"750\">",
     {"images/s_01.jpg", "images/s_01x2.jpg"}, {"s_01.jpg", "s_01x2.jpg"}},
    {"srcset with widths, no spaces", "<img src=\"{1}\" srcset=\"[2] 750w,[3] 1500w\" sizes=\"100vw\">",
     {"images/w_01.jpg", "images/w_750.jpg", "images/w_1500.jpg"}, {"w_01.jpg", "w_750.jpg", "w_1500.jpg"}},
    {"picture sources", "<picture><source srcset=\"[1]\" media=\"(min-width: 800px)\"><img src=\"{2}\"></picture>",
     {"images/wide_01.webp", "images/narrow_01.jpg"}, {"wide_01.webp", "narrow_01.jpg"}},
    {"image input", "<input type=\"image\" src=\"[1]\" name=\"buy\">", {"images/buy_07.gif"}, {"buy_07.gif"}},
    {"background attribute", "<td background=\"[1]\" width=\"750\">", {"images/bg_04.jpg"}, {"bg_04.jpg"}},
    {"video poster", "<video poster=\"[1]\" src=\"movie.mp4\"></video>", {"images/cover_09.jpg"}, {"cover_09.jpg"}},
    {"SVG image", "<svg><image href=\"[1]\"/><image xlink:href=\"[2]\"/></svg>", {"images/s_11.png", "images/s_12.png"},
     {"s_11.png", "s_12.png"}},
    {"link to the enlarged picture", "<a href=\"[1]\">查看大图</a><a href=\"detail.html\">详情</a>",
     {"images/big_15.jpg"}, {"big_15.jpg"}},
    {"area link", "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,9,9\" href=\"[1]\"></map>", {"images/z_16.png"},
     {"z_16.png"}},
    {"CSS url() in a style attribute, quotes as references",
     "<div style=\"background:url(&quot;[1]&quot;) no-repeat\"></div>", {"images/a&amp;e_05.jpg"}, {"a&e_05.jpg"}},
    {"CSS url() in a style element", "<style>.top{background:url([1])}</style>", {"images/top_06.jpg"}, {"top_06.jpg"}},
    {"numeric references to bytes 128-159 are Windows-1252 characters", "<img src=\"{1}\"><img src=\"{2}\">",
     {"images/&#128;_22.jpg", "images/&#x99;_23.jpg"}, {"€_22.jpg", "™_23.jpg"}},
    {"CSS escapes decoded to find the file", "<style>.top{background:url([1])}</style><div style='background:url(\"[2]\")'>",
     {"images/a\\(1\\)_24.jpg", "images/b\\20 c_25.jpg"}, {"a(1)_24.jpg", "b c_25.jpg"}},
    {"a bogus comment hides what follows up to its >", "</ <img src=\"images/old_26.jpg\"><img src=\"{1}\">",
     {"images/page_27.jpg"}, {"page_27.jpg"}},
    {"a font in @font-face stays", "<style>@font-face{src:url(fonts/f.svg#f)}.top{background:url([1])}</style>",
     {"images/top_28.jpg"}, {"top_28.jpg"}},
    {"text elements and comments stay text",
     "<textarea><img src=\"images/quote_17.jpg\"></textarea><script>document.write('<img src=\"x_18.jpg\">')"
     "</script><!-- <script> --><img src=\"{1}\"><!-- <img src=\"old_19.jpg\"> --><title>[x_20.jpg]</title>",
     {"images/page_21.jpg"}, {"page_21.jpg"}},
};

// The page with each "{n}" and "[n]" replaced by what `value` gives for n and
// whether only smart mode replaces it there.
std::string page_with(const std::string& page, const std::function<std::string(int, bool)>& value) {
    std::string out;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const char close = page[i] == '{' ? '}' : page[i] == '[' ? ']' : '\0';
        const std::size_t end = close != '\0' ? page.find(close, i) : std::string::npos;
        if (end != std::string::npos && end > i + 1 && std::isdigit(static_cast<unsigned char>(page[i + 1]))) {
            out += value(std::stoi(page.substr(i + 1, end - i - 1)), close == ']');
            i = end;
        } else {
            out += page[i];
        }
    }
    return out;
}

class ReferenceKindTest : public ::testing::TestWithParam<KindRow> {};

TEST_P(ReferenceKindTest, SmartModeReplacesEachReferenceWithItsOwnPicturesLink) {
    const KindRow& row = GetParam();
    FakePictureProbe sizes;
    std::string links;
    for (std::size_t n = 1; n <= row.files.size(); ++n) {
        sizes.local[kPickedFolder + text_from_utf8(row.files[n - 1]).bytes()] = static_cast<std::int64_t>(1000 + 100 * n);
        sizes.links[link(static_cast<int>(n))] = static_cast<std::int64_t>(1000 + 100 * n);
        links = link(static_cast<int>(n)) + (n > 1 ? "\r\n" : "") + links;  // pasted in reverse order
    }
    const std::string code = page_with(row.page, [&](int n, bool) { return row.values[n - 1]; });

    const ReplaceResult result = run_replace({.code = text_from_utf8(code),
                                              .links = Text(links),
                                              .picture_path = text_from_utf8(std::string(kPickedFolder) + "picked_01.jpg"),
                                              .mode = Mode::smart},
                                             sizes);

    EXPECT_EQ(text_to_utf8(result.code), page_with(row.page, [](int n, bool) { return link(n); }));
    EXPECT_EQ(result.message, text_from_utf8("替换完成并已复制..."));
    EXPECT_EQ(result.links, Text());
    EXPECT_EQ(result.pictures_without_link(), 0u);
}

TEST_P(ReferenceKindTest, SequenceModeReplacesTheImgSrcsInOrderAndLeavesTheOthers) {
    const KindRow& row = GetParam();
    std::vector<int> img_srcs;  // the values at "{n}", in order
    page_with(row.page, [&](int n, bool smart_only) {
        if (!smart_only) img_srcs.push_back(n);
        return std::string();
    });
    std::string links;
    for (std::size_t k = 1; k <= img_srcs.size(); ++k) links += (k > 1 ? "\r\n" : "") + link(static_cast<int>(k));
    if (links.empty()) links = link(1);
    FakePictureProbe sizes;
    const std::string code = page_with(row.page, [&](int n, bool) { return row.values[n - 1]; });

    const ReplaceResult result = run_replace(
        {.code = text_from_utf8(code), .links = Text(links), .picture_path = Text(), .mode = Mode::sequence}, sizes);

    std::size_t next = 0;
    EXPECT_EQ(text_to_utf8(result.code), page_with(row.page, [&](int n, bool smart_only) {
                  return smart_only ? row.values[n - 1] : link(static_cast<int>(++next));
              }));
    EXPECT_TRUE(sizes.local_paths_asked.empty());
    EXPECT_TRUE(sizes.links_asked.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReferenceKindTest, ::testing::ValuesIn(kKindRows), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(LocalNames, OwnFileInThePickedFolderAndTheNumberedGuess) {
    const struct {
        const char* picked;
        const char* src;
        const char* own;
        const char* numbered;
    } cases[] = {
        {"D:\\work\\images\\page_01.jpg", "images/page_12.jpg", "D:\\work\\images\\page_12.jpg", ""},
        {"D:\\work\\images\\top_01.jpg", "images/side_02.jpg", "D:\\work\\images\\side_02.jpg",
         "D:\\work\\images\\top_02.jpg"},
        {"D:\\work\\images\\page_01.jpg", "images/spacer.gif", "D:\\work\\images\\spacer.gif", ""},
        {"/home/设计/images/index_01.gif", "images/%E9%97%B4%E8%B7%9D.gif", "/home/设计/images/间距.gif", ""},
        {"/home/d/images/index_01.gif", "images\\sub\\a%20b.gif", "/home/d/images/a b.gif", ""},
        {"/home/d/index_01.jpeg", "index_02.jpeg", "/home/d/index_02.jpeg", "/home/d/index_g02.jpe"},
        {"page_01.jpg", "images/index_02.jpg", "index_02.jpg", "page_02.jpg"},
        // A query string and a fragment are no part of the file's name.
        {"D:\\work\\images\\page_01.jpg", "images/bg.png?v=2", "D:\\work\\images\\bg.png", ""},
        {"D:\\work\\images\\page_01.jpg", " images/index_05.jpg?v=12#top ", "D:\\work\\images\\index_05.jpg",
         "D:\\work\\images\\page_05.jpg"},
        // The number is read from the file name, never from a folder's.
        {"D:\\www.shop123.com\\images\\page_01.jpg", "images/index_03.jpg",
         "D:\\www.shop123.com\\images\\index_03.jpg", "D:\\www.shop123.com\\images\\page_03.jpg"},
        {"D:\\2015.web\\cover.jpg", "2016.web/page_01.jpg", "D:\\2015.web\\page_01.jpg", ""},
        {"/home/d/index_01_02.jpg", "index_01_05.jpg", "/home/d/index_01_05.jpg", ""},
        {"", "images/page_02.jpg", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picked) + " + " + c.src);
        const LocalNames names(text_from_utf8(c.picked));
        EXPECT_EQ(text_to_utf8(names.own_file(text_from_utf8(c.src))), c.own);
        EXPECT_EQ(text_to_utf8(names.numbered_file(text_from_utf8(c.src))), c.numbered);
    }
}

}  // namespace
}  // namespace kelvane
