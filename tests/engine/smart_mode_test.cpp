// run_replace in smart mode: pairing by picture size.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/local_names.h"
#include "engine/replace_command.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using testing::FakePictureProbe;
using testing::texts;

const char* const kDone = "替换完成并已复制...";

const char* const kPicturePath = "D:\\work\\images\\page_01.jpg";
const char* const kPathPrefix = "D:\\work\\images\\page_";

const char* const kLinkA = "http://h/a.jpg";
const char* const kLinkB = "http://h/b.jpg";
const char* const kLinkC = "http://h/c.jpg";
const char* const kLinkFails = "http://h/gone.jpg";

// Slice code with one table row per src.
std::string rows(const std::vector<std::string>& srcs) {
    std::string code = "<table id=\"__01\" width=\"750\" border=\"0\">\r\n";
    for (const auto& src : srcs) code += "<tr><td><img src=\"" + src + "\" width=\"750\" alt=\"\"></td></tr>\r\n";
    return code + "</table>";
}

std::string lines(const std::vector<std::string>& each) {
    std::string joined;
    for (std::size_t i = 0; i < each.size(); ++i) joined += (i ? "\r\n" : "") + each[i];
    return joined;
}

const std::vector<std::string> kThreePictures = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"};
const std::map<std::string, std::int64_t> kThreeLocalSizes = {
    {"D:\\work\\images\\page_01.jpg", 1200},
    {"D:\\work\\images\\page_02.jpg", 3400},
    {"D:\\work\\images\\page_03.jpg", 5600},
};
const std::map<std::string, std::int64_t> kThreeLinkSizes = {{kLinkA, 1200}, {kLinkB, 3400}, {kLinkC, 5600}};

struct SmartCase {
    const char* name;
    std::string picture_path = kPicturePath;
    std::string code;
    std::string links;
    std::map<std::string, std::int64_t> local_sizes;
    std::map<std::string, std::int64_t> link_sizes;
    std::string want_prefix = kPathPrefix;
    std::string want_code;
    std::string want_links = "";
    std::string want_message = kDone;
    // The local files measured, in order; not checked when absent.
    std::optional<std::vector<std::string>> want_local_paths = std::nullopt;

    friend void PrintTo(const SmartCase& c, std::ostream* out) { *out << c.name; }
};

class SmartModeTest : public ::testing::TestWithParam<SmartCase> {};

TEST_P(SmartModeTest, PairsSrcsAndLinksBySize) {
    const SmartCase& c = GetParam();
    FakePictureProbe sizes;
    sizes.local = c.local_sizes;
    sizes.links = c.link_sizes;
    const ReplaceRequest request{.code = text_from_utf8(c.code),
                                 .links = text_from_utf8(c.links),
                                 .picture_path = text_from_utf8(c.picture_path),
                                 .mode = Mode::smart};

    const ReplaceResult result = run_replace(request, sizes);

    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::replaced);
    EXPECT_EQ(result.code, text_from_utf8(c.want_code));
    EXPECT_EQ(result.links, text_from_utf8(c.want_links));
    EXPECT_EQ(result.clipboard, text_from_utf8(c.want_code));
    EXPECT_EQ(result.message, text_from_utf8(c.want_message));
    // No size marker or other stand-in is ever left in the code.
    EXPECT_EQ(result.code.bytes().find("zoquat"), std::string::npos);
    if (c.want_local_paths) {
        EXPECT_EQ(sizes.local_paths_asked, texts(*c.want_local_paths));
    }
    EXPECT_EQ(LocalNames(request.picture_path).path_prefix(), text_from_utf8(c.want_prefix));
}

const std::vector<SmartCase> kSmartCases = {
    {.name = "LinksInPictureOrder",
     .code = rows(kThreePictures),
     .links = lines({kLinkA, kLinkB, kLinkC}),
     .local_sizes = kThreeLocalSizes,
     .link_sizes = kThreeLinkSizes,
     .want_code = rows({kLinkA, kLinkB, kLinkC}),
     .want_local_paths = std::vector<std::string>{"D:\\work\\images\\page_01.jpg", "D:\\work\\images\\page_02.jpg",
                                                  "D:\\work\\images\\page_03.jpg"}},
    {.name = "ShuffledLinksLandOnTheirPictures",
     .code = rows(kThreePictures),
     .links = lines({kLinkC, kLinkA, kLinkB}) + "\r\n",
     .local_sizes = kThreeLocalSizes,
     .link_sizes = kThreeLinkSizes,
     .want_code = rows({kLinkA, kLinkB, kLinkC})},
    {.name = "DownloadSmallerByTheFallbackLandsOnItsPicture",
     .code = rows(kThreePictures),
     .links = lines({kLinkA, kLinkB, kLinkC}),
     .local_sizes = {{"D:\\work\\images\\page_01.jpg", 52311},
                     {"D:\\work\\images\\page_02.jpg", 3400},
                     {"D:\\work\\images\\page_03.jpg", 5600}},
     .link_sizes = {{kLinkA, 52311 - 942}, {kLinkB, 3400}, {kLinkC, 5600}},
     .want_code = rows({kLinkA, kLinkB, kLinkC})},
    // The download's digits stand in width="750"; no picture has its size, so
    // it takes the picture 942 bytes larger.
    {.name = "FallbackTakenWhereverTheDigitsStandInTheCode",
     .code = rows({"images/page_01.jpg"}),
     .links = kLinkA,
     .local_sizes = {{"D:\\work\\images\\page_01.jpg", 750 + 942}},
     .link_sizes = {{kLinkA, 750}},
     .want_code = rows({kLinkA})},
    {.name = "AdjacentTagsWithSrcMuchLongerThanItsMarker",
     .code = "<img src=\"images/slices_of_the_spring_sale_landing_page/page_01.jpg\"><img src=\"images/page_02.jpg\">",
     .links = lines({kLinkB, kLinkA}),
     .local_sizes = kThreeLocalSizes,
     .link_sizes = kThreeLinkSizes,
     .want_code = "<img src=\"http://h/a.jpg\"><img src=\"http://h/b.jpg\">"},
    // zoquat1200 must not take the front of zoquat12000.
    {.name = "MarkerThatBeginsALongerMarkerIsNotTaken",
     .code = rows({"images/page_01.jpg", "images/page_02.jpg"}),
     .links = lines({kLinkB, kLinkA}),
     .local_sizes = {{"D:\\work\\images\\page_01.jpg", 12000}, {"D:\\work\\images\\page_02.jpg", 1200}},
     .link_sizes = {{kLinkA, 12000}, {kLinkB, 1200}},
     .want_code = rows({kLinkA, kLinkB})},
    {.name = "SrcTailIsReadUnderThePathPrefix",
     .code = rows({"images/page_12.jpg", "images/page_01.jpg"}),
     .links = lines({kLinkA, kLinkB}),
     .local_sizes = {{"D:\\work\\images\\page_12.jpg", 1200}, {"D:\\work\\images\\page_01.jpg", 3400}},
     .link_sizes = kThreeLinkSizes,
     .want_code = rows({kLinkA, kLinkB}),
     .want_local_paths = std::vector<std::string>{"D:\\work\\images\\page_12.jpg", "D:\\work\\images\\page_01.jpg"}},
    {.name = "ThreeDigitNumbers",
     .picture_path = "D:\\work\\images\\page_001.jpg",
     .code = rows({"images/page_001.jpg", "images/page_012.jpg"}),
     .links = lines({kLinkB, kLinkA}),
     .local_sizes = {{"D:\\work\\images\\page_001.jpg", 1200}, {"D:\\work\\images\\page_012.jpg", 3400}},
     .link_sizes = kThreeLinkSizes,
     .want_code = rows({kLinkA, kLinkB}),
     .want_local_paths = std::vector<std::string>{"D:\\work\\images\\page_001.jpg", "D:\\work\\images\\page_012.jpg"}},
    // The tail takes three letters after the dot, 01.jpe; the src's own name
    // in the picked picture's folder is what is read.
    {.name = "FourLetterExtensionFoundByItsOwnName",
     .picture_path = "D:\\work\\images\\page_01.jpeg",
     .code = rows({"images/page_01.jpeg", "images/page_02.jpeg"}),
     .links = lines({kLinkA, kLinkB}),
     .local_sizes = {{"D:\\work\\images\\page_01.jpeg", 1200}, {"D:\\work\\images\\page_02.jpeg", 3400}},
     .link_sizes = kThreeLinkSizes,
     .want_prefix = "D:\\work\\images\\page_g",
     .want_code = rows({kLinkA, kLinkB}),
     .want_local_paths = std::vector<std::string>{"D:\\work\\images\\page_01.jpeg", "D:\\work\\images\\page_02.jpeg"}},
    // 015.web in the folder name is not the file name's tail.
    {.name = "FolderNameMatchingThePatternIsNotRead",
     .picture_path = "D:\\2015.web\\page_01.jpg",
     .code = rows({"images/page_01.jpg"}),
     .links = kLinkA,
     .local_sizes = {{"D:\\2015.web\\page_01.jpg", 1200}},
     .link_sizes = kThreeLinkSizes,
     .want_prefix = "D:\\2015.web\\page_",
     .want_code = rows({kLinkA}),
     .want_local_paths = std::vector<std::string>{"D:\\2015.web\\page_01.jpg"}},
    {.name = "PathWithoutTailFindsTheSrcByItsOwnName",
     .picture_path = "D:\\work\\images\\cover.jpg",
     .code = rows({"images/page_01.jpg"}),
     .links = kLinkA,
     .local_sizes = kThreeLocalSizes,
     .link_sizes = kThreeLinkSizes,
     .want_prefix = "D:\\work\\images\\cover.jpg",
     .want_code = rows({kLinkA}),
     .want_local_paths = std::vector<std::string>{"D:\\work\\images\\page_01.jpg"}},
    {.name = "QueryStringAndFragmentAreNoPartOfTheFileName",
     .code = rows({"images/bg.png?v=2", "images/page_02.jpg#top"}),
     .links = lines({kLinkB, kLinkA}),
     .local_sizes = {{"D:\\work\\images\\bg.png", 1200}, {"D:\\work\\images\\page_02.jpg", 3400}},
     .link_sizes = kThreeLinkSizes,
     .want_code = rows({kLinkA, kLinkB}),
     .want_local_paths = std::vector<std::string>{"D:\\work\\images\\bg.png", "D:\\work\\images\\page_02.jpg"}},
    {.name = "MissingLocalFileKeepsItsSrc",
     .code = rows(kThreePictures),
     .links = lines({kLinkA, kLinkC}),
     .local_sizes = {{"D:\\work\\images\\page_01.jpg", 1200}, {"D:\\work\\images\\page_03.jpg", 5600}},
     .link_sizes = kThreeLinkSizes,
     .want_code = rows({kLinkA, "images/page_02.jpg", kLinkC}),
     .want_message = "替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）..."},
    {.name = "FailedDownloadKeepsItsLineAndThePictureItsSrc",
     .code = rows(kThreePictures),
     .links = lines({kLinkA, kLinkFails, kLinkC}),
     .local_sizes = kThreeLocalSizes,
     .link_sizes = kThreeLinkSizes,
     .want_code = rows({kLinkA, "images/page_02.jpg", kLinkC}),
     .want_links = kLinkFails,
     .want_message = "1 条链接下载失败（HTTP 404，已留在下框）；替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）..."},
    // Neither a missing file nor a failed download pairs with anything.
    {.name = "FailedDownloadAndMissingFileStayApart",
     .code = rows(kThreePictures),
     .links = lines({kLinkA, kLinkFails, kLinkC}),
     .local_sizes = {{"D:\\work\\images\\page_01.jpg", 1200}, {"D:\\work\\images\\page_03.jpg", 5600}},
     .link_sizes = kThreeLinkSizes,
     .want_code = rows({kLinkA, "images/page_02.jpg", kLinkC}),
     .want_links = kLinkFails,
     .want_message = "1 条链接下载失败（HTTP 404，已留在下框）；替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）..."},
    {.name = "EmptyLineAmongLinksPairsNothing",
     .code = rows(kThreePictures),
     .links = lines({kLinkA, "", kLinkC}),
     .local_sizes = kThreeLocalSizes,
     .link_sizes = kThreeLinkSizes,
     .want_code = rows({kLinkA, "images/page_02.jpg", kLinkC}),
     .want_message = "替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）..."},
    {.name = "EmptySrcIsSkipped",
     .code = "<img src=\"\"><img src=\"images/page_01.jpg\">",
     .links = kLinkA,
     .local_sizes = kThreeLocalSizes,
     .link_sizes = kThreeLinkSizes,
     .want_code = "<img src=\"\"><img src=\"http://h/a.jpg\">",
     .want_local_paths = std::vector<std::string>{"D:\\work\\images\\page_01.jpg"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SmartModeTest, ::testing::ValuesIn(kSmartCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvane
