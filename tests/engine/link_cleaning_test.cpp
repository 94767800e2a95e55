// Link lines as users paste them, made fit to stand inside an img src: the
// links taken out of the forms they are copied in, each cleaned, and the
// same links reaching the pictures in both modes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/link_cleaning.h"
#include "engine/replace_command.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"
#include "text/text_ops.h"

namespace kelvane {
namespace {

TEST(CleanLink, RemovesWhatSurroundsALinkAndEncodesWhatCannotStandInAnAttribute) {
    const struct {
        const char* line;  // UTF-8
        const char* want;
    } cases[] = {
        {"https://x/a.jpg", "https://x/a.jpg"},
        {"", ""},
        // White space around: blanks, tabs, full-width and no-break spaces, a stray CR.
        {"  \thttps://x/a.jpg \t ", "https://x/a.jpg"},
        {"\u3000https://x/a.jpg\u3000\u3000", "https://x/a.jpg"},
        {"\u00A0https://x/a.jpg\u00A0\r", "https://x/a.jpg"},
        {" \t\u3000 ", ""},
        // One pair of quotes or angle brackets, and the blanks inside them.
        {"  \"https://x/C.jpg\"  ", "https://x/C.jpg"},
        {"'https://x/a.jpg'", "https://x/a.jpg"},
        {"\u201Chttps://x/a.jpg\u201D", "https://x/a.jpg"},
        {"\u2018https://x/a.jpg\u2019", "https://x/a.jpg"},
        {"<https://x/a.jpg>", "https://x/a.jpg"},
        {"\" https://x/a.jpg \"", "https://x/a.jpg"},
        {"\"\"", ""},
        {"\u201C \u201D", ""},
        // Only one pair: the next is encoded.
        {"\"'https://x/a.jpg'\"", "%27https://x/a.jpg%27"},
        // A quote on one side only is not a pair.
        {"\"https://x/a.jpg", "%22https://x/a.jpg"},
        {"https://x/a.jpg\u201D", "https://x/a.jpg\u201D"},
        {"\"https://x/a.jpg'", "%22https://x/a.jpg%27"},
        // Inside: what would end the attribute or the tag, and control characters.
        {"https://x/a.jpg\" onerror=\"alert(1)", "https://x/a.jpg%22%20onerror=%22alert(1)"},
        {"https://x/my file.jpg", "https://x/my%20file.jpg"},
        {"https://x/a'b<c>d.jpg", "https://x/a%27b%3Cc%3Ed.jpg"},
        {"https://x/a\tb\x7F" "c.jpg", "https://x/a%09b%7Fc.jpg"},
        // Percent escapes, other punctuation and Chinese stay as they are.
        {"https://x/%E5%9B%BE.jpg?a=1&b=2#top", "https://x/%E5%9B%BE.jpg?a=1&b=2#top"},
        {"https://x/图片\u3000一.jpg", "https://x/图片\u3000一.jpg"},
        {"https://x/\U0001F600.jpg", "https://x/\U0001F600.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(clean_link(text_from_utf8(c.line)), text_from_utf8(c.want));
    }
}

// A character whose bytes look like ASCII is never taken apart: the second
// and fourth bytes of a four-byte character are digits, and a two-byte
// character may end in a letter or a quote-like byte.
TEST(CleanLink, StepsOverMultiByteCharacters) {
    const std::string line = "https://x/\x81\x30\x84\x32\x95\x32\x82\x36\xB0\x7E.jpg";  // U+00A0, U+20000, a two-byte character
    EXPECT_EQ(clean_link(Text(line)), Text(line));
    // The no-break space at the end is removed, the one inside kept.
    EXPECT_EQ(clean_link(Text(line + "\x81\x30\x84\x32")), Text(line));
}

// A stray high byte is no character's start: the quote, blank or bracket
// after it is still encoded, so that nothing ends the attribute.
TEST(CleanLink, AStrayHighByteNeverShieldsWhatFollowsIt) {
    EXPECT_EQ(clean_link(Text("https://x/\xB0\"onerror=\xB0 a\xB0<\xB0'.jpg")),
              Text("https://x/\xB0%22onerror=\xB0%20a\xB0%3C\xB0%27.jpg"));
    EXPECT_EQ(clean_link(Text("https://x/\x81\x30\x22.jpg")), Text("https://x/\x81" "0%22.jpg"));
}

TEST(CleanLinkLines, CleansEveryLineAndKeepsEmptyOnes) {
    const TextArray lines = {Text(" http://x/a.jpg "), Text(""), Text("\"\""), Text("<http://x/b c.jpg>")};
    EXPECT_EQ(clean_link_lines(lines),
              (TextArray{Text("http://x/a.jpg"), Text(""), Text(""), Text("http://x/b%20c.jpg")}));
}

// Invisible characters go wherever they stand, also inside a link and in
// lines that hold nothing else; a line of them alone is an empty line.
TEST(CleanLink, RemovesInvisibleCharactersAnywhere) {
    EXPECT_EQ(clean_link(text_from_utf8("\uFEFFhttp://x/\u200Ba\u200C.jpg\u200D\u2060")), Text("http://x/a.jpg"));
    EXPECT_EQ(clean_link(text_from_utf8("\u200B \uFEFF\u3000")), Text());
    // Their neighbours in GB18030 stay: U+200A, U+200E, U+205F, U+FEFE.
    const Text neighbours = text_from_utf8("http://x/\u200A\u200E\u205F\uFEFE.jpg");
    EXPECT_EQ(clean_link(neighbours), neighbours);
}

struct PastedForm {
    const char* name;
    const char* pasted;              // the link box, UTF-8, lines joined by "\r\n"
    std::vector<std::string> links;  // what the pictures receive, in order

    friend void PrintTo(const PastedForm& c, std::ostream* out) { *out << c.name; }
};

const PastedForm kPastedForms[] = {
    {"ImgTag", "<img src=\"http://up/a.jpg\" />", {"http://up/a.jpg"}},
    {"ImgTagsOnOneLineInAnyQuoting",
     "<img src=\"http://up/a.jpg\"> <IMG alt=x SRC='http://up/b.jpg'><img src=http://up/c.jpg>",
     {"http://up/a.jpg", "http://up/b.jpg", "http://up/c.jpg"}},
    {"LinkAroundImgGivesTheImgSrc",
     "<a href=\"http://up/big/a.jpg\" target=\"_blank\"><img src=\"http://up/a.jpg\" alt=\"\"></a>",
     {"http://up/a.jpg"}},
    {"MarkdownImages", "![图片1](http://up/a.jpg) ![b](http://up/b.jpg \"标题\")![c](<http://up/c.jpg>)",
     {"http://up/a.jpg", "http://up/b.jpg", "http://up/c.jpg"}},
    // U+4E5A ends in the byte of "]": only a reader of whole characters finds the right "](".
    {"MarkdownImageWithBracketsInTextAndAddress", "[![图乚(1)](http://up/a(1).jpg)](http://up/page.html)",
     {"http://up/a(1).jpg"}},
    {"ForumImages", "[img]http://up/a.jpg[/img][IMG=600,400]http://up/b.jpg[/IMG]\r\n[url=http://up/][img]http://up/c.jpg[/img][/url]",
     {"http://up/a.jpg", "http://up/b.jpg", "http://up/c.jpg"}},
    {"SeveralLinksOnALine",
     "http://up/a.jpg http://up/b.jpg,http://up/c.jpg，https://up/d.jpg、//up/e.jpg;http://up/f.jpg；"
     "http://up/g.jpg\thttp://up/h.jpg\u3000HTTP://up/i.jpg , http://up/j.jpg，",
     {"http://up/a.jpg", "http://up/b.jpg", "http://up/c.jpg", "https://up/d.jpg", "//up/e.jpg", "http://up/f.jpg",
      "http://up/g.jpg", "http://up/h.jpg", "HTTP://up/i.jpg", "http://up/j.jpg"}},
    {"SeveralQuotedLinksOnALine", "\"http://up/a.jpg\", \"http://up/b.jpg\" “http://up/c.jpg”",
     {"http://up/a.jpg", "http://up/b.jpg", "http://up/c.jpg"}},
    // A link is cut only where a new one begins: its own blanks and quotes are encoded.
    {"LinkWithBlanksAndQuotes", "http://up/my file, 2.jpg\r\nhttp://up/a b.jpg http://up/say \"hi\".jpg",
     {"http://up/my%20file,%202.jpg", "http://up/a%20b.jpg", "http://up/say%20%22hi%22.jpg"}},
    {"FormsAroundLinksWithBlanksAndQuotes",
     "<img src=\"http://up/my file.jpg\"><img src='http://up/say \"hi\".jpg'>\r\n"
     "![a](http://up/a b.jpg)[img] http://up/c'd.jpg [/img]",
     {"http://up/my%20file.jpg", "http://up/say%20%22hi%22.jpg", "http://up/a%20b.jpg", "http://up/c%27d.jpg"}},
    {"InvisibleCharacters", "\uFEFFhttp://up/a.jpg\r\nhttp://up/\u200Bb.jpg\u200D\r\n\u2060http://up/c\u200C.jpg\u200B http://up/d.jpg",
     {"http://up/a.jpg", "http://up/b.jpg", "http://up/c.jpg", "http://up/d.jpg"}},
    {"MixedFormsInOnePaste",
     "\uFEFF<p><img src=\"http://up/a.jpg\"></p>\r\n![b](http://up/b.jpg)\r\n[img]http://up/c.jpg[/img]\r\n"
     "http://up/d.jpg、http://up/e.jpg\r\n“http://up/f.jpg”\r\n"
     "<img src=\"http://up/g.jpg\">![h](http://up/h.jpg)[img]http://up/i.jpg[/img]",
     {"http://up/a.jpg", "http://up/b.jpg", "http://up/c.jpg", "http://up/d.jpg", "http://up/e.jpg", "http://up/f.jpg",
      "http://up/g.jpg", "http://up/h.jpg", "http://up/i.jpg"}},
    // What a copy from a spreadsheet, a chat or an editor leaves around each link.
    {"CommaAfterEach", "https://up/a.jpg,\r\nhttps://up/b.jpg，\r\nhttps://up/c.jpg;\r\nhttps://up/d.jpg。",
     {"https://up/a.jpg", "https://up/b.jpg", "https://up/c.jpg", "https://up/d.jpg"}},
    {"NumberedList", "1. https://up/a.jpg\r\n2) https://up/b.jpg\r\n3、https://up/c.jpg\r\n（4）https://up/d.jpg\r\n第5张：https://up/e.jpg",
     {"https://up/a.jpg", "https://up/b.jpg", "https://up/c.jpg", "https://up/d.jpg", "https://up/e.jpg"}},
    {"QuotedAndPunctuated",
     "\"https://up/a.jpg\",\r\n'https://up/b.jpg';\r\n“https://up/c.jpg”，\r\n「https://up/d.jpg」。\r\n《https://up/e.jpg》、",
     {"https://up/a.jpg", "https://up/b.jpg", "https://up/c.jpg", "https://up/d.jpg", "https://up/e.jpg"}},
    {"FileNameTabLink", "detail_01.jpg\thttps://up/a.jpg\r\ndetail_02.jpg\thttps://up/b.jpg\t750×1000\r\n\thttps://up/c.jpg\t",
     {"https://up/a.jpg", "https://up/b.jpg", "https://up/c.jpg"}},
    {"InBrackets", "(https://up/a.jpg)\r\n[https://up/b.jpg]\r\n<https://up/c.jpg>\r\n【https://up/d.jpg】\r\n（https://up/e.jpg）",
     {"https://up/a.jpg", "https://up/b.jpg", "https://up/c.jpg", "https://up/d.jpg", "https://up/e.jpg"}},
    // A bracket the link opens is its own; a query keeps its punctuation.
    {"BracketsAndPunctuationOfTheLinkStay",
     "https://up/海报 (1).jpg\r\n(https://up/海报(2).jpg)\r\nhttps://up/a.jpg?x=1,2;y=[3]&z=(4)\r\n“https://up/b（1）.jpg”",
     {"https://up/海报%20(1).jpg", "https://up/海报(2).jpg", "https://up/a.jpg?x=1,2;y=[3]&z=(4)", "https://up/b（1）.jpg"}},
    {"MarkdownTextLinks", "[detail_01.jpg](https://up/a.jpg)\r\n- [图 2](https://up/b(1).jpg \"第二张\")",
     {"https://up/a.jpg", "https://up/b(1).jpg"}},
    {"AnchorTextLinks",
     "<a href=\"https://up/a.jpg\">https://up/a.jpg</a>\r\n<A HREF='https://up/b.jpg?x=1&amp;y=2' target=_blank>图二</a>",
     {"https://up/a.jpg", "https://up/b.jpg?x=1&y=2"}},
    {"ForumLinks", "[url]https://up/a.jpg[/url]\r\n[URL=https://up/b.jpg]图二[/URL]\r\n[url=\"https://up/c.jpg\"]https://up/c.jpg[/url]",
     {"https://up/a.jpg", "https://up/b.jpg", "https://up/c.jpg"}},
    {"ProtocolRelative", "//img.up/a.jpg\r\n\"//img.up/b.jpg\",\r\n<img src=\"//img.up/c.jpg\">",
     {"//img.up/a.jpg", "//img.up/b.jpg", "//img.up/c.jpg"}},
    // Values taken from tags are read as a browser reads them, also over several lines.
    {"ImgTagWithCharacterReferences", "<img src=\"https://up/a.jpg?id=5&amp;w=750\"><img src='https://up/b&#46;jpg'>",
     {"https://up/a.jpg?id=5&w=750", "https://up/b.jpg"}},
    {"ImgTagOverSeveralLines",
     "<img\r\n  src=\"https://up/a.jpg\" alt=\"\">\r\n<img src=\"https://up/b.jpg\"\r\n  width=\"750\"\r\n  height=\"420\">\r\n"
     "<img alt=\"多行\r\n说明\" src=\"https://up/c.jpg\">",
     {"https://up/a.jpg", "https://up/b.jpg", "https://up/c.jpg"}},
};

class PastedFormTest : public ::testing::TestWithParam<PastedForm> {};

// The code with one img per link; picture n is images/p_<n>.jpg, measured as 1000 + n bytes.
std::string tags_for(std::size_t count) {
    std::string code;
    for (std::size_t n = 1; n <= count; ++n) code += "<img src=\"images/p_" + std::to_string(n) + ".jpg\">";
    return code;
}

TEST_P(PastedFormTest, GivesTheLinksInsideInBothModes) {
    const PastedForm& c = GetParam();
    const Text pasted = text_from_utf8(c.pasted);
    const TextArray want = testing::texts(c.links);
    EXPECT_EQ(clean_link_lines(split_text(pasted, Text("\r\n"), std::nullopt)), want);

    testing::FakePictureProbe probe;
    for (std::size_t n = 1; n <= want.size(); ++n) {
        probe.local["/pics/p_" + std::to_string(n) + ".jpg"] = static_cast<std::int64_t>(1000 + n);
        probe.links[want[n - 1].bytes()] = static_cast<std::int64_t>(1000 + n);
    }
    for (const Mode mode : {Mode::sequence, Mode::smart}) {
        SCOPED_TRACE(mode == Mode::sequence ? "sequence" : "smart");
        const ReplaceResult result = run_replace(
            {.code = Text(tags_for(want.size())), .links = pasted, .picture_path = Text("/pics/p_1.jpg"), .mode = mode},
            probe);
        ASSERT_EQ(result.pictures.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(result.pictures[i].link, want[i]) << i;
        EXPECT_EQ(result.links, Text());
        EXPECT_EQ(result.message, text_from_utf8("替换完成并已复制..."));
    }
    // Smart mode downloads the links as cleaned, each once.
    std::vector<Text> asked = probe.links_asked;
    std::vector<Text> sorted_want = want;
    std::sort(asked.begin(), asked.end(), [](const Text& a, const Text& b) { return a.bytes() < b.bytes(); });
    std::sort(sorted_want.begin(), sorted_want.end(), [](const Text& a, const Text& b) { return a.bytes() < b.bytes(); });
    EXPECT_EQ(asked, sorted_want);
}

INSTANTIATE_TEST_SUITE_P(Forms, PastedFormTest, ::testing::ValuesIn(kPastedForms),
                         [](const auto& info) { return std::string(info.param.name); });

// A line that holds no link is never written into a src, in either mode:
// pane 1 names it by its number and first characters, and it stays in the
// link box. In sequence mode it keeps its place like an empty line, unless
// the list without it has one link per picture.
struct LinesWithoutLinkCase {
    const char* name;
    const char* pasted;                     // UTF-8, lines joined by "\r\n"
    std::vector<std::string> sizes;         // of the pictures images/p_<n>.jpg, and of the link that is theirs
    std::vector<std::string> links;         // what each picture receives, "" for none
    const char* message;
    const char* link_box;
    const char* details_head;               // the first lines of the details
};

const LinesWithoutLinkCase kLinesWithoutLink[] = {
    {"HeaderLineIsNoPictureLine", "详情页图片：\r\nhttps://up/a.jpg\r\nhttps://up/b.jpg", {"https://up/a.jpg", "https://up/b.jpg"},
     {"https://up/a.jpg", "https://up/b.jpg"}, "第 1 行“详情页图片：”不是链接，未使用（已留在下框）；替换完成并已复制...",
     "详情页图片：", "第 1 行“详情页图片：”：不是链接，未使用"},
    {"BrokenLinkKeepsItsPicturesSrc", "https://up/a.jpg\r\nttps://up/b.jpg\r\nhttps://up/c.jpg",
     {"https://up/a.jpg", "ttps://up/b.jpg", "https://up/c.jpg"}, {"https://up/a.jpg", "", "https://up/c.jpg"},
     "第 2 行“ttps://up/b.jpg”不是链接，未使用（已留在下框）；替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）...",
     "ttps://up/b.jpg", "第 2 行“ttps://up/b.jpg”：不是链接，未使用"},
    {"BrokenLastLinkKeepsItsPlaceToo", "https://up/a.jpg\r\nttps://up/b.jpg\r\n", {"https://up/a.jpg", "ttps://up/b.jpg"},
     {"https://up/a.jpg", ""},
     "第 2 行“ttps://up/b.jpg”不是链接，未使用（已留在下框）；替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）...",
     "ttps://up/b.jpg", "第 2 行“ttps://up/b.jpg”：不是链接，未使用"},
    {"HeaderAndFooterAreNoPictureLines", "详情页图片：\r\nhttps://up/a.jpg\r\nhttps://up/b.jpg\r\n共 2 张\r\n",
     {"https://up/a.jpg", "https://up/b.jpg"}, {"https://up/a.jpg", "https://up/b.jpg"},
     "2 行不是链接（第 1 行“详情页图片：”等，见提示），未使用（已留在下框）；替换完成并已复制...", "详情页图片：\r\n共 2 张",
     "第 1 行“详情页图片：”：不是链接，未使用\r\n第 4 行“共 2 张”：不是链接，未使用"},
    {"SeveralAreCountedAndTheFirstNamed",
     "images/page_01.jpg 对应的链接在下面，请按顺序使用\r\nhttps://up/a.jpg\r\n<img alt=\"\">\r\nhttps://up/b.jpg",
     {"https://up/a.jpg", "https://up/b.jpg"}, {"https://up/a.jpg", "https://up/b.jpg"},
     "2 行不是链接（第 1 行“images/page_01.jpg 对…”等，见提示），未使用（已留在下框）；替换完成并已复制...",
     "images/page_01.jpg 对应的链接在下面，请按顺序使用\r\n<img alt=\"\">",
     "第 1 行“images/page_01.jpg 对…”：不是链接，未使用\r\n第 3 行“<img alt=\"\">”：不是链接，未使用"},
};

TEST(LinesWithoutLink, AreNamedInPaneOneAndNeverWrittenIntoASrc) {
    for (const LinesWithoutLinkCase& c : kLinesWithoutLink) {
        for (const Mode mode : {Mode::sequence, Mode::smart}) {
            SCOPED_TRACE(std::string(c.name) + (mode == Mode::sequence ? " sequence" : " smart"));
            testing::FakePictureProbe probe;
            for (std::size_t n = 1; n <= c.sizes.size(); ++n) {
                probe.local["/pics/p_" + std::to_string(n) + ".jpg"] = static_cast<std::int64_t>(1000 + n);
                probe.links[c.sizes[n - 1]] = static_cast<std::int64_t>(1000 + n);
            }
            const ReplaceResult result = run_replace({.code = Text(tags_for(c.sizes.size())),
                                                      .links = text_from_utf8(c.pasted),
                                                      .picture_path = Text("/pics/p_1.jpg"),
                                                      .mode = mode},
                                                     probe);
            ASSERT_EQ(result.pictures.size(), c.links.size());
            for (std::size_t i = 0; i < c.links.size(); ++i) {
                EXPECT_EQ(result.pictures[i].link.value_or(Text()), text_from_utf8(c.links[i])) << i;
            }
            EXPECT_EQ(result.message, text_from_utf8(c.message));
            EXPECT_EQ(result.links, text_from_utf8(c.link_box));
            EXPECT_TRUE(result.details.bytes().starts_with(text_from_utf8(c.details_head).bytes()))
                << text_to_utf8(result.details);
            // Only links are downloaded.
            for (const Text& asked : probe.links_asked) EXPECT_TRUE(is_link(asked)) << text_to_utf8(asked);
        }
    }
}

TEST(LinesWithoutLink, APictureOnSuchALineSaysWhy) {
    testing::FakePictureProbe probe;
    const ReplaceResult result = run_replace(
        {.code = Text(tags_for(3)), .links = Text("https://up/a.jpg\r\nhttps//up/b.jpg\r\nhttps://up/c.jpg"),
         .picture_path = Text(), .mode = Mode::sequence},
        probe);
    ASSERT_EQ(result.pictures.size(), 3u);
    EXPECT_EQ(result.pictures[1].unpaired, PictureUnpaired::not_a_link);
    EXPECT_NE(result.details.bytes().find(text_from_utf8("图片 images/p_2.jpg：未替换，对应的行不是链接").bytes()),
              std::string::npos);
}

// The input checks: an empty link box has its own message; a list of
// protocol-relative links is a list of links; a scheme in capitals alone is not.
TEST(LinkListCheck, TellsAnEmptyBoxFromOneWithoutLinks) {
    const struct {
        const char* pasted;
        const char* message;  // nullptr: the run goes ahead
    } cases[] = {
        {"", "下面的“已上传的图片链接”框是空的，请先复制图片空间中的图片链接，粘贴到框中..."},
        {" \r\n\t\r\n\u3000\u200B\r\n", "下面的“已上传的图片链接”框是空的，请先复制图片空间中的图片链接，粘贴到框中..."},
        {"\"\"\r\n<>", "已上传的图片链接 有误，请复制链接，不是复制代码哦..."},
        {"<img src=\"images/page_01.jpg\">", "已上传的图片链接 有误，请复制链接，不是复制代码哦..."},
        {"HTTP://UP/A.JPG", "已上传的图片链接 有误，请复制链接，不是复制代码哦..."},
        {"images//a.jpg", "已上传的图片链接 有误，请复制链接，不是复制代码哦..."},
        {"//img.up/a.jpg\r\n//img.up/b.jpg", nullptr},
        {"<img src=\"//img.up/a.jpg\">", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        for (const Mode mode : {Mode::sequence, Mode::smart}) {
            const std::optional<ReplaceResult> refusal =
                refuse({.code = Text(tags_for(2)), .links = text_from_utf8(c.pasted), .picture_path = Text("/p/p_1.jpg"), .mode = mode});
            if (c.message == nullptr) {
                EXPECT_FALSE(refusal.has_value());
            } else {
                ASSERT_TRUE(refusal.has_value());
                EXPECT_EQ(refusal->message, text_from_utf8(c.message));
            }
        }
    }
    // A stray GB18030 lead byte does not hide the protocol-relative link after it.
    EXPECT_FALSE(refuse({.code = Text(tags_for(2)), .links = Text("\xBA//img.up/a.jpg"), .picture_path = Text("/p/p_1.jpg"),
                         .mode = Mode::smart})
                     .has_value());
}

}  // namespace
}  // namespace kelvane
