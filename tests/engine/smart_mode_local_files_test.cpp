// Which local file smart mode measures for each picture: its own file first;
// a name built from the picked picture's name and the src's number only when
// the own file is missing, never shared by two srcs, and always said. With no
// file found nothing is downloaded; links already in the code stay as they are.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/replace_command.h"
#include "engine/smart_mode.h"
#include "support/fake_picture_probe.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::FakePictureProbe;
using testing::texts;

const char* const kDone = "替换完成并已复制...";

std::string page(const std::vector<std::string>& srcs) {
    std::string code = "<table width=\"750\">\r\n";
    for (const std::string& src : srcs) code += "<tr><td><img src=\"" + src + "\" alt=\"\"></td></tr>\r\n";
    return code + "</table>";
}

std::string lines(const std::vector<std::string>& each) {
    std::string joined;
    for (std::size_t i = 0; i < each.size(); ++i) joined += (i ? "\r\n" : "") + each[i];
    return joined;
}

std::string up(int n) { return "http://up.example.com/" + std::to_string(n) + ".jpg"; }

ReplaceResult run(const std::string& code, const std::string& links, const std::string& picked, FakePictureProbe& probe,
                  Mode mode = Mode::smart) {
    return run_replace({.code = text_from_utf8(code),
                        .links = text_from_utf8(links),
                        .picture_path = text_from_utf8(picked),
                        .mode = mode},
                       probe);
}

std::string utf8(const Text& text) { return text_to_utf8(text); }

TEST(OwnFileFirst, TwoNumberedFamiliesEachTakeTheirOwnPicture) {
    FakePictureProbe probe;
    probe.local = {{"/d/images/top_01.jpg", 1000},
                   {"/d/images/top_02.jpg", 2000},
                   {"/d/images/side_02.jpg", 3000},
                   {"/d/images/index_01_02.jpg", 4000}};
    probe.links = {{up(1), 1000}, {up(2), 2000}, {up(3), 3000}, {up(4), 4000}};
    const std::vector<std::string> srcs = {"images/top_01.jpg", "images/top_02.jpg", "images/side_02.jpg",
                                           "images/index_01_02.jpg"};

    const ReplaceResult result =
        run(page(srcs), lines({up(3), up(1), up(4), up(2)}), "/d/images/top_01.jpg", probe);

    EXPECT_EQ(utf8(result.code), page({up(1), up(2), up(3), up(4)}));
    EXPECT_EQ(utf8(result.message), kDone);
    EXPECT_EQ(probe.local_paths_asked, texts({"/d/images/top_01.jpg", "/d/images/top_02.jpg", "/d/images/side_02.jpg",
                                              "/d/images/index_01_02.jpg"}));
    const PickedPictureCheck check =
        check_picked_picture(text_from_utf8(page(srcs)), Text("/d/images/top_01.jpg"), [&](const Text& path) {
            return probe.local_size(path);
        });
    EXPECT_EQ(check.own, 4u);
    EXPECT_EQ(check.by_number, 0u);
}

TEST(NumberedGuess, RenamedSlicesAreTakenByNumberAndSaidSo) {
    FakePictureProbe probe;
    probe.local = {{"/d/images/page_01.jpg", 1000}, {"/d/images/page_02.jpg", 2000}, {"/d/images/spacer.gif", 43}};
    probe.links = {{up(1), 1000}, {up(2), 2000}, {up(9), 43}};

    const ReplaceResult result = run(page({"images/index_01.jpg", "images/index_02.jpg", "images/spacer.gif"}),
                                     lines({up(2), up(9), up(1)}), "/d/images/page_01.jpg", probe);

    EXPECT_EQ(utf8(result.code), page({up(1), up(2), up(9)}));
    EXPECT_EQ(utf8(result.message),
              "注意：2 张图片的同名文件不存在，已按编号取用其它名称的本地图片（见提示），请预览核对；替换完成并已复制...");
    EXPECT_EQ(utf8(result.details), "图片 images/index_01.jpg → /d/images/page_01.jpg：同名文件不存在，按编号取用\r\n"
                                    "图片 images/index_02.jpg → /d/images/page_02.jpg：同名文件不存在，按编号取用");
}

TEST(NumberedGuess, IsNeverSharedByTwoSrcs) {
    const struct {
        const char* name;
        std::vector<std::string> srcs;
        std::vector<std::string> want_srcs;
        std::vector<std::string> want_asked;
    } cases[] = {
        {"two missing srcs guess the same file",
         {"images/page_01.jpg", "images/index_02.jpg", "images/detail_02.jpg"},
         {up(1), "images/index_02.jpg", "images/detail_02.jpg"},
         {"/d/images/page_01.jpg", "/d/images/index_02.jpg", "/d/images/detail_02.jpg"}},
        {"a missing src guesses another src's own file",
         {"images/page_01.jpg", "images/index_02.jpg", "images/page_02.jpg"},
         {up(1), "images/index_02.jpg", up(2)},
         {"/d/images/page_01.jpg", "/d/images/index_02.jpg", "/d/images/page_02.jpg"}},
        // The picked folder holds one page_02.jpg: the file of the src in a
        // folder of its name, not of the src in another folder.
        {"two folders under one file name",
         {"images/page_01.jpg", "icons/page_02.jpg", "images/page_02.jpg"},
         {up(1), "icons/page_02.jpg", up(2)},
         {"/d/images/page_01.jpg", "/d/images/page_02.jpg"}},
        {"two spellings of one file",
         {"images/page_01.jpg", "./images/page_02.jpg", "IMAGES\\page_02.jpg?v=1"},
         {up(1), up(2), up(2)},
         {"/d/images/page_01.jpg", "/d/images/page_02.jpg", "/d/images/page_02.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePictureProbe probe;
        probe.local = {{"/d/images/page_01.jpg", 1000}, {"/d/images/page_02.jpg", 2000}};
        probe.links = {{up(1), 1000}, {up(2), 2000}};

        const ReplaceResult result = run(page(c.srcs), lines({up(2), up(1)}), "/d/images/page_01.jpg", probe);

        EXPECT_EQ(utf8(result.code), page(c.want_srcs));
        EXPECT_EQ(probe.local_paths_asked, texts(c.want_asked));
        for (const PictureAccount& picture : result.pictures) EXPECT_FALSE(picture.file_by_number);
    }
}

// A new user pastes another page's code and picks a picture of their own page.
TEST(WrongPagePicked, ThePickAndTheRunSayThePicturesOnlyShareTheirNumbers) {
    FakePictureProbe probe;
    for (int n = 1; n <= 4; ++n) {
        probe.local[text_from_utf8("/d/详情页/详情页_0" + std::to_string(n) + ".jpg").bytes()] = 1000 * n;
        probe.links[up(n)] = 1000 * n;
    }
    std::vector<std::string> srcs;
    for (int n = 1; n <= 5; ++n) srcs.push_back("images/index_0" + std::to_string(n) + ".jpg");
    const std::string picked = text_from_utf8("/d/详情页/详情页_01.jpg").bytes();

    const PickedPictureCheck check = check_picked_picture(text_from_utf8(page(srcs)), Text(picked), [&](const Text& path) {
        return probe.local_size(path);
    });
    EXPECT_EQ(check.total, 5u);
    EXPECT_EQ(check.own, 0u);
    EXPECT_EQ(check.by_number, 4u);
    EXPECT_EQ(utf8(message_pictures_found_by_number(check.own, check.by_number, check.total)),
              "此图片所在文件夹中找到 0/5 张同名图片；4 张只有编号相同，请确认选择的是本代码的切片图片...");

    const ReplaceResult result = run(page(srcs), lines({up(1), up(2), up(3), up(4)}), "/d/详情页/详情页_01.jpg", probe);
    EXPECT_THAT(utf8(result.message), StartsWith("注意：4 张图片的同名文件不存在"));
    EXPECT_THAT(utf8(result.details), HasSubstr("图片 images/index_03.jpg → /d/详情页/详情页_03.jpg"));
}

TEST(NoLocalFile, NothingIsDownloadedAndTheRunSaysSoAtOnce) {
    FakePictureProbe probe;
    probe.links = {{up(1), 1000}, {up(2), 2000}};
    const std::string code = page({"images/index_01.jpg", "images/index_02.jpg", "http://up.example.com/9.jpg"});

    const ReplaceResult result = run(code, lines({up(1), up(2)}), "/elsewhere/cover.jpg", probe);

    EXPECT_EQ(result.outcome, ReplaceResult::Outcome::refused);
    EXPECT_THAT(probe.links_asked, IsEmpty());
    EXPECT_EQ(utf8(result.message),
              "此图片所在文件夹中没有找到代码中的图片（0/2），未下载链接，请确认选择的是本代码的切片图片...");
    EXPECT_EQ(utf8(result.details), "图片 images/index_01.jpg：未替换，本地图片不存在或无法读取\r\n"
                                    "图片 images/index_02.jpg：未替换，本地图片不存在或无法读取");
    EXPECT_FALSE(result.clipboard);

    // Code whose pictures are all links already: nothing to look for either.
    FakePictureProbe none;
    const ReplaceResult done = run(page({up(1), "//cdn.example.com/a.jpg"}), up(2), "/d/images/page_01.jpg", none);
    EXPECT_EQ(done.outcome, ReplaceResult::Outcome::refused);
    EXPECT_EQ(utf8(done.message), "代码中没有需要替换的本地图片，2 张已是网络图片...");
    EXPECT_THAT(none.local_paths_asked, IsEmpty());
    EXPECT_THAT(none.links_asked, IsEmpty());
}

TEST(NoPicturePaired, SaysSoPlainlyAndLeavesTheClipboard) {
    FakePictureProbe probe;
    probe.local = {{"/d/images/page_01.jpg", 1000}, {"/d/images/page_02.jpg", 2000}};
    probe.links = {{up(1), 77}, {up(2), 88}};
    const std::string code = page({"images/page_01.jpg", "images/page_02.jpg"});

    const ReplaceResult result = run(code, lines({up(1), up(2)}), "/d/images/page_01.jpg", probe);

    EXPECT_EQ(utf8(result.code), code);
    EXPECT_FALSE(result.clipboard);
    EXPECT_EQ(utf8(result.message), "没有一张图片匹配到链接（2 张图片、2 条链接，原因见提示），代码和剪贴板未改动...");
    EXPECT_EQ(utf8(result.links), lines({up(1), up(2)}));
}

// First run with one upload missing, then a second run with only that upload.
TEST(ReRun, SmartModeLeavesTheLinksInTheCodeAsTheyAreAndPairsTheRest) {
    FakePictureProbe probe;
    const std::vector<std::string> srcs = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"};
    for (int n = 1; n <= 3; ++n) {
        probe.local["/d/images/page_0" + std::to_string(n) + ".jpg"] = 1000 * n;
        probe.links[up(n)] = 1000 * n;
    }
    const std::string code = page(srcs) + "<div style=\"background:url(images/page_03.jpg)\"></div>";

    const ReplaceResult first = run(code, lines({up(3), up(1)}), "/d/images/page_01.jpg", probe);
    ASSERT_EQ(utf8(first.code), page({up(1), "images/page_02.jpg", up(3)}) +
                                    "<div style=\"background:url(" + up(3) + ")\"></div>");

    probe.local_paths_asked.clear();
    probe.links_asked.clear();
    const ReplaceResult second = run(utf8(first.code), up(2), "/d/images/page_01.jpg", probe);

    EXPECT_EQ(utf8(second.code), page({up(1), up(2), up(3)}) + "<div style=\"background:url(" + up(3) + ")\"></div>");
    EXPECT_EQ(utf8(second.message), "2 张已是网络图片（未改动）；其余替换完成并已复制...");
    EXPECT_EQ(utf8(second.details), "");
    EXPECT_EQ(probe.local_paths_asked, texts({"/d/images/page_02.jpg"}));
    EXPECT_EQ(probe.links_asked, texts({up(2)}));
}

// The whole list pasted again: the lines the code holds are set aside before
// any pairing and leave the link box; a background still local keeps its src,
// since the line its img took is never measured again.
TEST(ReRun, SmartModeWithTheWholeListAgain) {
    FakePictureProbe probe;
    for (int n = 1; n <= 3; ++n) {
        probe.local["/d/images/page_0" + std::to_string(n) + ".jpg"] = 1000 * n;
        probe.links[up(n)] = 1000 * n;
    }
    const std::string half_done = page({up(1), "images/page_02.jpg", up(3)}) + "<td background=\"images/page_03.jpg\">";

    const ReplaceResult result = run(half_done, lines({up(1), up(2), up(3)}), "/d/images/page_01.jpg", probe);

    EXPECT_EQ(utf8(result.code), page({up(1), up(2), up(3)}) + "<td background=\"images/page_03.jpg\">");
    EXPECT_EQ(utf8(result.links), "");
    EXPECT_EQ(probe.links_asked, texts({up(2)}));
    EXPECT_EQ(utf8(result.message), "2 张已是网络图片（未改动），2 条链接代码中已有（已移出下框）；"
                                    "其余替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）...");
    EXPECT_EQ(utf8(result.details), "图片 images/page_03.jpg：未替换，没有大小相同的链接");
}

TEST(ReRun, SequenceModeWithTheWholeListAgainGivesTheFreshResult) {
    FakePictureProbe probe;
    const std::string code = page({"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"});
    const std::string all = lines({up(1), up(2), up(3)});
    const ReplaceResult fresh = run(code, all, "", probe, Mode::sequence);
    const ReplaceResult first = run(code, lines({up(1), up(2)}), "", probe, Mode::sequence);

    const ReplaceResult second = run(utf8(first.code), all, "", probe, Mode::sequence);

    EXPECT_EQ(utf8(fresh.code), page({up(1), up(2), up(3)}));
    EXPECT_EQ(second.code, fresh.code);
    EXPECT_EQ(utf8(second.message), "2 张已是网络图片（未改动），2 条链接代码中已有（已移出下框）；其余替换完成并已复制...");
}

// A page with one cell background whose upload was pasted among the slices'.
TEST(SequenceMode, WarnsWhenTheLinksSeemToIncludeTheBackgrounds) {
    std::vector<std::string> srcs;
    std::vector<std::string> links;
    for (int n = 1; n <= 8; ++n) {
        srcs.push_back("images/page_0" + std::to_string(n) + ".jpg");
        links.push_back(up(n));
    }
    const std::string code = "<table background=\"images/bg.jpg\">" + page(srcs) + "</table>";
    FakePictureProbe probe;

    const ReplaceResult eight = run(code, lines(links), "", probe, Mode::sequence);
    links.push_back(up(9));
    const ReplaceResult nine = run(code, lines(links), "", probe, Mode::sequence);

    EXPECT_THAT(utf8(eight.message), StartsWith("替换完成并已复制；另有 1 处背景等图片引用未替换"));
    EXPECT_EQ(utf8(nine.message),
              "注意：链接数正好等于图片加背景等图片引用的数量，链接中似乎包含背景图片，第一张背景图之后的链接都会错位，"
              "请改用按智能模式；替换完成并已复制，但链接 9 条、图片 8 张，数量不符，有 1 条链接未用上（已留在下框）；"
              "另有 1 处背景等图片引用未替换，请用按智能模式...");
}

}  // namespace
}  // namespace kelvane
