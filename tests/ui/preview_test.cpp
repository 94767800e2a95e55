#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Preview = WindowTest;

TEST_F(Preview, WritesTheCodeAsGb18030AndOpensIt) {
    const std::filesystem::path page = preview_folder_.path() / "yl.html";
    const Text page_path = text_from_utf8(page.string());
    struct Run {
        const char* code;    // as pasted, UTF-8
        std::string bytes;   // the preview file afterwards
    };
    const Run runs[] = {
        {"<p>中文</p>\n<img src=\"images/page_01.jpg\">",
         "<p>\xD6\xD0\xCE\xC4</p>\r\n<img src=\"images/page_01.jpg\">"},
        {"短", "\xB6\xCC"},  // overwritten, never appended
        {"", ""},            // emptied to 0 bytes
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.code);
        paste("codeBox", qs(run.code));
        set_pane(1, "-");
        opened_.clear();

        click("previewButton");

        ASSERT_TRUE(std::filesystem::exists(page));
        EXPECT_EQ(std::filesystem::file_size(page), run.bytes.size());
        EXPECT_TRUE(file_bytes(page) == run.bytes);
        EXPECT_EQ(opened_, std::vector<Text>{page_path});
        EXPECT_EQ(pane(1), qs("已打开默认浏览器预览效果，请观察弹出多页..."));
    }
}

// Neither the program's folder nor the cache can be written.
TEST(PreviewFolder, UnwritableFolderStillOpensAndShowsTheMessage) {
    ScratchFolder scratch;
    { std::ofstream(scratch.file("plain.txt")) << "a file, not a folder"; }
    const std::string folders[] = {
        scratch.file("plain.txt"),          // the page's parent is a regular file
        scratch.file("missing/deeper"),     // the folder does not exist
    };
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        FakePictureSizes sizes;
        std::vector<Text> opened;
        MainWindow window(WindowServices{
            .picture_sizes = sizes,
            .preview_folder = text_from_utf8(folder),
            .preview_fallback_folder = text_from_utf8(scratch.file("plain.txt") + "/cache"),
            .open_file = [&opened](const Text& target) { opened.push_back(target); },
        });
        set_edit_box_text(*window.findChild<QPlainTextEdit*>(qs("codeBox")), text_from_utf8("<p>中文</p>"));

        auto* preview = window.findChild<QAbstractButton*>(qs("previewButton"));
        ASSERT_NE(preview, nullptr);
        preview->click();

        EXPECT_EQ(opened, std::vector<Text>{text_from_utf8(folder + "/yl.html")});
        auto* bar = window.findChild<StatusBar*>(qs("statusBar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->pane(1)->text(), qs("已打开默认浏览器预览效果，请观察弹出多页..."));
        EXPECT_FALSE(std::filesystem::exists(folder + "/yl.html"));
    }
    EXPECT_EQ(file_bytes(scratch.file("plain.txt")), "a file, not a folder");
}

// An installed program's folder is read-only: the page goes to the user's cache.
TEST(PreviewFolder, UnwritableProgramFolderFallsBackToTheCache) {
    ScratchFolder scratch;
    { std::ofstream(scratch.file("plain.txt")) << "a file, not a folder"; }
    const std::string cache = scratch.file("home/.cache/kelvane");  // created on demand
    FakePictureSizes sizes;
    std::vector<Text> opened;
    MainWindow window(WindowServices{
        .picture_sizes = sizes,
        .preview_folder = text_from_utf8(scratch.file("plain.txt")),
        .preview_fallback_folder = text_from_utf8(cache),
        .open_file = [&opened](const Text& target) { opened.push_back(target); },
    });
    auto* preview = window.findChild<QAbstractButton*>(qs("previewButton"));
    ASSERT_NE(preview, nullptr);
    auto* bar = window.findChild<StatusBar*>(qs("statusBar"));
    ASSERT_NE(bar, nullptr);

    for (const char* code : {"<p>中文</p>", "短"}) {  // the second run overwrites the first
        SCOPED_TRACE(code);
        set_edit_box_text(*window.findChild<QPlainTextEdit*>(qs("codeBox")), text_from_utf8(code));
        opened.clear();
        preview->click();

        EXPECT_EQ(file_bytes(cache + "/yl.html"), text_from_utf8(code).bytes());
        EXPECT_EQ(opened, std::vector<Text>{text_from_utf8(cache + "/yl.html")});
        EXPECT_EQ(bar->pane(1)->text(), qs("已打开默认浏览器预览效果，请观察弹出多页..."));
    }
}

// A writable program folder is used as before and the cache is left alone.
TEST(PreviewFolder, WritableProgramFolderDoesNotTouchTheCache) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("program");
    std::filesystem::create_directories(folder);
    FakePictureSizes sizes;
    std::vector<Text> opened;
    MainWindow window(WindowServices{
        .picture_sizes = sizes,
        .preview_folder = text_from_utf8(folder),
        .preview_fallback_folder = text_from_utf8(scratch.file("cache")),
        .open_file = [&opened](const Text& target) { opened.push_back(target); },
    });
    set_edit_box_text(*window.findChild<QPlainTextEdit*>(qs("codeBox")), "<p>x</p>");
    window.findChild<QAbstractButton*>(qs("previewButton"))->click();

    EXPECT_EQ(file_bytes(folder + "/yl.html"), "<p>x</p>");
    EXPECT_EQ(opened, std::vector<Text>{text_from_utf8(folder + "/yl.html")});
    EXPECT_FALSE(std::filesystem::exists(scratch.file("cache")));
}

}  // namespace
}  // namespace kelvane::testing
