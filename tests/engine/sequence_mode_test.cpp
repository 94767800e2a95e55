// run_replace in sequence mode: the input checks and the pairing by order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/replace_command.h"
#include "engine/replace_result.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using ::testing::IsEmpty;
using testing::FakePictureProbe;
using testing::texts;

const char* const kCodeNotRecognised = "软件无法识别切片代码，请检查上面的代码是否为切片代码...";
const char* const kLinksNotRecognised = "已上传的图片链接 有误，请复制链接，不是复制代码哦...";
const char* const kDone = "替换完成并已复制...";

const char* const kSequenceInstructions =
    "使用说明：\r\n"
    "1.请将切片代码放在上面框中\r\n"
    "2.将切片图片上传到图片空间\r\n"
    "3.在图片空间右上角，排序，选择名称↑,如果已是按12345...排列可忽略这一步\r\n"
    "4.排序完成点击左上角 已选择0个文件夹和*张图片，或手工选择多图\r\n"
    "5.选择多图后点击复制多图按扭\r\n"
    "6.在弹出窗口中选择复制链接，其它选项切勿勾选。\r\n"
    "7.将复制好的图片链接粘贴到本框中，点击替换并复制即可。";

const char* const kThreeTags =
    "<table><tr><td><img src=\"images/page_01.jpg\" width=\"750\" height=\"210\" alt=\"\"></td></tr>\r\n"
    "<tr><td><img src=\"images/page_02.jpg\" width=\"750\" height=\"180\" alt=\"\"></td></tr>\r\n"
    "<tr><td><img src=\"images/page_03.jpg\" width=\"750\" height=\"305\" alt=\"\"></td></tr></table>";

std::string three_tags_with(const char* src1, const char* src2, const char* src3) {
    return std::string("<table><tr><td><img src=\"") + src1 +
           "\" width=\"750\" height=\"210\" alt=\"\"></td></tr>\r\n"
           "<tr><td><img src=\"" + src2 + "\" width=\"750\" height=\"180\" alt=\"\"></td></tr>\r\n"
           "<tr><td><img src=\"" + src3 + "\" width=\"750\" height=\"305\" alt=\"\"></td></tr></table>";
}

// Two slices and a spacer the page uses three times.
const char* const kRepeats =
    "<img src=\"images/a_01.jpg\"><img src=\"images/spacer.gif\"><img src=\"images/b_02.jpg\">"
    "<img src=\"images/spacer.gif\"><img src=\"images/spacer.gif\">";

struct SequenceCase {
    const char* name;
    std::string code;
    std::string links;
    std::string want_code;
    std::string want_links;
    std::vector<std::string> want_srcs;  // the pictures of the code, in order
    bool want_clipboard;                 // the run replaced: the final code goes to the clipboard
    const char* want_message;

    friend void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }
};

class SequenceModeTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SequenceModeTest, RewritesCodeAndLinks) {
    const SequenceCase& c = GetParam();
    FakePictureProbe sizes;
    const ReplaceRequest request{.code = text_from_utf8(c.code), .links = text_from_utf8(c.links), .picture_path = Text(), .mode = Mode::sequence};

    const ReplaceResult result = run_replace(request, sizes);

    EXPECT_EQ(result.message, text_from_utf8(c.want_message));
    if (c.want_clipboard) {
        EXPECT_EQ(result.outcome, ReplaceResult::Outcome::replaced);
        EXPECT_EQ(result.code, text_from_utf8(c.want_code));
        EXPECT_EQ(result.links, text_from_utf8(c.want_links));
        EXPECT_EQ(result.clipboard, text_from_utf8(c.want_code));
        std::vector<Text> srcs;
        for (const PictureAccount& picture : result.pictures) srcs.push_back(picture.src);
        EXPECT_EQ(srcs, texts(c.want_srcs));
    } else {
        EXPECT_EQ(result.outcome, ReplaceResult::Outcome::refused);
        EXPECT_EQ(result.clipboard, std::nullopt);
    }
    EXPECT_THAT(sizes.local_paths_asked, IsEmpty());
    EXPECT_THAT(sizes.links_asked, IsEmpty());
}

const std::vector<SequenceCase> kSequenceCases = {
    {.name = "CodeWithoutPicturesIsRefused",
     .code = "<p>page 01. has no pictures</p><img alt=\"\"><img src=\"\">",
     .links = "http://h/a.jpg",
     .want_code = "",
     .want_links = "",
     .want_srcs = {},
     .want_clipboard = false,
     .want_message = kCodeNotRecognised},
    {.name = "CodeWithOnlyRemoteOrInlineBackgroundsIsRefused",
     .code = "<td background=\"http://h/bg.jpg\" style=\"background:url(data:image/png;base64,AA)\">"
             "<script>var s = '<img src=\"a.jpg\">';</script>",
     .links = "http://h/a.jpg",
     .want_code = "",
     .want_links = "",
     .want_srcs = {},
     .want_clipboard = false,
     .want_message = kCodeNotRecognised},
    // Code whose pictures are all backgrounds is slice code; sequence mode
    // leaves them and says so.
    {.name = "BackgroundsOnlyAreLeftAndCounted",
     .code = "<td background=\"images/bg.jpg\"></td><td background=\"images/bg.jpg\"></td>",
     .links = "http://h/a.jpg",
     .want_code = "<td background=\"images/bg.jpg\"></td><td background=\"images/bg.jpg\"></td>",
     .want_links = "http://h/a.jpg",
     .want_srcs = {},
     .want_clipboard = true,
     .want_message = "替换完成并已复制，但链接 1 条、图片 0 张，数量不符，有 1 条链接未用上（已留在下框）；另有 2 处背景等图片引用未替换，请用按智能模式..."},
    // A background that was not uploaded shifts no line: the n-th img takes line n.
    {.name = "OtherReferencesTakeNoLine",
     .code = "<table background=\"images/bg.jpg\"><tr><td style=\"background:url(images/page_00.jpg)\">"
             "<img src=\"images/01.jpg\"><input type=image src=\"images/go.gif\"><img src=\"images/02.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg",
     .want_code = "<table background=\"images/bg.jpg\"><tr><td style=\"background:url(images/page_00.jpg)\">"
                  "<img src=\"http://h/a.jpg\"><input type=image src=\"images/go.gif\"><img src=\"http://h/b.jpg\">",
     .want_links = "",
     .want_srcs = {"images/01.jpg", "images/02.jpg"},
     .want_clipboard = true,
     .want_message = "替换完成并已复制；另有 3 处背景等图片引用未替换，请用按智能模式..."},
    {.name = "SliceNamesWithoutTwoDigitNumbersAreAccepted",
     .code = "<img src=\"images/page_1.jpg\"><img src=\"spacer.gif\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg",
     .want_code = "<img src=\"http://h/a.jpg\"><img src=\"http://h/b.jpg\">",
     .want_links = "",
     .want_srcs = {"images/page_1.jpg", "spacer.gif"},
     .want_clipboard = true,
     .want_message = kDone},
    {.name = "InstructionsInsteadOfLinksChangeNothing",
     .code = kThreeTags,
     .links = kSequenceInstructions,
     .want_code = kThreeTags,
     .want_links = kSequenceInstructions,
     .want_srcs = {},
     .want_clipboard = false,
     .want_message = kLinksNotRecognised},
    {.name = "LinksWithCapitalSchemeOnlyChangeNothing",
     .code = kThreeTags,
     .links = "HTTP://H/A.JPG\r\nHTTP://H/B.JPG\r\nHTTP://H/C.JPG",
     .want_code = kThreeTags,
     .want_links = "HTTP://H/A.JPG\r\nHTTP://H/B.JPG\r\nHTTP://H/C.JPG",
     .want_srcs = {},
     .want_clipboard = false,
     .want_message = kLinksNotRecognised},
    {.name = "LinksWithCapitalSecureSchemeOnlyChangeNothing",
     .code = kThreeTags,
     .links = "HTTPS://H/A.JPG\r\nHTTPS://H/B.JPG",
     .want_code = kThreeTags,
     .want_links = "HTTPS://H/A.JPG\r\nHTTPS://H/B.JPG",
     .want_srcs = {},
     .want_clipboard = false,
     .want_message = kLinksNotRecognised},
    {.name = "SecureLinksOnlyAreAccepted",
     .code = kThreeTags,
     .links = "https://h/a.jpg\r\nhttps://h/b.jpg\r\nhttps://h/c.jpg",
     .want_code = three_tags_with("https://h/a.jpg", "https://h/b.jpg", "https://h/c.jpg"),
     .want_links = "",
     .want_srcs = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_message = kDone},
    {.name = "ThreeTagsReceiveThreeLinesInOrder",
     .code = kThreeTags,
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg",
     .want_code = three_tags_with("http://h/a.jpg", "http://h/b.jpg", "http://h/c.jpg"),
     .want_links = "",
     .want_srcs = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_message = kDone},
    {.name = "SameSrcTwiceTakesLinesInOrder",
     .code = "<img src=\"images/01.jpg\"><img src=\"images/01.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg",
     .want_code = "<img src=\"http://h/a.jpg\"><img src=\"http://h/b.jpg\">",
     .want_links = "",
     .want_srcs = {"images/01.jpg", "images/01.jpg"},
     .want_clipboard = true,
     .want_message = kDone},
    // The src is replaced in its own tag, never where its name stands earlier.
    {.name = "SrcNamedEarlierOutsideItsTagIsLeftThere",
     .code = "<!-- IMAGES/01.JPG --><p>images/01.jpg</p><img src=\"images/01.jpg\"><img src=\"images/02.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg",
     .want_code = "<!-- IMAGES/01.JPG --><p>images/01.jpg</p><img src=\"http://h/a.jpg\"><img src=\"http://h/b.jpg\">",
     .want_links = "",
     .want_srcs = {"images/01.jpg", "images/02.jpg"},
     .want_clipboard = true,
     .want_message = kDone},
    {.name = "TagInSingleQuotesTakesItsLine",
     .code = "<img src='spacer.gif'><img src=\"images/01.jpg\"><img src=\"images/02.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg",
     .want_code = "<img src='http://h/a.jpg'><img src=\"http://h/b.jpg\"><img src=\"http://h/c.jpg\">",
     .want_links = "",
     .want_srcs = {"spacer.gif", "images/01.jpg", "images/02.jpg"},
     .want_clipboard = true,
     .want_message = kDone},
    {.name = "SurplusLinesStay",
     .code = "<img src=\"images/01.jpg\"><img src=\"images/02.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg\r\n",
     .want_code = "<img src=\"http://h/a.jpg\"><img src=\"http://h/b.jpg\">",
     .want_links = "http://h/c.jpg",
     .want_srcs = {"images/01.jpg", "images/02.jpg"},
     .want_clipboard = true,
     .want_message = "替换完成并已复制，但链接 3 条、图片 2 张，数量不符，有 1 条链接未用上（已留在下框）..."},
    {.name = "TagInCapitalsTakesItsLine",
     .code = "<IMG SRC=\"images/01.jpg\"><img src=\"images/02.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg",
     .want_code = "<IMG SRC=\"http://h/a.jpg\"><img src=\"http://h/b.jpg\">",
     .want_links = "",
     .want_srcs = {"images/01.jpg", "images/02.jpg"},
     .want_clipboard = true,
     .want_message = kDone},
    {.name = "EmptyLineKeepsItsSrc",
     .code = kThreeTags,
     .links = "http://h/a.jpg\r\n\r\nhttp://h/c.jpg",
     .want_code = three_tags_with("http://h/a.jpg", "images/page_02.jpg", "http://h/c.jpg"),
     .want_links = "",
     .want_srcs = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_message = "1 张图片对应的链接为空行（已保留原地址）；其余已替换并复制..."},
    {.name = "SrcsWithoutLineKeepTheirPathAndAreCounted",
     .code = kThreeTags,
     .links = "http://h/a.jpg",
     .want_code = three_tags_with("http://h/a.jpg", "images/page_02.jpg", "images/page_03.jpg"),
     .want_links = "",
     .want_srcs = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_message = "替换完成并已复制，但链接 1 条、图片 3 张，数量不符，有 2 张图片未匹配到链接（已保留原地址）..."},
    {.name = "TrailingLineBreakAddsNoLineForAMissingSrc",
     .code = kThreeTags,
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg\r\n",
     .want_code = three_tags_with("http://h/a.jpg", "http://h/b.jpg", "images/page_03.jpg"),
     .want_links = "",
     .want_srcs = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_message = "替换完成并已复制，但链接 2 条、图片 3 张，数量不符，有 1 张图片未匹配到链接（已保留原地址）..."},
    // A picture the page repeats (a spacer) is uploaded once: one line per
    // distinct src, fewer than the tags, gives every repeat its src's line.
    {.name = "OneLinePerDistinctPictureFillsEveryRepeat",
     .code = kRepeats,
     .links = "http://h/a.jpg\r\nhttp://h/s.gif\r\nhttp://h/b.jpg",
     .want_code = "<img src=\"http://h/a.jpg\"><img src=\"http://h/s.gif\"><img src=\"http://h/b.jpg\">"
                  "<img src=\"http://h/s.gif\"><img src=\"http://h/s.gif\">",
     .want_links = "",
     .want_srcs = {"images/a_01.jpg", "images/spacer.gif", "images/b_02.jpg"},
     .want_clipboard = true,
     .want_message = kDone},
    {.name = "OneLinePerTagPairsByTag",
     .code = kRepeats,
     .links = "http://h/1\r\nhttp://h/2\r\nhttp://h/3\r\nhttp://h/4\r\nhttp://h/5",
     .want_code = "<img src=\"http://h/1\"><img src=\"http://h/2\"><img src=\"http://h/3\">"
                  "<img src=\"http://h/4\"><img src=\"http://h/5\">",
     .want_links = "",
     .want_srcs = {"images/a_01.jpg", "images/spacer.gif", "images/b_02.jpg", "images/spacer.gif",
                   "images/spacer.gif"},
     .want_clipboard = true,
     .want_message = kDone},
    {.name = "OtherLineCountsPairByTag",
     .code = kRepeats,
     .links = "http://h/1\r\nhttp://h/2\r\nhttp://h/3\r\nhttp://h/4",
     .want_code = "<img src=\"http://h/1\"><img src=\"http://h/2\"><img src=\"http://h/3\">"
                  "<img src=\"http://h/4\"><img src=\"images/spacer.gif\">",
     .want_links = "",
     .want_srcs = {"images/a_01.jpg", "images/spacer.gif", "images/b_02.jpg", "images/spacer.gif",
                   "images/spacer.gif"},
     .want_clipboard = true,
     .want_message = "替换完成并已复制，但链接 4 条、图片 5 张，数量不符，有 1 张图片未匹配到链接（已保留原地址）..."},
    // Each line is cleaned before use; one empty after cleaning is an empty
    // line, here a separator: without it there are as many links as pictures.
    {.name = "LinesAreCleanedBeforeUse",
     .code = kThreeTags,
     .links = "  \"http://h/a.jpg\"  \r\n<http://h/b c.jpg>\r\n\"\"\r\n\t\"http://h/d.jpg\" onerror=\"x\"",
     .want_code = three_tags_with("http://h/a.jpg", "http://h/b%20c.jpg", "http://h/d.jpg%22%20onerror=%22x"),
     .want_links = "",
     .want_srcs = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_message = "替换完成并已复制（已跳过链接间的 1 个空行）..."},
};

INSTANTIATE_TEST_SUITE_P(Cases, SequenceModeTest, ::testing::ValuesIn(kSequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvane
