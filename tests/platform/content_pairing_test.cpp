// Pairing by content against real pictures: prints of every format and of
// bytes that are no picture, and smart mode over a design cut into slices
// whose uploads a picture space re-encoded, served from 127.0.0.1.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/size_rule.h"
#include "engine/content_pairing.h"
#include "engine/replace_command.h"
#include "platform/body_printer.h"
#include "platform/http_test_support.h"
#include "platform/picture_print_qt.h"
#include "platform/picture_server.h"
#include "platform/system_picture_probe.h"
#include "platform/scratch_folder.h"
#include "support/sliced_design.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using testing::encode;

QImage sample_picture() { return testing::design_slices(300, {90}, 5).front(); }

// A GIF of 2 x 1 pixels, red then blue; Qt writes no GIF.
const std::string kGif("GIF89a\x02\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\xFF"
                       ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0A\x00;",
                       35);

TEST(PrintOfBytes, DecodesEveryFormatAPictureSpaceServes) {
    const QImage picture = sample_picture();
    const std::optional<PicturePrint> original = print_of_image(picture);
    ASSERT_TRUE(original);
    for (const char* format : {"jpeg", "png", "bmp", "webp"}) {
        SCOPED_TRACE(format);
        const std::optional<PicturePrint> print = print_of_bytes(encode(picture, format, 90));
        ASSERT_TRUE(print);
        EXPECT_EQ(print->width, 300);
        EXPECT_EQ(print->height, 90);
        EXPECT_LT(print_distance(*print, *original), 1.0);
    }
    const std::optional<PicturePrint> gif = print_of_bytes(kGif);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->width, 2);
    EXPECT_EQ(gif->cells[0], 255);             // red on the left
    EXPECT_EQ(gif->cells[15 * 3 + 2], 255);    // blue on the right
}

TEST(PrintOfBytes, GivesNothingForBytesThatAreNoWholePicture) {
    const QImage picture = sample_picture();
    const std::string jpeg = encode(picture, "jpeg", 90);
    const std::string png = encode(picture, "png");
    const std::string webp = encode(picture, "webp", 80);
    const std::map<std::string, std::string> cases = {
        {"empty", ""},
        {"html error page", "<!DOCTYPE html><html><body><h1>404 Not Found</h1></body></html>"},
        {"jpeg cut off", jpeg.substr(0, jpeg.size() * 2 / 3)},
        {"jpeg without its end", jpeg.substr(0, jpeg.size() - 2)},
        {"png cut off", png.substr(0, png.size() * 2 / 3)},
        {"webp cut off", webp.substr(0, webp.size() - 10)},
        {"gif without its trailer", kGif.substr(0, kGif.size() - 1)},
        {"picture header, then html", jpeg.substr(0, 20) + "<html></html>"},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_FALSE(print_of_bytes(bytes)) << name;
    }
}

TEST(BodyPrinter, PrintsOnlyABodyNoLocalSizePairsWith) {
    const std::string jpeg = encode(sample_picture(), "jpeg", 90);
    const auto size = static_cast<std::int64_t>(jpeg.size());
    const LinkMeasure fine{.size = size, .failure = DownloadFailure::none, .http_status = 200};
    const auto printed = [&](const std::vector<std::int64_t>& local_sizes, std::int64_t announced,
                             const LinkMeasure& measure) {
        const SizeRule rule(local_sizes);
        BodyBudget budget;
        BodyPrinter printer(rule, budget);
        printer.announced(announced);
        for (std::size_t at = 0; at < jpeg.size(); at += 1000) printer.take(std::string_view(jpeg).substr(at, 1000));
        return printer.take_body(measure).has_value();
    };
    EXPECT_TRUE(printed({1, 2}, -1, fine));
    EXPECT_TRUE(printed({1, 2}, size, fine));
    EXPECT_FALSE(printed({size}, -1, fine));                          // pairs by size
    EXPECT_FALSE(printed({size + kUploadSizeFallback}, size, fine));  // pairs 942 bytes smaller
    EXPECT_FALSE(printed({1}, -1, {.size = size, .failure = DownloadFailure::http_status, .http_status = 404}));
    EXPECT_FALSE(printed({1}, -1, {.size = size + 5, .failure = DownloadFailure::none, .http_status = 200}));
}

// The bodies held at once share one budget: a body it cannot hold gets no
// print, and what a printer held is given back when it ends.
TEST(BodyPrinter, BodiesHeldAtOnceStayWithinTheRunsBudget) {
    const std::string jpeg = encode(sample_picture(), "jpeg", 90);
    const auto size = static_cast<std::int64_t>(jpeg.size());
    const LinkMeasure fine{.size = size, .failure = DownloadFailure::none, .http_status = 200};
    const SizeRule rule({1});
    BodyBudget budget(jpeg.size() + jpeg.size() / 2);
    const auto feed = [&](BodyPrinter& printer, std::int64_t announced) {
        printer.announced(announced);
        for (std::size_t at = 0; at < jpeg.size(); at += 1000) printer.take(std::string_view(jpeg).substr(at, 1000));
    };
    {
        BodyPrinter first(rule, budget);
        BodyPrinter second(rule, budget);
        feed(first, size);
        feed(second, -1);  // no length: it runs out of budget part way
        EXPECT_TRUE(first.take_body(fine).has_value());
        EXPECT_FALSE(second.take_body(fine).has_value());
    }
    BodyPrinter third(rule, budget);  // everything was given back
    feed(third, size);
    EXPECT_TRUE(third.take_body(fine).has_value());
    EXPECT_FALSE(budget.take(jpeg.size() * 2));
}

// A body without a length grows its buffer as it arrives, never past what
// the budget gave it, also when the budget is nearly spent.
TEST(BodyPrinter, BufferGrowsWithinTheBudget) {
    const std::string body = testing::sample_bytes(300'000);
    const SizeRule rule({1});
    for (const std::size_t total : {std::size_t{1'000'000}, std::size_t{300'000}, std::size_t{310'000}}) {
        SCOPED_TRACE(total);
        BodyBudget budget(total);
        BodyPrinter printer(rule, budget);
        printer.announced(-1);
        for (std::size_t at = 0; at < body.size(); at += 7'000) {
            printer.take(std::string_view(body).substr(at, 7'000));
            ASSERT_LE(printer.capacity() + budget.left(), total);
        }
        const std::optional<HeldBody> held =
            printer.take_body({.size = static_cast<std::int64_t>(body.size()), .http_status = 200});
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->bytes(), body);
    }
}

// Section headers of one template, ten titles, several sharing two of four
// characters (物流说明, 尺码说明, 洗涤说明): all 750 x 200 px; and five of
// 750 x 138 px beside five of 750 x 137 px. Uploads scaled to other detail
// widths and to half.
class ScaledTemplateUploads : public ::testing::Test {
protected:
    static std::vector<std::string> files_of(const std::vector<QImage>& slices) {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < slices.size(); ++i) {
            files.push_back(i % 2 == 0 ? encode(slices[i], "jpeg", 92) : encode(slices[i], "png", -1));
        }
        return files;
    }

    void SetUp() override {
        const std::vector<QString> titles = {
            QStringLiteral("售后服务"), QStringLiteral("物流说明"), QStringLiteral("尺码说明"),
            QStringLiteral("产品参数"), QStringLiteral("洗涤说明"), QStringLiteral("模特展示"),
            QStringLiteral("细节展示"), QStringLiteral("温馨提示"), QStringLiteral("品牌故事"),
            QStringLiteral("购物须知")};
        sets_.push_back(files_of(testing::template_slices(750, 200, titles, 308, true)));
        std::vector<QImage> mixed = testing::template_slices(750, 138, {titles.begin(), titles.begin() + 5}, 400);
        for (const QImage& slice : testing::template_slices(750, 137, {titles.begin() + 5, titles.end()}, 400)) {
            mixed.push_back(slice);
        }
        sets_.push_back(files_of(mixed));
    }

    std::vector<std::vector<std::string>> sets_;
};

TEST_F(ScaledTemplateUploads, AnUploadAloneAmongTheOtherSlicesPairsWithNone) {
    const std::vector<testing::Reencoding> ways = {{"jpeg q85 at 640 px", "jpeg", 85, false, 640.0 / 750.0},
                                                   {"webp q75 at 700 px", "webp", 75, false, 700.0 / 750.0},
                                                   {"png at 800 px", "png", -1, false, 800.0 / 750.0},
                                                   {"jpeg q80 at half", "jpeg", 80, false, 0.5}};
    for (std::size_t set = 0; set < sets_.size(); ++set) {
        std::vector<std::optional<PicturePrint>> locals;
        for (const std::string& file : sets_[set]) locals.push_back(print_of_bytes(file));
        for (const testing::Reencoding& how : ways) {
            for (std::size_t i = 0; i < locals.size(); ++i) {
                SCOPED_TRACE("set " + std::to_string(set) + ", " + how.name + ", slice " + std::to_string(i));
                const std::optional<PicturePrint> upload = print_of_bytes(testing::reencode(sets_[set][i], how));
                ASSERT_TRUE(upload);
                std::vector<std::optional<PicturePrint>> others = locals;
                others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
                EXPECT_THAT(pair_by_content(others, {upload}).pairs, ::testing::IsEmpty());

                // Among all the slices it pairs with its own, or is left uncertain.
                for (const ContentPairing::Pair& pair : pair_by_content(locals, {upload}).pairs) {
                    EXPECT_EQ(pair.picture, i);
                }
            }
        }
    }
}

TEST(ScaledBars, AScaledUploadOfBarsThatLookTheSameTakesEither) {
    // Two spacers of one colour and size, and a red bar; one spacer uploaded at 790 px.
    QImage spacer(750, 30, QImage::Format_RGB32);
    spacer.fill(QColor(245, 245, 245));
    QImage bar(750, 30, QImage::Format_RGB32);
    bar.fill(Qt::red);
    const std::vector<std::optional<PicturePrint>> locals = {
        print_of_bytes(encode(spacer, "png", -1)), print_of_bytes(encode(bar, "png", -1)),
        print_of_bytes(encode(spacer, "jpeg", 92))};
    const std::optional<PicturePrint> upload = print_of_bytes(
        testing::reencode(encode(spacer, "png", -1), {"jpeg q85 at 790 px", "jpeg", 85, false, 790.0 / 750.0}));

    const ContentPairing pairing = pair_by_content(locals, {upload});
    ASSERT_EQ(pairing.pairs.size(), 1u);
    EXPECT_NE(pairing.pairs.front().picture, 1u);
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// One design cut into slices and blank slices, saved as local files, with
// uploads a picture space re-encoded, served from 127.0.0.1.
class ReencodedUploads : public ::testing::Test {
protected:
    static constexpr int kBlanks = 3;

    void SetUp() override {
        testing::bypass_proxy_for_loopback();
        // Distinct heights, and two pairs of equal ones whose content differs.
        const std::vector<int> heights = {310, 120, 450, 250, 95, 600, 250, 180, 75, 520,
                                          140, 380, 180, 220, 660, 105, 290, 400, 160, 345};
        slices_ = testing::design_slices(750, heights, 2024);
        for (int b = 0; b < kBlanks; ++b) {
            QImage blank(750, 40, QImage::Format_RGB32);
            blank.fill(Qt::white);
            slices_.push_back(blank);
        }
        const std::vector<testing::Reencoding> ways = testing::reencodings();
        for (std::size_t i = 0; i < slices_.size(); ++i) {
            const bool jpeg = i % 2 == 0;
            names_.push_back("page_" + two_digits(static_cast<int>(i) + 1) + (jpeg ? ".jpg" : ".png"));
            const std::string local =
                jpeg ? encode(slices_[i], "jpeg", 92, "made by a test") : encode(slices_[i], "png", -1, "made by a test");
            std::ofstream(folder_.file(names_[i]), std::ios::binary) << local;
            uploads_.push_back(testing::reencode(local, ways[i % ways.size()]));
            ASSERT_NE(uploads_.back().size(), local.size());
        }
        server_.emplace(
            [this](std::string_view target) -> std::optional<std::string> {
                const std::size_t n = static_cast<std::size_t>(std::atoi(std::string(target.substr(2)).c_str()));
                if (n < 1 || n > uploads_.size()) return std::nullopt;
                return uploads_[n - 1];
            },
            std::chrono::milliseconds(0));
        ASSERT_GT(server_->port(), 0);
    }

    bool blank(std::size_t slice) const { return slice + kBlanks >= slices_.size(); }

    // Smart mode over every slice, with the links of `uploaded` slices in a shuffled order.
    ReplaceResult run(const std::vector<std::size_t>& uploaded) {
        std::string code;
        for (const std::string& name : names_) code += "<img src=\"images/" + name + "\" width=\"750\">\r\n";
        std::vector<std::string> links;
        for (const std::size_t i : uploaded) links.push_back(server_->url("/u" + std::to_string(i + 1)));
        std::shuffle(links.begin(), links.end(), std::mt19937(7));
        std::string list;
        for (const std::string& link : links) list += link + "\r\n";
        SystemPictureProbe sizes(testing::fast_options());
        return run_replace({.code = text_from_utf8(code),
                                 .links = text_from_utf8(list),
                                 .picture_path = text_from_utf8(folder_.file(names_[0])),
                                 .mode = Mode::smart},
                                sizes);
    }

    // The slice whose upload `link` is.
    std::size_t slice_of(const Text& link) const {
        const std::string text = text_to_utf8(link);
        return static_cast<std::size_t>(std::atoi(text.substr(text.rfind("/u") + 2).c_str())) - 1;
    }

    testing::ScratchFolder folder_;
    std::vector<QImage> slices_;
    std::vector<std::string> names_;
    std::vector<std::string> uploads_;
    std::optional<testing::PictureServer> server_;
};

TEST_F(ReencodedUploads, EveryPicturePairsWithItsOwnUpload) {
    std::vector<std::size_t> all(slices_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const ReplaceResult result = run(all);

    ASSERT_EQ(result.pictures.size(), slices_.size());
    EXPECT_EQ(result.pictures_paired(Pairing::by_content), slices_.size());
    EXPECT_EQ(result.links, Text());
    for (std::size_t i = 0; i < result.pictures.size(); ++i) {
        SCOPED_TRACE(names_[i]);
        ASSERT_TRUE(result.pictures[i].link);
        const std::size_t got = slice_of(*result.pictures[i].link);
        // Blank slices of one colour may take one another's links.
        EXPECT_TRUE(got == i || (blank(i) && blank(got))) << "took the upload of slice " << got + 1;
    }
    EXPECT_NE(text_to_utf8(result.message).find("按内容匹配"), std::string::npos);
}

TEST_F(ReencodedUploads, NoSliceTakesTheUploadOfAnother) {
    // Half the slices uploaded: the others have only other slices' uploads to choose from.
    std::vector<std::size_t> half;
    for (std::size_t i = 0; i + kBlanks < slices_.size(); i += 2) half.push_back(i);
    const ReplaceResult result = run(half);

    for (std::size_t i = 0; i < result.pictures.size(); ++i) {
        SCOPED_TRACE(names_[i]);
        if (i % 2 == 0 && !blank(i)) {
            ASSERT_TRUE(result.pictures[i].link);
            EXPECT_EQ(slice_of(*result.pictures[i].link), i);
        } else {
            EXPECT_FALSE(result.pictures[i].link);
        }
    }
}

TEST_F(ReencodedUploads, BytesThatDoNotDecodeNeverPair) {
    // A slice's upload cut short and served whole, and an error page with a success status.
    uploads_[3] = uploads_[3].substr(0, uploads_[3].size() - 300);
    uploads_[5] = "<html><body>图片不存在</body></html>";
    const ReplaceResult result = run({3, 5});
    EXPECT_FALSE(result.pictures[3].link);
    EXPECT_FALSE(result.pictures[5].link);
    ASSERT_EQ(result.link_accounts.size(), 2u);
    for (const LinkAccount& link : result.link_accounts) EXPECT_EQ(link.unused, LinkUnused::no_picture_of_size);
}

}  // namespace
}  // namespace kelvane
