// The code's own sizes as a witness: the width and height an img's code gives
// it, read as a browser lays the img out, against the pixels of the picture
// placed in it. A picture of another shape means the code may be another
// page's, and the run says so before anything about success.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/picture_refs.h"
#include "engine/replace_command.h"
#include "engine/size_witness.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::FakePictureProbe;

std::optional<DeclaredSize> declared(const std::string& img) {
    const std::vector<PictureRef> srcs = find_img_srcs(Text(img));
    if (srcs.size() != 1) {
        ADD_FAILURE() << img;
        return std::nullopt;
    }
    return srcs[0].declared;
}

TEST(DeclaredSize, IsReadAsABrowserLaysTheImgOut) {
    using Size = std::optional<DeclaredSize>;
    const struct {
        const char* img;
        Size want;
    } cases[] = {
        {R"(<img src="a.jpg" width="750" height="300">)", DeclaredSize{750, 300}},
        {R"(<IMG SRC=a.jpg HEIGHT=300 WIDTH=750>)", DeclaredSize{750, 300}},
        {R"(<img src="a.jpg" width=" 750px " height="187.5">)", DeclaredSize{750, 187.5}},
        {R"(<img src="a.jpg" style="width: 750px; height: 300PX">)", DeclaredSize{750, 300}},
        {R"(<img src="a.jpg" style="display:block;width:750px !important;height:300px">)", DeclaredSize{750, 300}},
        // CSS overrides the attribute, one dimension at a time.
        {R"(<img src="a.jpg" width="790" height="300" style="width:750px">)", DeclaredSize{750, 300}},
        {R"(<img src="a.jpg" width="750" height="300" style="max-width:100%;min-height:10px">)", DeclaredSize{750, 300}},
        // Say nothing about shape: one side, a percentage, a keyword, zero, no number.
        {R"(<img src="a.jpg" width="750">)", std::nullopt},
        {R"(<img src="a.jpg" style="width:750px">)", std::nullopt},
        {R"(<img src="a.jpg" width="100%" height="300">)", std::nullopt},
        {R"(<img src="a.jpg" width="750" height="300" style="height:auto">)", std::nullopt},
        {R"(<img src="a.jpg" width="750" height="300" style="width:100%">)", std::nullopt},
        {R"(<img src="a.jpg" style="width:20em;height:300px">)", std::nullopt},
        {R"(<img src="a.jpg" width="0" height="0">)", std::nullopt},
        {R"(<img src="a.jpg" width="" height="auto">)", std::nullopt},
        {R"(<img src="a.jpg">)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.img);
        EXPECT_EQ(declared(c.img), c.want);
    }
}

TEST(FitsDeclaredSize, KeepsTheShapeWithinRounding) {
    const struct {
        const char* name;
        DeclaredSize code;
        PixelSize picture;
        bool fits;
    } cases[] = {
        {"the slice's own size", {750, 420}, {750, 420}, true},
        {"a picture twice as large shown at half its size", {750, 420}, {1500, 840}, true},
        {"a 2x picture of an odd height, rounded", {750, 420}, {1500, 841}, true},
        {"a pixel off by rounding", {750, 419}, {790, 441}, true},
        {"shown larger, its own sides rounded", {750, 250}, {100, 33}, true},
        {"a 1 x 1 spacer stretched", {750, 20}, {1, 1}, true},
        {"a one-pixel rule stretched", {750, 2}, {750, 1}, true},
        {"an old version's height", {750, 300}, {750, 420}, false},
        {"another template's width", {790, 420}, {750, 420}, false},
        {"two pixels off", {750, 138}, {750, 140}, false},
        {"squeezed from 2x", {750, 300}, {1500, 840}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fits_declared_size(c.code, c.picture), c.fits);
    }
}

// Ten slices of 750 px: the pasted code is an old version of the page, whose
// slices 2 to 10 were cut at other heights; the picked pictures are this
// version's, and their uploads pair by size as usual.
struct OldVersion {
    OldVersion() {
        for (int n = 1; n <= 10; ++n) {
            code += "<img src=\"images/page_" + two_digits(n) + ".png\" width=\"750\" height=\"" +
                    std::to_string(old_height(n)) + "\">\r\n";
            probe.local[file(n)] = 40'000 + 1'000 * n;
            probe.pixel_sizes[file(n)] = PixelSize{.width = 750, .height = height(n)};
            probe.links[up(n)] = 40'000 + 1'000 * n;
            links += up(n) + "\r\n";
        }
    }
    static int height(int n) { return 300 + 12 * n; }
    static int old_height(int n) { return n == 1 ? height(n) : 280 + 9 * n; }
    static std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
    static std::string file(int n) { return "/d/images/page_" + two_digits(n) + ".png"; }
    static std::string up(int n) { return "https://img.example.com/p/" + std::to_string(n) + ".png"; }

    ReplaceResult run() {
        return run_replace({.code = Text(code),
                            .links = Text(links),
                            .picture_path = Text(file(1)),
                            .mode = Mode::smart},
                           probe);
    }

    std::string code;
    std::string links;
    FakePictureProbe probe;
};

TEST(SizeWitness, AnOldVersionOfThePageIsToldBeforeAnySuccess) {
    OldVersion page;
    const ReplaceResult result = page.run();

    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::replaced);
    EXPECT_EQ(result.pictures_without_link(), 0u);
    EXPECT_EQ(text_to_utf8(result.message),
              "注意：9 张图片与代码中写的宽高不符，代码可能属于另一个网页，请核对（见提示）；替换完成并已复制...");
    const std::string details = text_to_utf8(result.details);
    EXPECT_THAT(details, HasSubstr("图片 images/page_02.png：代码写 750×298，图片是 750×324"));
    EXPECT_THAT(details, HasSubstr("图片 images/page_10.png：代码写 750×370，图片是 750×420"));
    EXPECT_THAT(details, Not(HasSubstr("page_01.png")));
    EXPECT_FALSE(result.pictures[0].size_mismatch);
    EXPECT_EQ(result.pictures[1].size_mismatch,
              (SizeMismatch{.code = {750, 298}, .picture = {750, 324}, .of_download = false}));
}

TEST(SizeWitness, CodeOfThisVersionIsDoneAsUsual) {
    OldVersion page;
    for (int n = 1; n <= 10; ++n) page.probe.pixel_sizes[OldVersion::file(n)] = PixelSize{750, OldVersion::old_height(n)};
    EXPECT_EQ(text_to_utf8(page.run().message), "替换完成并已复制...");
}

// A pair by content: the local slice fits the code, the upload it paired
// with shows another shape.
TEST(SizeWitness, APairByContentIsCheckedAgainstWhatItsLinkShows) {
    FakePictureProbe probe;
    probe.local = {{"/d/images/page_01.png", 52'000}};
    probe.pixel_sizes = {{"/d/images/page_01.png", PixelSize{750, 420}}};
    LocalPictures local;
    local.tags = find_img_srcs(Text(R"(<img src="images/page_01.png" width="750" height="420">)"));
    local.picture_of_tag = {0};
    local.pictures = {{.src = Text("images/page_01.png"), .local_path = Text("/d/images/page_01.png")}};
    local.sizes = {52'000};
    PicturePrint shown;
    shown.width = 750;
    shown.height = 300;
    SmartPairing pairing;
    pairing.pictures = local.pictures;
    pairing.pictures[0].link = Text("https://img.example.com/p/1.jpg");
    pairing.pictures[0].pairing = Pairing::by_content;
    pairing.links = {{.link = Text("https://img.example.com/p/1.jpg"), .picture = 0,
                      .measure = {.size = 31'000, .http_status = 200, .print = shown}}};

    const std::optional<SmartPairing> witnessed = witness_code_sizes(local, pairing, probe);

    ASSERT_TRUE(witnessed);
    EXPECT_EQ(witnessed->pictures[0].size_mismatch,
              (SizeMismatch{.code = {750, 420}, .picture = {750, 300}, .of_download = true}));
    ReplaceResult result;
    result.pictures = witnessed->pictures;
    EXPECT_THAT(text_to_utf8(result_details(result)),
                HasSubstr("图片 images/page_01.png：代码写 750×420，链接的图片是 750×300"));
    EXPECT_EQ(text_to_utf8(size_mismatch_text({.code = {375, 187.5}, .picture = {750, 420}})),
              "代码写 375×187.5，图片是 750×420");
}

}  // namespace
}  // namespace kelvane
