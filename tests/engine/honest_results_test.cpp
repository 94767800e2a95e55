// What a run tells: every picture without a link keeps its src, every link
// that took no picture stays in the link box, and the message and details say
// which and why.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/replace_command.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using ::testing::HasSubstr;
using testing::FakePictureProbe;

const char* const kPicked = "/d/images/page_01.jpg";

std::string tag(const std::string& src) { return "<img src=\"" + src + "\" width=\"1200\">"; }
std::string page(int n) { return "images/page_0" + std::to_string(n) + ".jpg"; }
std::string local(int n) { return "/d/images/page_0" + std::to_string(n) + ".jpg"; }
std::string up(int n) { return "http://up/" + std::to_string(n) + ".jpg"; }

struct HonestCase {
    const char* name;
    std::vector<std::string> srcs;              // one tag each
    std::vector<std::string> lines;             // the link list
    std::map<std::string, std::int64_t> local;  // local file sizes
    std::map<std::string, std::int64_t> links;  // download sizes; others fail with HTTP 404
    std::map<std::string, LinkMeasure> failures = {};
    std::map<std::string, PicturePrint> local_prints = {};                 // what files show
    std::map<std::string, std::optional<PicturePrint>> link_prints = {};  // what downloads show
    std::vector<std::string> want_srcs;         // the tags afterwards
    std::string want_link_box;
    std::map<std::string, PictureUnpaired> want_unpaired = {};  // src -> why
    std::map<std::string, LinkUnused> want_unused = {};         // link -> why
    const char* want_message = "替换完成并已复制...";

    friend void PrintTo(const HonestCase& c, std::ostream* out) { *out << c.name; }
};

class HonestResultTest : public ::testing::TestWithParam<HonestCase> {};

TEST_P(HonestResultTest, SaysWhatPairedAndWhatDidNot) {
    const HonestCase& c = GetParam();
    std::string code;
    for (const std::string& src : c.srcs) code += tag(src);
    std::string lines;
    for (std::size_t i = 0; i < c.lines.size(); ++i) lines += (i ? "\r\n" : "") + c.lines[i];
    FakePictureProbe sizes;
    sizes.local = c.local;
    sizes.links = c.links;
    sizes.failures = c.failures;
    sizes.local_prints = c.local_prints;
    sizes.link_prints = c.link_prints;

    const ReplaceResult result = run_replace(
        {.code = Text(code), .links = Text(lines), .picture_path = Text(kPicked), .mode = Mode::smart}, sizes);

    std::string want_code;
    for (const std::string& src : c.want_srcs) want_code += tag(src);
    EXPECT_EQ(result.code, Text(want_code));
    EXPECT_EQ(result.clipboard, Text(want_code));
    EXPECT_EQ(result.links, Text(c.want_link_box));
    EXPECT_EQ(result.message, text_from_utf8(c.want_message));
    std::map<std::string, PictureUnpaired> unpaired;
    for (const PictureAccount& picture : result.pictures) {
        if (!picture.link) unpaired[picture.src.bytes()] = picture.unpaired;
    }
    EXPECT_EQ(unpaired, c.want_unpaired);
    std::map<std::string, LinkUnused> unused;
    for (const LinkAccount& link : result.link_accounts) {
        if (!link.picture) unused[link.link.bytes()] = link.unused;
    }
    EXPECT_EQ(unused, c.want_unused);
    // The details name each of them and the pictures used several times;
    // nothing when everything paired once.
    const std::string details = text_to_utf8(result.details);
    for (const auto& [src, why] : c.want_unpaired) EXPECT_THAT(details, HasSubstr(src));
    for (const auto& [link, why] : c.want_unused) EXPECT_THAT(details, HasSubstr(link));
    std::map<std::string, int> uses;
    for (const std::string& src : c.srcs) ++uses[src];
    bool repeats = false;
    for (const auto& [src, count] : uses) {
        if (count > 1) {
            repeats = true;
            EXPECT_THAT(details, HasSubstr(src + " ×" + std::to_string(count)));
        }
    }
    if (c.want_unpaired.empty() && c.want_unused.empty() && !repeats) {
        EXPECT_EQ(details, "");
    }
}

// Colour bars of one pixel size.
const PicturePrint kRed = testing::colour_print(750, 30, 220, 30, 30);
const PicturePrint kBlue = testing::colour_print(750, 30, 30, 30, 220);
const PicturePrint kSpacer = testing::colour_print(1, 1, 255, 255, 255);

const std::map<std::string, std::int64_t> kThree = {{local(1), 1200}, {local(2), 3400}, {local(3), 5600}};
const std::map<std::string, std::int64_t> kThreeUp = {{up(1), 1200}, {up(2), 3400}, {up(3), 5600}};

const std::vector<HonestCase> kCases = {
    {.name = "EverythingPairs",
     .srcs = {page(1), page(2), page(3)},
     .lines = {up(3), up(1), up(2)},
     .local = kThree,
     .links = kThreeUp,
     .want_srcs = {up(1), up(2), up(3)},
     .want_link_box = ""},
    {.name = "FailedDownloadKeepsItsLineAndThePictureItsSrc",
     .srcs = {page(1), page(2), page(3)},
     .lines = {up(1), up(2), up(3)},
     .local = kThree,
     .links = {{up(1), 1200}, {up(3), 5600}},
     .want_srcs = {up(1), page(2), up(3)},
     .want_link_box = up(2),
     .want_unpaired = {{page(2), PictureUnpaired::link_download_failed}},
     .want_unused = {{up(2), LinkUnused::download_failed}},
     .want_message = "1 条链接下载失败（HTTP 404，已留在下框）；替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）..."},
    {.name = "EveryKindOfFailedDownloadPairsNothing",
     .srcs = {page(1)},
     .lines = {up(4), up(5), up(6), up(7), up(1)},
     .local = {{local(1), 1200}},
     .links = {{up(1), 1200}},
     .failures = {{up(4), {.size = 0, .failure = DownloadFailure::no_connection}},
                  {up(5), {.size = 0, .failure = DownloadFailure::timed_out}},
                  {up(6), {.size = 0, .failure = DownloadFailure::cut_off}},
                  {up(7), {.size = 0, .failure = DownloadFailure::empty_body, .http_status = 200}}},
     .want_srcs = {up(1)},
     .want_link_box = up(4) + "\r\n" + up(5) + "\r\n" + up(6) + "\r\n" + up(7),
     .want_unused = {{up(4), LinkUnused::download_failed},
                     {up(5), LinkUnused::download_failed},
                     {up(6), LinkUnused::download_failed},
                     {up(7), LinkUnused::download_failed}},
     .want_message = "4 条链接下载失败（无法连接、连接超时等，已留在下框）；替换完成并已复制..."},
    {.name = "MissingLocalFileAndFailedDownloadNeverPair",
     .srcs = {page(1), page(2)},
     .lines = {up(9), up(1)},
     .local = {{local(1), 1200}},
     .links = {{up(1), 1200}},
     .want_srcs = {up(1), page(2)},
     .want_link_box = up(9),
     .want_unpaired = {{page(2), PictureUnpaired::local_missing}},
     .want_unused = {{up(9), LinkUnused::download_failed}},
     .want_message = "1 条链接下载失败（HTTP 404，已留在下框）；替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）..."},
    // The third link shows the second bar again: a second upload of it.
    {.name = "DuplicateSizesWithOneLinkTooMany",
     .srcs = {page(1), page(2)},
     .lines = {up(1), up(2), up(3)},
     .local = {{local(1), 2000}, {local(2), 2000}},
     .links = {{up(1), 2000}, {up(2), 2000}, {up(3), 2000}},
     .local_prints = {{local(1), kRed}, {local(2), kBlue}},
     .link_prints = {{up(1), kRed}, {up(2), kBlue}, {up(3), kBlue}},
     .want_srcs = {up(1), up(2)},
     .want_link_box = up(3),
     .want_unused = {{up(3), LinkUnused::size_taken}},
     .want_message = "替换完成并已复制，但有 1 条链接未用上（已留在下框）..."},
    {.name = "LinkOfNoPicturesSize",
     .srcs = {page(1)},
     .lines = {up(1), up(2)},
     .local = {{local(1), 1200}},
     .links = {{up(1), 1200}, {up(2), 77}},
     .want_srcs = {up(1)},
     .want_link_box = up(2),
     .want_unused = {{up(2), LinkUnused::no_picture_of_size}},
     .want_message = "替换完成并已复制，但有 1 条链接未用上（已留在下框）..."},
    // width="1200" holds the download's digits; the fallback is decided by the
    // pictures' sizes, so the upload 942 bytes smaller still finds its picture.
    {.name = "FallbackWhenTheDigitsStandInAWidth",
     .srcs = {page(1), page(2)},
     .lines = {up(1), up(2)},
     .local = {{local(1), 1200 + 942}, {local(2), 3400}},
     .links = {{up(1), 1200}, {up(2), 3400}},
     .want_srcs = {up(1), up(2)},
     .want_link_box = ""},
    // A picture the page repeats is one picture: its one link goes to every tag.
    {.name = "RepeatedPictureTakesItsLinkEverywhere",
     .srcs = {page(1), "images/spacer.gif", page(2), "images/spacer.gif", "images/spacer.gif"},
     .lines = {up(2), up(9), up(1)},
     .local = {{local(1), 1200}, {local(2), 3400}, {"/d/images/spacer.gif", 43}},
     .links = {{up(1), 1200}, {up(2), 3400}, {up(9), 43}},
     .want_srcs = {up(1), up(9), up(2), up(9), up(9)},
     .want_link_box = ""},
    {.name = "SecondLinkOfARepeatedPictureIsUnused",
     .srcs = {"images/spacer.gif", "images/spacer.gif"},
     .lines = {up(8), up(9)},
     .local = {{"/d/images/spacer.gif", 43}},
     .links = {{up(8), 43}, {up(9), 43}},
     .local_prints = {{"/d/images/spacer.gif", kSpacer}},
     .link_prints = {{up(8), kSpacer}, {up(9), kSpacer}},
     .want_srcs = {up(8), up(8)},
     .want_link_box = up(9),
     .want_unused = {{up(9), LinkUnused::size_taken}},
     .want_message = "替换完成并已复制，但有 1 条链接未用上（已留在下框）..."},
    // Equal sizes that what they show cannot tell apart: nothing is paired
    // by the order of the lines, and each says why.
    {.name = "EqualSizesThatDoNotDecodeStayApart",
     .srcs = {page(1), page(2), page(3)},
     .lines = {up(2), up(1), up(3)},
     .local = {{local(1), 2000}, {local(2), 2000}, {local(3), 3400}},
     .links = {{up(1), 2000}, {up(2), 2000}, {up(3), 3400}},
     .local_prints = {{local(2), kBlue}},
     .link_prints = {{up(1), std::nullopt}, {up(2), std::nullopt}},
     .want_srcs = {page(1), page(2), up(3)},
     .want_link_box = up(2) + "\r\n" + up(1),
     .want_unpaired = {{page(1), PictureUnpaired::same_size_unreadable},
                       {page(2), PictureUnpaired::same_size_undecided}},
     .want_unused = {{up(1), LinkUnused::same_size_not_a_picture}, {up(2), LinkUnused::same_size_not_a_picture}},
     .want_message = "替换完成并已复制，但有 2 张图片未匹配到链接（已保留原地址），2 条链接未用上（已留在下框）..."},
};

INSTANTIATE_TEST_SUITE_P(SmartMode, HonestResultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResultDetails, NameRepeatsAndStopAfterTwentyLines) {
    ReplaceResult result;
    result.pictures.push_back({.src = Text("images/spacer.gif"), .occurrences = 19, .link = Text("http://up/s.gif")});
    for (int n = 0; n < 30; ++n) {
        result.link_accounts.push_back({.link = Text("http://up/" + std::to_string(n)),
                                        .unused = LinkUnused::download_failed,
                                        .measure = {.size = 0, .failure = DownloadFailure::http_status,
                                                    .http_status = 404}});
    }
    const std::string details = text_to_utf8(result_details(result));
    EXPECT_THAT(details, HasSubstr("http://up/0"));
    EXPECT_THAT(details, ::testing::Not(HasSubstr("http://up/25")));
    EXPECT_EQ(std::count(details.begin(), details.end(), '\n'), 20);
    EXPECT_TRUE(details.ends_with("…"));

    result.link_accounts.clear();
    EXPECT_THAT(text_to_utf8(result_details(result)), HasSubstr("spacer.gif ×19"));
}

}  // namespace
}  // namespace kelvane
