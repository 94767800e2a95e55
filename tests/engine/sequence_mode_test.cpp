// replace_and_copy with 单选框2 checked: the input checks and sequence mode.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/replace_command.h"
#include "fake_window.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FakePictureSizes;
using testing::FakeWindow;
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

// The work list holds this entry before every run, so a run that must not
// touch the list can be told from one that cleared it.
const char* const kStaleEntry = "stale";

struct SequenceCase {
    const char* name;
    std::string code;
    std::string links;
    std::string want_code;
    std::string want_links;
    std::vector<std::string> want_list;
    bool want_clipboard;     // the final code went to the clipboard, once
    const char* want_pane1;  // nullptr: no message at all
    bool sequence_checked = true;

    friend void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }
};

class SequenceModeTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SequenceModeTest, RewritesCodeLinksAndWorkList) {
    const SequenceCase& c = GetParam();
    FakeWindow window;
    FakePictureSizes sizes;
    window.sequence_checked = c.sequence_checked;
    window.put(EditBox::编辑框1, text_from_utf8(c.code));
    window.put(EditBox::编辑框2, text_from_utf8(c.links));
    window.list = {Text(kStaleEntry)};

    replace_and_copy(window, sizes);

    EXPECT_EQ(window.text(EditBox::编辑框1), text_from_utf8(c.want_code));
    EXPECT_EQ(window.text(EditBox::编辑框2), text_from_utf8(c.want_links));
    EXPECT_EQ(window.list, texts(c.want_list));
    if (c.want_clipboard) {
        EXPECT_THAT(window.clipboard_writes, ElementsAre(text_from_utf8(c.want_code)));
    } else {
        EXPECT_THAT(window.clipboard_writes, IsEmpty());
    }
    if (c.want_pane1 != nullptr) {
        EXPECT_THAT(window.status_writes, ElementsAre(std::pair(1, text_from_utf8(c.want_pane1))));
    } else {
        EXPECT_THAT(window.status_writes, IsEmpty());
    }
    EXPECT_THAT(window.path_writes, IsEmpty());
    EXPECT_THAT(sizes.local_paths_asked, IsEmpty());
    EXPECT_THAT(sizes.links_asked, IsEmpty());
}

const std::vector<SequenceCase> kSequenceCases = {
    {.name = "CodeWithoutFirstNumberChangesNothing",
     .code = "<img src=\"images/page_1.jpg\">",
     .links = "http://h/a.jpg",
     .want_code = "<img src=\"images/page_1.jpg\">",
     .want_links = "http://h/a.jpg",
     .want_list = {kStaleEntry},
     .want_clipboard = false,
     .want_pane1 = kCodeNotRecognised},
    {.name = "InstructionsInsteadOfLinksChangeNothing",
     .code = kThreeTags,
     .links = kSequenceInstructions,
     .want_code = kThreeTags,
     .want_links = kSequenceInstructions,
     .want_list = {kStaleEntry},
     .want_clipboard = false,
     .want_pane1 = kLinksNotRecognised},
    {.name = "LinksWithCapitalSchemeOnlyChangeNothing",
     .code = kThreeTags,
     .links = "HTTP://H/A.JPG\r\nHTTP://H/B.JPG\r\nHTTP://H/C.JPG",
     .want_code = kThreeTags,
     .want_links = "HTTP://H/A.JPG\r\nHTTP://H/B.JPG\r\nHTTP://H/C.JPG",
     .want_list = {kStaleEntry},
     .want_clipboard = false,
     .want_pane1 = kLinksNotRecognised},
    {.name = "LinksWithCapitalSecureSchemeOnlyChangeNothing",
     .code = kThreeTags,
     .links = "HTTPS://H/A.JPG\r\nHTTPS://H/B.JPG",
     .want_code = kThreeTags,
     .want_links = "HTTPS://H/A.JPG\r\nHTTPS://H/B.JPG",
     .want_list = {kStaleEntry},
     .want_clipboard = false,
     .want_pane1 = kLinksNotRecognised},
    {.name = "SecureLinksOnlyAreAccepted",
     .code = kThreeTags,
     .links = "https://h/a.jpg\r\nhttps://h/b.jpg\r\nhttps://h/c.jpg",
     .want_code = three_tags_with("https://h/a.jpg", "https://h/b.jpg", "https://h/c.jpg"),
     .want_links = "\r\n\r\n",
     .want_list = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_pane1 = kDone},
    {.name = "CodeWithoutTagsGoesUnchangedToClipboard",
     .code = "<p>page 01. has no pictures</p>",
     .links = "http://h/a.jpg",
     .want_code = "<p>page 01. has no pictures</p>",
     .want_links = "http://h/a.jpg",
     .want_list = {},
     .want_clipboard = true,
     .want_pane1 = kDone},
    {.name = "ThreeTagsReceiveThreeLinesInOrder",
     .code = kThreeTags,
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg",
     .want_code = three_tags_with("http://h/a.jpg", "http://h/b.jpg", "http://h/c.jpg"),
     .want_links = "\r\n\r\n",
     .want_list = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_pane1 = kDone},
    {.name = "SameSrcTwiceTakesLinesInOrder",
     .code = "<img src=\"images/01.jpg\"><img src=\"images/01.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg",
     .want_code = "<img src=\"http://h/a.jpg\"><img src=\"http://h/b.jpg\">",
     .want_links = "\r\n",
     .want_list = {"images/01.jpg", "images/01.jpg"},
     .want_clipboard = true,
     .want_pane1 = kDone},
    {.name = "SrcEarlierOutsideTagReceivesTheLinkWhateverItsCase",
     .code = "<!-- IMAGES/01.JPG --><img src=\"images/01.jpg\"><img src=\"images/02.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg",
     .want_code = "<!-- http://h/a.jpg --><img src=\"images/01.jpg\"><img src=\"http://h/b.jpg\">",
     .want_links = "\r\n",
     .want_list = {"images/01.jpg", "images/02.jpg"},
     .want_clipboard = true,
     .want_pane1 = kDone},
    // The first pass takes the src of the next double-quoted tag and searches on
    // from just after that src's length, past the tag it took; the last pass
    // finds no tag and takes the first src of the code again.
    {.name = "TagInSingleQuotesKeepsItsSrc",
     .code = "<img src='spacer.gif'><img src=\"images/01.jpg\"><img src=\"images/02.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg",
     .want_code = "<img src='spacer.gif'><img src=\"http://h/a.jpg\"><img src=\"http://h/b.jpg\">",
     .want_links = "\r\n\r\n",
     .want_list = {"images/01.jpg", "images/02.jpg", "images/01.jpg"},
     .want_clipboard = true,
     .want_pane1 = kDone},
    {.name = "SurplusLinesStay",
     .code = "<img src=\"images/01.jpg\"><img src=\"images/02.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg\r\n",
     .want_code = "<img src=\"http://h/a.jpg\"><img src=\"http://h/b.jpg\">",
     .want_links = "\r\n\r\nhttp://h/c.jpg\r\n",
     .want_list = {"images/01.jpg", "images/02.jpg"},
     .want_clipboard = true,
     .want_pane1 = kDone},
    {.name = "TagInCapitalsIsCountedButNeverFound",
     .code = "<IMG SRC=\"images/01.jpg\"><img src=\"images/02.jpg\">",
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg",
     .want_code = "<IMG SRC=\"images/01.jpg\"><img src=\"http://h/a.jpg\">",
     .want_links = "\r\n",
     .want_list = {"images/02.jpg", "images/02.jpg"},
     .want_clipboard = true,
     .want_pane1 = kDone},
    {.name = "EmptyLineRemovesItsSrc",
     .code = kThreeTags,
     .links = "http://h/a.jpg\r\n\r\nhttp://h/c.jpg",
     .want_code = three_tags_with("http://h/a.jpg", "", "http://h/c.jpg"),
     .want_links = "\r\n\r\n",
     .want_list = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_pane1 = kDone},
    {.name = "SrcsWithoutLineKeepTheirPathAndAreCounted",
     .code = kThreeTags,
     .links = "http://h/a.jpg",
     .want_code = three_tags_with("http://h/a.jpg", "images/page_02.jpg", "images/page_03.jpg"),
     .want_links = "",
     .want_list = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_pane1 = "替换完成并已复制，但有 2 张图片没有对应的链接..."},
    {.name = "TrailingLineBreakAddsNoLineForAMissingSrc",
     .code = kThreeTags,
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg\r\n",
     .want_code = three_tags_with("http://h/a.jpg", "http://h/b.jpg", "images/page_03.jpg"),
     .want_links = "\r\n\r\n",
     .want_list = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"},
     .want_clipboard = true,
     .want_pane1 = "替换完成并已复制，但有 1 张图片没有对应的链接..."},
    {.name = "NeitherModeCheckedDoesNothingAfterTheChecks",
     .code = kThreeTags,
     .links = "http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg",
     .want_code = kThreeTags,
     .want_links = "http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg",
     .want_list = {kStaleEntry},
     .want_clipboard = false,
     .want_pane1 = nullptr,
     .sequence_checked = false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SequenceModeTest, ::testing::ValuesIn(kSequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvane
