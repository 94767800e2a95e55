// Smart mode over measurements that end in any order, report progress or are
// stopped part way.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/replace_command.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using testing::FakePictureProbe;

const char* const kPicturePath = "/work/images/page_01.jpg";

// Slice code with one row per src; every row holds width="750", so the digits
// 0, 5 and 7 stand in the code from the start.
std::string rows(const std::vector<std::string>& srcs) {
    std::string code = "<table width=\"750\">\r\n";
    for (const auto& src : srcs) code += "<tr><td><img src=\"" + src + "\" alt=\"\"></td></tr>\r\n";
    return code + "</table>";
}

std::string lines(const std::vector<std::string>& each) {
    std::string joined;
    for (std::size_t i = 0; i < each.size(); ++i) joined += (i ? "\r\n" : "") + each[i];
    return joined;
}

std::string page(int number) {
    const std::string digits = std::to_string(number);
    return "images/page_" + std::string(digits.size() < 2 ? 1 : 0, '0') + digits + ".jpg";
}
std::string local(int number) { return "/work/" + page(number); }
std::string link(int number) { return "http://img.example.com/p" + std::to_string(number) + ".jpg"; }

// Measures the links in a scrambled order, one at a time, and reports after
// each; gives the sizes in line order, as a concurrent measurement does.
class ScrambledPictureProbe : public FakePictureProbe {
public:
    explicit ScrambledPictureProbe(unsigned seed) : seed_(seed) {}

    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& links, const SizeRule&,
                                                          const Progress& progress, const std::atomic<bool>&) override {
        std::vector<std::size_t> order(links.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(seed_));
        std::vector<LinkMeasure> sizes(links.size());
        if (progress) progress(0, links.size());
        for (std::size_t done = 0; done < order.size(); ++done) {
            sizes[order[done]] = measure_link(links[order[done]]);
            if (progress) progress(done + 1, links.size());
        }
        return sizes;
    }

private:
    unsigned seed_;
};

struct Input {
    const char* name = "";
    std::string code = "";
    std::string links = "";
    std::map<std::string, std::int64_t> local_sizes = {};
    std::map<std::string, std::int64_t> link_sizes = {};

    friend void PrintTo(const Input& input, std::ostream* out) { *out << input.name; }
};

Input with_sizes(Input input, FakePictureProbe& sizes) {
    sizes.local = input.local_sizes;
    sizes.links = input.link_sizes;
    return input;
}

ReplaceResult run(const Input& input, FakePictureProbe& sizes) {
    with_sizes(input, sizes);
    return run_replace({.code = text_from_utf8(input.code),
                             .links = text_from_utf8(input.links),
                             .picture_path = text_from_utf8(kPicturePath),
                             .mode = Mode::smart},
                            sizes);
}

// Forty pictures of sizes that repeat, and their links in a shuffled order
// with a failed download and an empty line among them.
Input many_pictures() {
    Input input;
    input.name = "FortyPicturesShuffled";
    std::vector<std::string> srcs;
    std::vector<std::string> links;
    std::mt19937 random(7);
    for (int i = 1; i <= 40; ++i) {
        srcs.push_back(page(i));
        const std::int64_t size = 20000 + static_cast<std::int64_t>(random() % 12) * 1000;
        input.local_sizes[local(i)] = size;
        input.link_sizes[link(i)] = i % 9 == 0 ? size - 942 : size;
        links.push_back(link(i));
    }
    input.link_sizes.erase(link(13));
    links.push_back("");
    std::shuffle(links.begin(), links.end(), random);
    input.code = rows(srcs);
    input.links = lines(links);
    return input;
}

const std::vector<Input> kInputs = {
    {.name = "ShuffledLinks",
     .code = rows({page(1), page(2), page(3)}),
     .links = lines({link(3), link(1), link(2)}),
     .local_sizes = {{local(1), 1200}, {local(2), 3400}, {local(3), 5600}},
     .link_sizes = {{link(1), 1200}, {link(2), 3400}, {link(3), 5600}}},
    {.name = "DuplicateLinks",
     .code = rows({page(1), page(2), page(3)}),
     .links = lines({link(2), link(1), link(2), link(1)}),
     .local_sizes = {{local(1), 1200}, {local(2), 3400}, {local(3), 3400}},
     .link_sizes = {{link(1), 1200}, {link(2), 3400}}},
    {.name = "EmptyLinesAndATrailingBreak",
     .code = rows({page(1), page(2), page(3)}),
     .links = "\r\n" + lines({link(1), "", link(2), "", link(3)}) + "\r\n",
     .local_sizes = {{local(1), 1200}, {local(3), 5600}},
     .link_sizes = {{link(1), 1200}, {link(3), 5600}}},
    {.name = "FailedDownloadsAndMissingFiles",
     .code = rows({page(1), page(2), page(3), page(4)}),
     .links = lines({link(4), link(9), link(1), link(8)}),
     .local_sizes = {{local(1), 1200}, {local(4), 4300}},
     .link_sizes = {{link(1), 1200}, {link(4), 4300}}},
    {.name = "FailedDownloadWithoutAZeroInTheCode",
     .code = "<img src=\"images/page_01.jpg\"><img src=\"images/page_02.jpg\">",
     .links = lines({link(9), link(1), link(2)}),
     .local_sizes = {{local(1), 942}, {local(2), 3411}},
     .link_sizes = {{link(1), 942}, {link(2), 3411}}},
    {.name = "EqualSizesFillInCodeOrder",
     .code = rows({page(1), page(2), page(3)}),
     .links = lines({link(3), link(2), link(1)}),
     .local_sizes = {{local(1), 2000}, {local(2), 2000}, {local(3), 2000}},
     .link_sizes = {{link(1), 2000}, {link(2), 2000}, {link(3), 2000}}},
    {.name = "SizeFallback",
     .code = rows({page(1), page(2)}),
     .links = lines({link(2), link(1)}),
     .local_sizes = {{local(1), 52311}, {local(2), 3400}},
     .link_sizes = {{link(1), 52311 - 942}, {link(2), 3400}}},
    {.name = "MarkersThatArePrefixesOfOthers",
     .code = rows({page(1), page(2), page(3)}),
     .links = lines({link(3), link(2), link(1)}),
     .local_sizes = {{local(1), 12000}, {local(2), 1200}, {local(3), 120}},
     .link_sizes = {{link(1), 12000}, {link(2), 1200}, {link(3), 120}}},
    {.name = "MoreLinksThanPictures",
     .code = rows({page(1)}),
     .links = lines({link(2), link(1), link(3)}),
     .local_sizes = {{local(1), 1200}},
     .link_sizes = {{link(1), 1200}, {link(2), 1200}, {link(3), 77}}},
    many_pictures(),
};

class MeasuringOrderTest : public ::testing::TestWithParam<Input> {};

TEST_P(MeasuringOrderTest, AnyOrderOfMeasuringEndsLikeOneAfterAnother) {
    const Input& input = GetParam();
    FakePictureProbe in_turn;
    const ReplaceResult expected = run(input, in_turn);
    ASSERT_EQ(expected.outcome, ReplaceResult::Outcome::replaced) << "the run must complete";

    for (const unsigned seed : {1U, 2U, 3U}) {
        SCOPED_TRACE(seed);
        ScrambledPictureProbe scrambled(seed);
        const ReplaceResult outcome = run(input, scrambled);
        EXPECT_EQ(outcome.outcome, expected.outcome);
        EXPECT_EQ(outcome.code, expected.code);
        EXPECT_EQ(outcome.links, expected.links);
        EXPECT_EQ(outcome.clipboard, expected.clipboard);
        EXPECT_EQ(outcome.message, expected.message);
        // Every line is downloaded once, duplicates and empty lines included.
        EXPECT_THAT(scrambled.links_asked, UnorderedElementsAreArray(in_turn.links_asked));
    }
}

INSTANTIATE_TEST_SUITE_P(SmartMode, MeasuringOrderTest, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmartModeProgressTest, ProgressFollowsTheMeasuringAndTheResultEndsWithTheUsualMessage) {
    FakePictureProbe sizes;
    sizes.local = {{local(1), 1200}, {local(3), 5600}};
    sizes.links = {{link(1), 1200}, {link(3), 5600}};
    std::vector<Text> messages;
    RunHooks hooks{.progress = [&messages](const Text& message) { messages.push_back(message); }};

    // The second tag has no src: it is no picture, and nothing is read for it.
    const ReplaceResult result = run_replace({.code = Text(rows({page(1), "", page(3)})),
                                                   .links = Text(lines({link(3), link(1)})),
                                                   .picture_path = Text(kPicturePath),
                                                   .mode = Mode::smart},
                                                  sizes, hooks);

    std::vector<Text> expected;
    for (const char* message : {"正在读取本地图片 1/2...", "正在读取本地图片 2/2...", "正在下载图片 0/2...",
                                "正在下载图片 1/2...", "正在下载图片 2/2..."}) {
        expected.push_back(text_from_utf8(message));
    }
    EXPECT_THAT(messages, ElementsAreArray(expected));
    EXPECT_EQ(result.message, text_from_utf8("替换完成并已复制..."));
    EXPECT_EQ(result.code, Text(rows({link(1), "", link(3)})));
}

// A measurement stopped part way, or one that breaks its promise of one size per line.
class IncompletePictureProbe : public FakePictureProbe {
public:
    explicit IncompletePictureProbe(std::optional<std::vector<LinkMeasure>> answer) : answer_(std::move(answer)) {}
    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray&, const SizeRule&,
                                                          const Progress&, const std::atomic<bool>&) override {
        return answer_;
    }

private:
    std::optional<std::vector<LinkMeasure>> answer_;
};

TEST(SmartModeStoppedTest, RunWithoutEverySizeChangesNothing) {
    const std::optional<std::vector<LinkMeasure>> answers[] = {std::nullopt, std::vector<LinkMeasure>{{.size = 1200}}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer ? "one size for two lines" : "stopped");
        IncompletePictureProbe sizes(answer);
        sizes.local = {{local(1), 1200}, {local(2), 3400}};

        const ReplaceResult result = run_replace({.code = Text(rows({page(1), page(2)})),
                                                       .links = Text(lines({link(1), link(2)})),
                                                       .picture_path = Text(kPicturePath),
                                                       .mode = Mode::smart},
                                                      sizes);

        EXPECT_EQ(result.outcome, ReplaceResult::Outcome::cancelled);
        EXPECT_EQ(result.clipboard, std::nullopt);
    }
}

TEST(SmartModeStoppedTest, CancelDuringTheLocalFilesReadsNoMoreAndChangesNothing) {
    FakePictureProbe sizes;
    sizes.local = {{local(1), 1200}, {local(2), 3400}};
    std::atomic<bool> cancel(false);
    RunHooks hooks{.progress = [&cancel](const Text&) { cancel.store(true); }, .cancel = &cancel};

    const ReplaceResult result = run_replace({.code = Text(rows({page(1), page(2)})),
                                                   .links = Text(link(1)),
                                                   .picture_path = Text(kPicturePath),
                                                   .mode = Mode::smart},
                                                  sizes, hooks);

    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::cancelled);
    EXPECT_THAT(sizes.local_paths_asked, IsEmpty());
    EXPECT_THAT(sizes.links_asked, IsEmpty());
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// Every link's size pairs with nothing and has a print, so every picture is
// decoded; the first decode cancels the run.
class CancellingDecoder : public FakePictureProbe {
public:
    explicit CancellingDecoder(std::atomic<bool>& cancel) : cancel_(cancel) {}

    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& links, const SizeRule&, const Progress&,
                                                          const std::atomic<bool>&) override {
        PicturePrint print;
        print.width = 750;
        print.height = 400;
        return std::vector<LinkMeasure>(links.size(), LinkMeasure{.size = 5, .http_status = 200, .print = print});
    }
    std::optional<PicturePrint> local_print(const Text&) override {
        ++decoded;
        cancel_.store(true);
        return std::nullopt;
    }

    std::atomic<int> decoded{0};

private:
    std::atomic<bool>& cancel_;
};

TEST(SmartModeStoppedTest, CancelDuringPairingByContentDecodesNoMoreAndChangesNothing) {
    std::atomic<bool> cancel(false);
    CancellingDecoder sizes(cancel);
    std::vector<std::string> srcs;
    std::vector<std::string> links;
    for (int n = 1; n <= 40; ++n) {
        srcs.push_back(page(n));
        links.push_back(link(n));
        sizes.local[local(n)] = 1000 + n;
    }

    const ReplaceResult result = run_replace({.code = Text(rows(srcs)),
                                                   .links = Text(lines(links)),
                                                   .picture_path = Text(kPicturePath),
                                                   .mode = Mode::smart},
                                                  sizes, RunHooks{.cancel = &cancel});

    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::cancelled);
    EXPECT_EQ(result.clipboard, std::nullopt);
    // Each decoding thread stops after the file it was on.
    EXPECT_LE(sizes.decoded.load(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

// A decoding thread that throws, on whichever thread it runs, ends the run
// with that exception, as a throw on the run's own thread does.
class ThrowingDecoder : public CancellingDecoder {
public:
    using CancellingDecoder::CancellingDecoder;
    std::optional<PicturePrint> local_print(const Text& path) override {
        if (text_to_utf8(path).ends_with("07.jpg")) throw std::runtime_error("unreadable picture");
        return std::nullopt;
    }
};

TEST(SmartModeStoppedTest, ExceptionWhileDecodingLocalPicturesReachesTheCaller) {
    std::atomic<bool> never(false);
    ThrowingDecoder sizes(never);
    std::vector<std::string> srcs;
    std::vector<std::string> links;
    for (int n = 1; n <= 40; ++n) {
        srcs.push_back(page(n));
        links.push_back(link(n));
        sizes.local[local(n)] = 1000 + n;
    }
    const ReplaceRequest request{
        .code = Text(rows(srcs)), .links = Text(lines(links)), .picture_path = Text(kPicturePath), .mode = Mode::smart};
    EXPECT_THROW(run_replace(request, sizes), std::runtime_error);
}

}  // namespace
}  // namespace kelvane
