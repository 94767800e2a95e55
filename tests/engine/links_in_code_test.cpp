// Links the code holds already are set aside before any pairing, in both
// modes: a re-run with the whole list pasted again measures none of them,
// gives none a second picture, and counts them before anything else.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/replace_command.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using testing::FakePictureProbe;
using testing::texts;

const char* const kPicked = "/d/images/page_01.png";

std::string page(const std::vector<std::string>& srcs) {
    std::string code = "<table width=\"750\">\r\n";
    for (const std::string& src : srcs) code += "<tr><td><img src=\"" + src + "\" alt=\"\"></td></tr>\r\n";
    return code + "</table>";
}

std::string slice(int n) { return "images/page_" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".png"; }
std::string file(int n) { return "/d/" + slice(n); }
std::string up(int n) { return "https://img.example.com/u/" + std::to_string(n) + ".png"; }
std::string moved(int n) { return "https://cdn.example.net/p/" + std::to_string(n) + ".png"; }

struct SetAsideCase {
    const char* name;
    Mode mode;
    std::vector<std::string> srcs;              // one img each
    std::vector<std::string> lines;             // the link list
    std::map<std::string, std::int64_t> local = {};  // smart mode: local file sizes
    std::map<std::string, std::int64_t> links = {};  // smart mode: download sizes
    std::vector<std::string> want_srcs;
    std::vector<std::string> want_link_box;
    const char* want_message;
    std::vector<std::string> want_measured = {};  // smart mode: the links downloaded

    friend void PrintTo(const SetAsideCase& c, std::ostream* out) { *out << c.name; }
};

// A page whose slices 1 to 15 were replaced by a first run; slice 16 is left.
std::vector<std::string> fifteen_done() {
    std::vector<std::string> srcs;
    for (int n = 1; n <= 15; ++n) srcs.push_back(up(n));
    srcs.push_back(slice(16));
    return srcs;
}
std::vector<std::string> fifteen_links_and(std::vector<std::string> more) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 15; ++n) lines.push_back(up(n));
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

const std::vector<SetAsideCase> kCases = {
    // A red and a blue bar of 750 x 30 px are both 97 bytes as PNG. The red
    // one's link, pasted again, once took the blue bar: red showed twice.
    {.name = "SmartColourBarsOfOneSize",
     .mode = Mode::smart,
     .srcs = {up(1), slice(2), slice(3)},
     .lines = {up(1), up(2), up(3)},
     .local = {{file(2), 97}, {file(3), 48'211}},
     .links = {{up(1), 97}, {up(2), 97}, {up(3), 48'211}},
     .want_srcs = {up(1), up(2), up(3)},
     .want_link_box = {},
     .want_message = "1 张已是网络图片（未改动），1 条链接代码中已有（已移出下框）；其余替换完成并已复制...",
     .want_measured = {up(2), up(3)}},
    // The one slice left has no upload among the lines: the fifteen done are
    // counted, and only the two other lines were tried.
    {.name = "SmartOnePictureLeftThatCannotPair",
     .mode = Mode::smart,
     .srcs = fifteen_done(),
     .lines = fifteen_links_and({up(90), up(91)}),
     .local = {{file(16), 52'000}},
     .links = {{up(90), 31'000}, {up(91), 44'000}},
     .want_srcs = fifteen_done(),
     .want_link_box = {up(90), up(91)},
     .want_message = "15 张已是网络图片（未改动），15 条链接代码中已有（已移出下框）；"
                     "其余 1 张图片没有匹配到链接（2 条链接，原因见提示），代码和剪贴板未改动...",
     .want_measured = {up(90), up(91)}},
    {.name = "SmartOnlyLinesTheCodeHolds",
     .mode = Mode::smart,
     .srcs = fifteen_done(),
     .lines = fifteen_links_and({}),
     .local = {{file(16), 52'000}},
     .want_srcs = fifteen_done(),
     .want_link_box = {},
     .want_message = "15 张已是网络图片（未改动），15 条链接代码中已有（已移出下框）；"
                     "其余 1 张图片没有匹配到链接（0 条链接，原因见提示），代码和剪贴板未改动..."},
    // A smart run left two slices; their two links pasted in sequence mode go
    // to those two, not over the first two srcs.
    {.name = "SequenceMixedCodeTakesTheLinksOnItsLocalSrcs",
     .mode = Mode::sequence,
     .srcs = {up(1), up(2), slice(3), up(4), slice(5)},
     .lines = {up(3), up(5)},
     .want_srcs = {up(1), up(2), up(3), up(4), up(5)},
     .want_link_box = {},
     .want_message = "3 张已是网络图片（未改动）；其余替换完成并已复制..."},
    {.name = "SequenceMixedCodeWithTheWholeList",
     .mode = Mode::sequence,
     .srcs = {up(1), up(2), slice(3), up(4), slice(5)},
     .lines = {up(1), up(2), up(3), up(4), up(5)},
     .want_srcs = {up(1), up(2), up(3), up(4), up(5)},
     .want_link_box = {},
     .want_message = "3 张已是网络图片（未改动），3 条链接代码中已有（已移出下框）；其余替换完成并已复制..."},
    {.name = "SequenceMixedCodeWithALinkTooMany",
     .mode = Mode::sequence,
     .srcs = {up(1), slice(2)},
     .lines = {up(2), up(3)},
     .want_srcs = {up(1), up(2)},
     .want_link_box = {up(3)},
     .want_message = "1 张已是网络图片（未改动）；其余替换完成并已复制，但链接 2 条、图片 1 张，数量不符，"
                     "有 1 条链接未用上（已留在下框）..."},
    // Every src a link already: a page moving to another picture space.
    {.name = "SequenceEverySrcALinkIsReplacedInOrder",
     .mode = Mode::sequence,
     .srcs = {up(1), up(2), up(3)},
     .lines = {moved(1), moved(2), moved(3)},
     .want_srcs = {moved(1), moved(2), moved(3)},
     .want_link_box = {},
     .want_message = "代码中的 3 张图片都已是网络图片，已按顺序换成新的链接并已复制..."},
};

class SetAsideTest : public ::testing::TestWithParam<SetAsideCase> {};

TEST_P(SetAsideTest, PairsOnlyWhatTheCodeDoesNotHold) {
    const SetAsideCase& c = GetParam();
    FakePictureProbe probe;
    probe.local = c.local;
    probe.links = c.links;
    std::string links;
    for (const std::string& line : c.lines) links += line + "\r\n";

    const ReplaceResult result = run_replace(
        {.code = Text(page(c.srcs)), .links = text_from_utf8(links), .picture_path = Text(kPicked), .mode = c.mode},
        probe);

    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::replaced);
    EXPECT_EQ(text_to_utf8(result.code), page(c.want_srcs));
    std::string link_box;
    for (const std::string& line : c.want_link_box) link_box += (link_box.empty() ? "" : "\r\n") + line;
    EXPECT_EQ(text_to_utf8(result.links), link_box);
    EXPECT_EQ(text_to_utf8(result.message), c.want_message);
    EXPECT_EQ(probe.links_asked, texts(c.want_measured));
    // Nothing to download: no download round, so no "正在下载图片 0/0...".
    if (c.want_measured.empty()) {
        EXPECT_THAT(probe.rounds, ::testing::IsEmpty());
    }
    // One account per line, in list order; those the code holds say so and took nothing.
    ASSERT_EQ(result.link_accounts.size(), c.lines.size());
    for (std::size_t j = 0; j < c.lines.size(); ++j) {
        EXPECT_EQ(text_to_utf8(result.link_accounts[j].link), c.lines[j]);
        const bool in_code = std::count(c.srcs.begin(), c.srcs.end(), c.lines[j]) > 0;
        EXPECT_EQ(result.link_accounts[j].unused == LinkUnused::already_in_code, in_code) << c.lines[j];
        if (in_code) {
            EXPECT_FALSE(result.link_accounts[j].picture);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, SetAsideTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvane
