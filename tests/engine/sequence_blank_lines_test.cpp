// Sequence mode with empty lines in the link list: blank lines between the
// links are separators when, without them, there is one link per picture;
// otherwise an empty line is a picture's line and that picture keeps its src,
// which pane 1 tells before anything else.

#include <gtest/gtest.h>

#include <string>

#include "engine/replace_command.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

// `count` tags, picture n with src images/p_<n>.jpg or, when `links` gives
// one, the n-th link.
std::string tags(std::size_t count, const std::vector<std::string>& links = {}) {
    std::string code;
    for (std::size_t n = 1; n <= count; ++n) {
        const std::string src = n <= links.size() && !links[n - 1].empty() ? links[n - 1] : "images/p_" + std::to_string(n) + ".jpg";
        code += "<img src=\"" + src + "\">";
    }
    return code;
}

// Ten links, each followed by an empty line, as some pages copy them.
std::string ten_links_as_paragraphs() {
    std::string links;
    for (int n = 1; n <= 10; ++n) links += "http://up/" + std::to_string(n) + ".jpg\r\n\r\n";
    return links;
}

std::vector<std::string> ten_links() {
    std::vector<std::string> links;
    for (int n = 1; n <= 10; ++n) links.push_back("http://up/" + std::to_string(n) + ".jpg");
    return links;
}

struct BlankLineCase {
    const char* name;
    std::string code;
    std::string links;
    std::string want_code;
    std::string want_links;  // the link box afterwards
    const char* want_message;

    friend void PrintTo(const BlankLineCase& c, std::ostream* out) { *out << c.name; }
};

const char* const kRepeats = "<img src=\"a.jpg\"><img src=\"s.gif\"><img src=\"b.jpg\"><img src=\"s.gif\">";

const BlankLineCase kBlankLineCases[] = {
    {"LinksAsParagraphsPairInOrder", tags(10), ten_links_as_paragraphs(), tags(10, ten_links()), "",
     "替换完成并已复制（已跳过链接间的 9 个空行）..."},
    {"BlankLinesBeforeAndBetweenAreSkipped", tags(3), "\r\n \r\nhttp://up/1.jpg\r\n\r\n\r\nhttp://up/2.jpg\r\nhttp://up/3.jpg",
     tags(3, {"http://up/1.jpg", "http://up/2.jpg", "http://up/3.jpg"}), "",
     "替换完成并已复制（已跳过链接间的 4 个空行）..."},
    // Cleaning comes first: a line of invisible characters is blank, a line of two links is two links.
    {"CleanedLinesAreCounted", tags(3), "http://up/1.jpg http://up/2.jpg\r\n\u200B\u3000\r\nhttp://up/3.jpg",
     tags(3, {"http://up/1.jpg", "http://up/2.jpg", "http://up/3.jpg"}), "",
     "替换完成并已复制（已跳过链接间的 1 个空行）..."},
    // One line per distinct picture counts as one link per picture.
    {"SeparatorsWithARepeatedPicture", kRepeats, "http://up/a.jpg\r\n\r\nhttp://up/s.gif\r\n\r\nhttp://up/b.jpg",
     "<img src=\"http://up/a.jpg\"><img src=\"http://up/s.gif\"><img src=\"http://up/b.jpg\"><img src=\"http://up/s.gif\">",
     "", "替换完成并已复制（已跳过链接间的 2 个空行）..."},
    {"DeliberateBlankLineKeepsItsPicture", tags(3), "http://up/1.jpg\r\n\r\nhttp://up/3.jpg",
     tags(3, {"http://up/1.jpg", "", "http://up/3.jpg"}), "", "1 张图片对应的链接为空行（已保留原地址）；其余已替换并复制..."},
    {"DeliberateBlankLineAndASurplusLink", tags(3), "http://up/1.jpg\r\n\r\nhttp://up/3.jpg\r\nhttp://up/4.jpg\r\nhttp://up/5.jpg",
     tags(3, {"http://up/1.jpg", "", "http://up/3.jpg"}), "http://up/4.jpg\r\nhttp://up/5.jpg",
     "1 张图片对应的链接为空行（已保留原地址）；其余已替换并复制，但链接 4 条、图片 3 张，数量不符，有 2 条链接未用上（已留在下框）..."},
    {"MoreBlankLinesThanPicturesAndTooFewLinks", tags(2), "\r\n\r\n\r\nhttp://up/1.jpg", tags(2), "http://up/1.jpg",
     "2 张图片对应的链接为空行（已保留原地址）；代码已复制，但链接 1 条、图片 2 张，数量不符，有 1 条链接未用上（已留在下框）..."},
    {"MoreBlankLinesThanPicturesAroundOneLinkEach", tags(2), "http://up/1.jpg\r\n\r\n\r\n\r\nhttp://up/2.jpg\r\n\r\n",
     tags(2, {"http://up/1.jpg", "http://up/2.jpg"}), "", "替换完成并已复制（已跳过链接间的 3 个空行）..."},
    // Blank lines after the last link pair with nothing: no word about them.
    {"TrailingBlankLinesAreNoLines", tags(3), "http://up/1.jpg\r\nhttp://up/2.jpg\r\n\r\n\r\n",
     tags(3, {"http://up/1.jpg", "http://up/2.jpg"}), "",
     "替换完成并已复制，但链接 2 条、图片 3 张，数量不符，有 1 张图片未匹配到链接（已保留原地址）..."},
};

class SequenceBlankLinesTest : public ::testing::TestWithParam<BlankLineCase> {};

TEST_P(SequenceBlankLinesTest, PairsAndTells) {
    const BlankLineCase& c = GetParam();
    testing::FakePictureProbe probe;
    const ReplaceResult result = run_replace(
        {.code = text_from_utf8(c.code), .links = text_from_utf8(c.links), .picture_path = Text(), .mode = Mode::sequence},
        probe);
    ASSERT_EQ(result.outcome, ReplaceResult::Outcome::replaced);
    EXPECT_EQ(result.code, text_from_utf8(c.want_code));
    EXPECT_EQ(result.clipboard, text_from_utf8(c.want_code));
    EXPECT_EQ(result.links, text_from_utf8(c.want_links));
    EXPECT_EQ(result.message, text_from_utf8(c.want_message));
}

INSTANTIATE_TEST_SUITE_P(Cases, SequenceBlankLinesTest, ::testing::ValuesIn(kBlankLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvane
