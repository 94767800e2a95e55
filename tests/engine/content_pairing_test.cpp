// Pairing by what the pictures show: pair_by_content on hand-made prints,
// and pair_left_by_content after the size rules.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/content_pairing.h"
#include "engine/size_rule.h"
#include "engine/smart_mode.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using testing::FakePictureProbe;

// A print of `width` x `height` pixels with cells drawn from `seed`, all
// between 40 and 215 so that shifting them never clips.
PicturePrint print(int width, int height, unsigned seed) {
    PicturePrint p{.width = width, .height = height};
    std::mt19937 random(seed);
    for (auto& cell : p.cells) cell = static_cast<std::uint8_t>(40 + random() % 176);
    for (auto& cell : p.fine) cell = static_cast<std::uint8_t>(40 + random() % 176);
    return p;
}

// `p` with its cells raised so that print_distance(p, result) is `distance`
// (to 1/768), at another pixel size when given.
PicturePrint changed(PicturePrint p, double distance, int width = 0, int height = 0) {
    // Raising n of the 768 values by 1 each gives a distance of n / 768.
    const auto raised = static_cast<std::size_t>(distance * 768.0 + 0.5);
    for (std::size_t i = 0; i < p.cells.size(); ++i) {
        p.cells[i] = static_cast<std::uint8_t>(p.cells[i] + raised / 768 + (i < raised % 768 ? 1 : 0));
    }
    if (width > 0) p.width = width;
    if (height > 0) p.height = height;
    return p;
}

PicturePrint flat(int width, int height, std::uint8_t value) {
    PicturePrint p{.width = width, .height = height};
    p.cells.fill(value);
    p.fine.fill(value);
    return p;
}

// `p` with other text in one band of its fine cells: the same colours at
// the coarse grain, cells `contrast` lighter or darker where the text differs.
PicturePrint with_text(PicturePrint p, double contrast) {
    for (std::size_t row = 10; row < 18; ++row) {
        for (std::size_t column = 50; column < 78; ++column) {
            std::uint8_t& cell = p.fine[row * PicturePrint::kFineColumns + column];
            const int shifted = (row + column) % 2 == 0 ? cell + static_cast<int>(contrast) : cell - static_cast<int>(contrast);
            cell = static_cast<std::uint8_t>(std::clamp(shifted, 0, 255));
        }
    }
    return p;
}

// `p` recompressed: every coarse value `distance` off on average, and a
// third of the fine cells one step lighter.
PicturePrint titled(const PicturePrint& p, double distance) {
    PicturePrint upload = changed(p, distance);
    for (std::size_t i = 0; i < upload.fine.size(); i += 3) {
        upload.fine[i] = static_cast<std::uint8_t>(std::min(upload.fine[i] + 1, 255));
    }
    return upload;
}

const PicturePrint kTitleA = print(750, 200, 7);
const PicturePrint kTitleB = with_text(kTitleA, 60);
const PicturePrint kNear138 = print(750, 138, 8);
const PicturePrint kNear137 = changed(kNear138, 0.3, 750, 137);

using Prints = std::vector<std::optional<PicturePrint>>;
using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;  // picture, link

const PicturePrint kA = print(750, 400, 1);
const PicturePrint kB = print(750, 400, 2);

struct ContentCase {
    const char* name;
    Prints pictures;
    Prints links;
    Pairs want_pairs;
    std::vector<std::size_t> want_uncertain_pictures = {};
    std::vector<std::size_t> want_uncertain_links = {};

    friend void PrintTo(const ContentCase& c, std::ostream* out) { *out << c.name; }
};

class PairByContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(PairByContentTest, PairsWhatLooksAlikeAndLeavesTheUncertain) {
    const ContentCase& c = GetParam();
    const ContentPairing got = pair_by_content(c.pictures, c.links);
    Pairs pairs;
    for (const auto& pair : got.pairs) pairs.emplace_back(pair.picture, pair.link);
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, c.want_pairs);
    EXPECT_EQ(got.uncertain_pictures, c.want_uncertain_pictures);
    EXPECT_EQ(got.uncertain_links, c.want_uncertain_links);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairByContentTest,
    ::testing::Values(
        ContentCase{"same_size_in_any_order", {kA, kB}, {changed(kB, 1.0), changed(kA, 0.5)}, {{0, 1}, {1, 0}}},
        ContentCase{"scaled_down_uniformly", {kA}, {changed(kA, 1.5, 375, 200)}, {{0, 0}}},
        ContentCase{"scaled_down_height_within_one_pixel", {kA}, {changed(kA, 1.5, 375, 201)}, {{0, 0}}},
        ContentCase{"scaled_down_off_by_two_pixels", {kA}, {changed(kA, 0, 375, 202)}, {}},
        ContentCase{"other_aspect_ratio", {kA}, {changed(kA, 0, 750, 300)}, {}},
        // 750 px slices uploaded at 790 px, the other common detail width.
        ContentCase{"scaled_up_uniformly", {kA}, {changed(kA, 1.5, 790, 421)}, {{0, 0}}},
        ContentCase{"scaled_up_off_by_two_pixels", {kA}, {changed(kA, 0, 790, 423)}, {}},
        ContentCase{"just_below_the_threshold", {kA}, {changed(kA, kContentThreshold - 0.1)}, {{0, 0}}},
        ContentCase{"at_the_threshold", {kA}, {changed(kA, kContentThreshold)}, {}},
        ContentCase{"distinct_pictures", {kA}, {kB}, {}},
        ContentCase{"no_print_never_pairs", {std::nullopt, kA}, {kA, std::nullopt}, {{1, 0}}},
        // Two different pictures both near the link: neither is sure.
        ContentCase{"two_alike_pictures_for_one_link",
                    {kA, changed(kA, 2.0)},
                    {changed(kA, 1.0)},
                    {},
                    {0, 1},
                    {0}},
        ContentCase{"two_alike_links_for_one_picture",
                    {kA},
                    {changed(kA, 1.0), changed(kA, 2.0)},
                    {},
                    {0},
                    {0, 1}},
        // The second picture is farther than the margin: the first is sure.
        ContentCase{"a_rival_beyond_the_margin",
                    {kA, changed(kA, kContentMargin + 0.5)},
                    {changed(kA, 0.2)},
                    {{0, 0}}},
        // Blank slices of one colour: each link takes one of them.
        ContentCase{"indistinguishable_pictures",
                    {flat(750, 40, 255), kA, flat(750, 40, 255)},
                    {flat(750, 40, 254), flat(750, 40, 254)},
                    {{0, 0}, {2, 1}}},
        // Slices of 750 x 138 and 750 x 137 px that look alike, each uploaded
        // at its own pixel size: the exact pixel size decides.
        ContentCase{"exact_pixel_size_beats_a_near_one",
                    {kNear138, kNear137},
                    {changed(kNear137, 1.0), changed(kNear138, 1.0)},
                    {{0, 1}, {1, 0}}},
        // Alike at the coarse grain, told apart at the fine one (other text).
        ContentCase{"slices_of_one_template", {kTitleA, kTitleB}, {titled(kTitleB, 0.8), titled(kTitleA, 0.8)},
                    {{0, 1}, {1, 0}}},
        ContentCase{"a_slice_of_one_template_alone", {kTitleB}, {titled(kTitleA, 0.8)}, {}},
        // The upload lies halfway between two slices at the fine grain.
        ContentCase{"fine_grain_too_close_to_tell", {kTitleA, with_text(kTitleA, 6)},
                    {changed(with_text(kTitleA, 3), 0.8)}, {}, {0, 1}, {0}},
        // The second picture is near the first link, but pairs with its own closer link first.
        ContentCase{"a_paired_rival_no_longer_counts",
                    {kA, changed(kA, 2.6)},
                    {changed(kA, 0.6), changed(kA, 2.6)},
                    {{0, 0}, {1, 1}}}));

// RGBA pixels of `width` x `height`, each from `colour(x, y)`.
template <typename Colour>
std::vector<std::uint8_t> pixels(int width, int height, Colour colour) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<std::uint8_t, 4> c = colour(x, y);
            rgba.insert(rgba.end(), c.begin(), c.end());
        }
    }
    return rgba;
}

TEST(PrintOfPixels, AveragesCellsAndKeepsUnderUniformScaling) {
    // Left half red, right half blue, a black stripe one pixel high in row 10 of 32.
    const auto design = [](int width, int height) {
        return pixels(width, height, [=](int x, int y) -> std::array<std::uint8_t, 4> {
            if (y * 32 / height == 10 && height >= 32) return {0, 0, 0, 255};
            return x < width / 2 ? std::array<std::uint8_t, 4>{200, 0, 0, 255}
                                 : std::array<std::uint8_t, 4>{0, 0, 200, 255};
        });
    };
    const std::vector<std::uint8_t> big = design(64, 32);
    const PicturePrint p = print_of_pixels(64, 32, big.data(), 64 * 4);
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 32);
    // Cell (row 0, column 0) is red; (row 5, column 15) half stripe, half blue.
    EXPECT_THAT(std::vector<int>(p.cells.begin(), p.cells.begin() + 3), ElementsAre(200, 0, 0));
    const std::size_t cell = (5 * 16 + 15) * 3;
    EXPECT_THAT(std::vector<int>(p.cells.begin() + cell, p.cells.begin() + cell + 3), ElementsAre(0, 0, 100));

    // Half the size, the stripe averaged into its row: the same cells.
    std::vector<std::uint8_t> half = design(32, 16);
    for (int x = 0; x < 32; ++x) half[(5 * 32 + x) * 4 + (x < 16 ? 0 : 2)] = 100;
    EXPECT_EQ(print_distance(print_of_pixels(32, 16, half.data(), 32 * 4), p), 0.0);

    // Fewer pixels than cells: each pixel covers several cells whole.
    const std::vector<std::uint8_t> thin = pixels(3, 2, [](int x, int y) -> std::array<std::uint8_t, 4> {
        return {static_cast<std::uint8_t>(x * 100), static_cast<std::uint8_t>(y * 100), 0, 255};
    });
    const PicturePrint small = print_of_pixels(3, 2, thin.data(), 3 * 4);
    EXPECT_EQ(small.cells[(15 * 16 + 15) * 3], 200);
    EXPECT_EQ(small.cells[(15 * 16 + 15) * 3 + 1], 100);
}

TEST(PrintOfPixels, ShowsTransparencyAsWhiteAndReadsEachRowFromItsStride) {
    // Two rows of two pixels, each row padded to 12 bytes.
    const std::vector<std::uint8_t> rgba = {0, 0, 0, 0,   0, 0, 0, 128, 99, 99, 99, 99,
                                            0, 0, 0, 255, 0, 0, 0, 0,   99, 99, 99, 99};
    const PicturePrint p = print_of_pixels(2, 2, rgba.data(), 12);
    EXPECT_EQ(p.cells[0], 255);                 // fully transparent
    EXPECT_EQ(p.cells[15 * 3], 127);            // half transparent black
    EXPECT_EQ(p.cells[(15 * 16) * 3], 0);       // opaque black
    EXPECT_EQ(p.cells[(15 * 16 + 15) * 3], 255);

    const std::vector<std::uint8_t> one = {10, 20, 30, 255};
    const PicturePrint bgra = print_of_pixels(1, 1, one.data(), 4, PixelOrder::bgra);
    EXPECT_THAT(std::vector<int>(bgra.cells.begin(), bgra.cells.begin() + 3), ElementsAre(30, 20, 10));
}

TEST(SizeRule, SameSizeOr942BytesSmaller) {
    const SizeRule rule({0, 9942, 5000, 5000});
    EXPECT_TRUE(rule.pairs(5000));    // exact size
    EXPECT_TRUE(rule.pairs(9000));    // 942 bytes smaller
    EXPECT_FALSE(rule.pairs(5942));   // 942 bytes larger is no rule
    EXPECT_FALSE(rule.pairs(4242));
    EXPECT_FALSE(rule.pairs(0));      // a missing file pairs with nothing
    EXPECT_FALSE(rule.pairs(-942));
    EXPECT_TRUE(SizeRule({0}).empty());
}

TEST(SizesCanMatch, SameOrUniformlyScaled) {
    EXPECT_TRUE(sizes_can_match(750, 400, 750, 400));
    EXPECT_TRUE(sizes_can_match(750, 400, 640, 341));  // 341.33
    EXPECT_TRUE(sizes_can_match(750, 400, 640, 342));
    EXPECT_FALSE(sizes_can_match(750, 400, 640, 343));
    EXPECT_TRUE(sizes_can_match(1920, 3, 750, 1));
    EXPECT_TRUE(sizes_can_match(750, 400, 790, 421));  // 421.33
    EXPECT_TRUE(sizes_can_match(750, 400, 751, 401));
    EXPECT_FALSE(sizes_can_match(750, 400, 790, 423));
    EXPECT_FALSE(sizes_can_match(750, 400, 0, 0));
}

using PrintingPictureProbe = FakePictureProbe;

const char* const kPicturePath = "D:\\work\\images\\page_01.jpg";

// The size step of smart mode with the given measures, then the content pass.
struct SmartRun {
    ReplaceResult by_size;
    ReplaceResult result;
};

SmartRun run(PrintingPictureProbe& sizes, int pictures, const std::vector<LinkMeasure>& measures) {
    std::string code;
    for (int n = 1; n <= pictures; ++n) code += "<img src=\"images/page_0" + std::to_string(n) + ".jpg\">\r\n";
    TextArray lines;
    for (std::size_t j = 0; j < measures.size(); ++j) lines.push_back(Text("http://h/" + std::to_string(j) + ".jpg"));
    const LocalPictures local = *find_local_pictures(text_from_utf8(code), text_from_utf8(kPicturePath), sizes);
    const SmartPairing by_size = pair_by_size(local, lines, measures);
    return {.by_size = finish_smart_result(local, by_size),
            .result = finish_smart_result(local, *pair_left_by_content(local, by_size, sizes))};
}

LinkMeasure ok(std::int64_t size, std::optional<PicturePrint> p = std::nullopt) {
    return {.size = size, .failure = DownloadFailure::none, .http_status = 200, .print = std::move(p)};
}

std::string path(int n) { return "D:\\work\\images\\page_0" + std::to_string(n) + ".jpg"; }

TEST(PairLeftByContent, LeavesAResultSizesPairedWholeAsItIs) {
    PrintingPictureProbe sizes;
    sizes.local = {{path(1), 1000}, {path(2), 2942}};
    sizes.local_prints = {{path(1), kA}, {path(2), kB}};
    const SmartRun got = run(sizes, 2, {ok(2000), ok(1000)});
    EXPECT_EQ(got.result.code, got.by_size.code);
    EXPECT_EQ(got.result.message, got.by_size.message);
    EXPECT_EQ(got.result.details, got.by_size.details);
    EXPECT_EQ(got.result.clipboard, got.by_size.clipboard);
    EXPECT_THAT(sizes.local_prints_asked, IsEmpty());
}

TEST(PairLeftByContent, DecodesNoLocalFileWhenNoDownloadHasAPrint) {
    PrintingPictureProbe sizes;
    sizes.local = {{path(1), 1000}, {path(2), 2000}};
    sizes.local_prints = {{path(1), kA}, {path(2), kB}};
    const SmartRun got = run(sizes, 2, {ok(1000), ok(777)});
    EXPECT_EQ(got.result.code, got.by_size.code);
    EXPECT_EQ(got.result.message, got.by_size.message);
    EXPECT_THAT(sizes.local_prints_asked, IsEmpty());
}

TEST(PairLeftByContent, PairsReencodedUploadsAndSaysSo) {
    PrintingPictureProbe sizes;
    sizes.local = {{path(1), 1000}, {path(2), 2000}, {path(3), 3000}};
    sizes.local_prints = {{path(1), kA}, {path(2), kB}, {path(3), print(750, 400, 3)}};
    // Picture 1 pairs by size; 2 and 3 were re-encoded, and their links come in reverse.
    const SmartRun got = run(sizes, 3, {ok(1000), ok(2900, changed(print(750, 400, 3), 1.2)), ok(1800, changed(kB, 0.8))});
    // Only the pictures the size rules left are decoded.
    EXPECT_THAT(sizes.local_prints_asked, UnorderedElementsAre(Text(path(2)), Text(path(3))));
    EXPECT_EQ(got.result.code, Text("<img src=\"http://h/0.jpg\">\r\n<img src=\"http://h/2.jpg\">\r\n"
                                    "<img src=\"http://h/1.jpg\">\r\n"));
    EXPECT_EQ(got.result.links, Text());
    EXPECT_EQ(got.result.pictures_paired(Pairing::by_content), 2u);
    EXPECT_EQ(got.result.pictures[0].pairing, Pairing::by_size);
    EXPECT_EQ(got.result.link_accounts[2].picture, std::optional<std::size_t>(1));
    EXPECT_NE(got.result.message, got.by_size.message);
    EXPECT_NE(text_to_utf8(got.result.message).find("按内容匹配"), std::string::npos);
}

TEST(PairLeftByContent, LeavesAnUncertainLinkWithItsReason) {
    PrintingPictureProbe sizes;
    sizes.local = {{path(1), 1000}, {path(2), 2000}, {path(3), 3000}};
    sizes.local_prints = {{path(1), kA}, {path(2), changed(kA, 2.0)}};  // picture 3 does not decode
    const SmartRun got = run(sizes, 3, {ok(1500, changed(kA, 1.0)), ok(2500, print(750, 400, 3))});
    EXPECT_EQ(got.result.pictures_paired(Pairing::by_content), 0u);
    EXPECT_EQ(got.result.link_accounts[0].unused, LinkUnused::similar_pictures);
    // Its size and its content were both tried, as for picture 3 below.
    EXPECT_EQ(got.result.link_accounts[1].unused, LinkUnused::no_picture_of_size_or_content);
    EXPECT_EQ(got.by_size.link_accounts[1].unused, LinkUnused::no_picture_of_size);
    EXPECT_EQ(got.result.pictures[0].unpaired, PictureUnpaired::similar_pictures);
    EXPECT_EQ(got.result.pictures[1].unpaired, PictureUnpaired::similar_pictures);
    // Its size and its content were both tried.
    EXPECT_EQ(got.result.pictures[2].unpaired, PictureUnpaired::no_link_of_size_or_content);
    EXPECT_EQ(got.by_size.pictures[2].unpaired, PictureUnpaired::no_link_of_size);
    EXPECT_EQ(got.result.links, Text("http://h/0.jpg\r\nhttp://h/1.jpg"));
    EXPECT_NE(text_to_utf8(got.result.details).find("有多张相似的图片，无法确定"), std::string::npos);
}

}  // namespace
}  // namespace kelvane
