// Smart mode where sizes name more than one picture or link: what they show
// decides, and what it cannot decide stays apart with its reason; the order
// of the lines never does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

using testing::colour_print;
using testing::FakePictureProbe;

const PicturePrint kRed = colour_print(750, 30, 220, 30, 30);
const PicturePrint kBlue = colour_print(750, 30, 30, 30, 220);
const PicturePrint kGreen = colour_print(750, 30, 30, 200, 30);
const PicturePrint kNavy = colour_print(750, 30, 20, 20, 90);
const PicturePrint kWhite = colour_print(750, 30, 255, 255, 255);
// A slice and its upload recompressed at 640 px wide.
const PicturePrint kPhoto = colour_print(750, 400, 120, 160, 90);
const PicturePrint kPhotoRecompressed = colour_print(640, 341, 121, 159, 91);

struct Picture {
    std::int64_t size;
    std::optional<PicturePrint> print;  // none: the file does not decode
};

struct Line {
    std::string link;
    std::int64_t size;
    std::optional<PicturePrint> print = std::nullopt;
    bool not_a_picture = false;  // its body decodes to nothing
};

struct EqualSizesCase {
    const char* name;
    std::vector<Picture> pictures;  // images/page_0<n>.jpg
    std::vector<Line> lines;
    std::vector<std::string> want;  // each picture's link, "" for none
    std::map<int, PictureUnpaired> want_unpaired = {};   // picture number -> why
    std::map<std::string, LinkUnused> want_unused = {};  // link -> why
    // The links downloaded again, whole, for their prints.
    std::vector<std::string> want_fetched_again = {};
    // Pictures that show the same thing: any of the links will do.
    bool either = false;

    friend void PrintTo(const EqualSizesCase& c, std::ostream* out) { *out << c.name; }
};

std::string src(std::size_t n) { return "images/page_0" + std::to_string(n) + ".jpg"; }
std::string path(std::size_t n) { return "D:\\work\\images\\page_0" + std::to_string(n) + ".jpg"; }
std::string up(const std::string& name) { return "http://up/" + name + ".jpg"; }
std::string name_of(const Text& link) {
    const std::string text = text_to_utf8(link);
    return text.substr(10, text.size() - 14);
}

void run(const EqualSizesCase& c, FakePictureProbe& probe, ReplaceResult& result) {
    std::string code;
    for (std::size_t n = 1; n <= c.pictures.size(); ++n) {
        code += "<img src=\"" + src(n) + "\">";
        probe.local[path(n)] = c.pictures[n - 1].size;
        if (c.pictures[n - 1].print) probe.local_prints[path(n)] = *c.pictures[n - 1].print;
    }
    std::string lines;
    for (const Line& line : c.lines) {
        lines += up(line.link) + "\r\n";
        probe.links[up(line.link)] = line.size;
        if (line.print || line.not_a_picture) probe.link_prints[up(line.link)] = line.print;
    }
    result = run_replace(
        {.code = Text(code), .links = Text(lines), .picture_path = Text(path(1)), .mode = Mode::smart}, probe);
}

class EqualSizesTest : public ::testing::TestWithParam<EqualSizesCase> {};

TEST_P(EqualSizesTest, WhatThePicturesShowDecides) {
    const EqualSizesCase& c = GetParam();
    FakePictureProbe probe;
    ReplaceResult result;
    run(c, probe, result);

    ASSERT_EQ(result.outcome, ReplaceResult::Outcome::replaced);
    std::vector<std::string> got;
    std::map<int, PictureUnpaired> unpaired;
    for (std::size_t i = 0; i < result.pictures.size(); ++i) {
        const PictureAccount& picture = result.pictures[i];
        got.push_back(picture.link ? text_to_utf8(*picture.link) : "");
        if (!picture.link) unpaired[static_cast<int>(i) + 1] = picture.unpaired;
    }
    std::vector<std::string> want;
    for (const std::string& name : c.want) want.push_back(name.empty() ? "" : up(name));
    if (c.either) {
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(unpaired, c.want_unpaired);
    std::map<std::string, LinkUnused> unused;
    for (const LinkAccount& link : result.link_accounts) {
        if (!link.picture) unused[name_of(link.link)] = link.unused;
    }
    EXPECT_EQ(unused, c.want_unused);
    // Every picture or link left apart is named with its reason.
    const std::string details = text_to_utf8(result.details);
    for (const auto& [n, why] : c.want_unpaired) {
        EXPECT_THAT(details, ::testing::HasSubstr(src(static_cast<std::size_t>(n)) + "：未替换，" +
                                                  text_to_utf8(unpaired_reason(why))));
    }

    ASSERT_GE(probe.rounds.size(), 1u);
    std::vector<std::string> again;
    if (probe.rounds.size() > 1) {
        ASSERT_EQ(probe.rounds.size(), 2u);
        for (const Text& link : probe.rounds[1]) again.push_back(text_to_utf8(link));
    }
    std::vector<std::string> want_again;
    for (const std::string& name : c.want_fetched_again) want_again.push_back(up(name));
    EXPECT_EQ(again, want_again);

    // The lines in the other order pair the same way.
    EqualSizesCase reversed = c;
    std::reverse(reversed.lines.begin(), reversed.lines.end());
    FakePictureProbe other_probe;
    ReplaceResult other;
    run(reversed, other_probe, other);
    std::vector<std::string> other_got;
    for (const PictureAccount& picture : other.pictures) {
        other_got.push_back(picture.link ? text_to_utf8(*picture.link) : "");
    }
    if (c.either) std::sort(other_got.begin(), other_got.end());
    EXPECT_EQ(other_got, want);
}

INSTANTIATE_TEST_SUITE_P(
    SmartMode, EqualSizesTest,
    ::testing::Values(
        // Colour bars of one pixel size and one byte size, links in reverse.
        EqualSizesCase{.name = "ColourBarsInReverseOrder",
                       .pictures = {{97, kRed}, {97, kBlue}, {97, kGreen}, {97, kNavy}},
                       .lines = {{"navy", 97, kNavy}, {"green", 97, kGreen}, {"blue", 97, kBlue}, {"red", 97, kRed}},
                       .want = {"red", "blue", "green", "navy"}},
        // Picture 2 is 942 bytes larger than picture 1 and its upload lost
        // those bytes: both links have picture 1's size.
        EqualSizesCase{.name = "TheFallbackCrossing",
                       .pictures = {{5000, kRed}, {5942, kBlue}},
                       .lines = {{"b", 5000, kBlue}, {"a", 5000, kRed}},
                       .want = {"a", "b"}},
        // A recompressed upload of picture 2 happens to be 942 bytes smaller
        // than picture 1, whose own upload has its size: each size names
        // picture 1 alone, so both are downloaded again to be compared.
        EqualSizesCase{.name = "AnotherUploadFitsByTheFallback",
                       .pictures = {{5942, kRed}, {80000, kPhoto}},
                       .lines = {{"photo", 5000, kPhotoRecompressed}, {"red", 5942, kRed}},
                       .want = {"red", "photo"},
                       .want_fetched_again = {"photo", "red"}},
        EqualSizesCase{.name = "PicturesThatShowTheSameTakeEitherLink",
                       .pictures = {{43, kWhite}, {43, kWhite}},
                       .lines = {{"s1", 43, kWhite}, {"s2", 43, kWhite}},
                       .want = {"s1", "s2"},
                       .either = true},
        EqualSizesCase{.name = "ThreeBarsAndTwoLinks",
                       .pictures = {{97, kRed}, {97, kBlue}, {97, kGreen}},
                       .lines = {{"green", 97, kGreen}, {"red", 97, kRed}},
                       .want = {"red", "", "green"},
                       .want_unpaired = {{2, PictureUnpaired::size_links_show_others}}},
        EqualSizesCase{.name = "ALinkThatShowsNeither",
                       .pictures = {{97, kRed}, {97, kBlue}},
                       .lines = {{"green", 97, kGreen}, {"red", 97, kRed}},
                       .want = {"red", ""},
                       .want_unpaired = {{2, PictureUnpaired::size_links_show_others}},
                       .want_unused = {{"green", LinkUnused::shows_no_picture_of_size}}},
        // Once the other link has shown its picture, sizes leave one choice.
        EqualSizesCase{.name = "ABodyThatIsNoPictureTakesWhatIsLeft",
                       .pictures = {{2000, kRed}, {2000, kBlue}},
                       .lines = {{"b", 2000, std::nullopt, true}, {"a", 2000, kRed}},
                       .want = {"a", "b"}},
        EqualSizesCase{.name = "AFileThatDoesNotDecodeTakesWhatIsLeft",
                       .pictures = {{2000, std::nullopt}, {2000, kBlue}},
                       .lines = {{"b", 2000, kBlue}, {"a", 2000, kRed}},
                       .want = {"a", "b"}},
        EqualSizesCase{.name = "NoBodyIsAPicture",
                       .pictures = {{2000, kRed}, {2000, kBlue}},
                       .lines = {{"b", 2000, std::nullopt, true}, {"a", 2000, std::nullopt, true}},
                       .want = {"", ""},
                       .want_unpaired = {{1, PictureUnpaired::same_size_undecided},
                                         {2, PictureUnpaired::same_size_undecided}},
                       .want_unused = {{"a", LinkUnused::same_size_not_a_picture},
                                       {"b", LinkUnused::same_size_not_a_picture}}},
        EqualSizesCase{.name = "NoFileDecodes",
                       .pictures = {{2000, std::nullopt}, {2000, std::nullopt}},
                       .lines = {{"b", 2000, kBlue}, {"a", 2000, kRed}},
                       .want = {"", ""},
                       .want_unpaired = {{1, PictureUnpaired::same_size_unreadable},
                                         {2, PictureUnpaired::same_size_unreadable}},
                       .want_unused = {{"a", LinkUnused::same_size_undecided},
                                       {"b", LinkUnused::same_size_undecided}}},
        // Two bars whose colours differ too little to tell.
        EqualSizesCase{.name = "BarsTooAlikeToTell",
                       .pictures = {{97, colour_print(750, 30, 200, 200, 200)},
                                    {97, colour_print(750, 30, 201, 201, 201)}},
                       .lines = {{"b", 97, colour_print(750, 30, 201, 201, 200)},
                                 {"a", 97, colour_print(750, 30, 200, 201, 200)}},
                       .want = {"", ""},
                       .want_unpaired = {{1, PictureUnpaired::similar_pictures},
                                         {2, PictureUnpaired::similar_pictures}},
                       .want_unused = {{"a", LinkUnused::similar_pictures}, {"b", LinkUnused::similar_pictures}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A probe that cannot print gets each equal-sized link downloaded once more,
// and then nothing pairs.
TEST(EqualSizes, WithoutPrintsNothingPairsByTheOrderOfTheLines) {
    FakePictureProbe probe;
    probe.local = {{path(1), 2000}, {path(2), 2000}};
    probe.links = {{up("b"), 2000}, {up("a"), 2000}};
    const ReplaceResult result = run_replace({.code = Text("<img src=\"" + src(1) + "\"><img src=\"" + src(2) + "\">"),
                                              .links = Text(up("b") + "\r\n" + up("a")),
                                              .picture_path = Text(path(1)),
                                              .mode = Mode::smart},
                                             probe);
    EXPECT_EQ(result.pictures_without_link(), 2u);
    EXPECT_EQ(result.clipboard, std::nullopt);
    EXPECT_EQ(result.links, Text(up("b") + "\r\n" + up("a")));
    ASSERT_EQ(probe.rounds.size(), 2u);
    EXPECT_EQ(probe.rounds[1], TextArray({Text(up("b")), Text(up("a"))}));
    EXPECT_EQ(text_to_utf8(result.message), "没有一张图片匹配到链接（2 张图片、2 条链接，原因见提示），代码和剪贴板未改动...");
}

// A cancel during the second downloads ends the run as cancelled.
TEST(EqualSizes, ACancelDuringTheSecondDownloadsEndsTheRun) {
    struct CancellingProbe : FakePictureProbe {
        std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& lines, const SizeRule& rule,
                                                              const Progress& progress,
                                                              const std::atomic<bool>& cancel) override {
            if (!rounds.empty()) flag->store(true);
            return FakePictureProbe::measure_links(lines, rule, progress, cancel);
        }
        std::atomic<bool>* flag = nullptr;
    } probe;
    std::atomic<bool> cancel{false};
    probe.flag = &cancel;
    probe.local = {{path(1), 5942}};
    probe.links = {{up("a"), 5942}, {up("b"), 5000}};
    std::vector<std::string> progress;
    const ReplaceResult result = run_replace({.code = Text("<img src=\"" + src(1) + "\">"),
                                              .links = Text(up("a") + "\r\n" + up("b")),
                                              .picture_path = Text(path(1)),
                                              .mode = Mode::smart},
                                             probe,
                                             {.progress = [&](const Text& m) { progress.push_back(text_to_utf8(m)); },
                                              .cancel = &cancel});
    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::cancelled);
    EXPECT_EQ(probe.rounds.size(), 2u);
    EXPECT_THAT(progress, ::testing::Contains("正在下载大小相同的图片以比较内容 0/2..."));
}

}  // namespace
}  // namespace kelvane
