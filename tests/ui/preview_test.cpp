#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include "platform/scoped_env.h"
#include "ui/preview_page.h"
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

// Neither the program's folder nor the cache can be written: nothing is
// opened, and pane 1 says the preview could not be saved.
TEST(PreviewFolder, UnwritableFolderOpensNothingAndSaysSo) {
    ScratchFolder scratch;
    { std::ofstream(scratch.file("plain.txt")) << "a file, not a folder"; }
    const std::string folders[] = {
        scratch.file("plain.txt"),          // the page's parent is a regular file
        scratch.file("missing/deeper"),     // the folder does not exist
    };
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        FakePictureProbe sizes;
        std::vector<Text> opened;
        MainWindow window(WindowServices{
            .picture_probe = sizes,
            .preview_folder = text_from_utf8(folder),
            .preview_fallback_folder = text_from_utf8(scratch.file("plain.txt") + "/cache"),
            .open_file =
                [&opened](const Text& target) {
                    opened.push_back(target);
                    return true;
                },
        });
        set_edit_box_text(*window.findChild<QPlainTextEdit*>(qs("codeBox")), text_from_utf8("<p>中文</p>"));

        auto* preview = window.findChild<QAbstractButton*>(qs("previewButton"));
        ASSERT_NE(preview, nullptr);
        preview->click();

        EXPECT_EQ(opened, std::vector<Text>{});
        auto* bar = window.findChild<StatusBar*>(qs("statusBar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->pane(1)->text(), qs("无法保存预览文件 yl.html，未能预览..."));
        EXPECT_FALSE(std::filesystem::exists(folder + "/yl.html"));
    }
    EXPECT_EQ(file_bytes(scratch.file("plain.txt")), "a file, not a folder");
}

// An installed program's folder is read-only: the page goes to the user's cache.
TEST(PreviewFolder, UnwritableProgramFolderFallsBackToTheCache) {
    ScratchFolder scratch;
    { std::ofstream(scratch.file("plain.txt")) << "a file, not a folder"; }
    const std::string cache = scratch.file("home/.cache/kelvane");  // created on demand
    FakePictureProbe sizes;
    std::vector<Text> opened;
    MainWindow window(WindowServices{
        .picture_probe = sizes,
        .preview_folder = text_from_utf8(scratch.file("plain.txt")),
        .preview_fallback_folder = text_from_utf8(cache),
        .open_file =
                [&opened](const Text& target) {
                    opened.push_back(target);
                    return true;
                },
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
    FakePictureProbe sizes;
    std::vector<Text> opened;
    MainWindow window(WindowServices{
        .picture_probe = sizes,
        .preview_folder = text_from_utf8(folder),
        .preview_fallback_folder = text_from_utf8(scratch.file("cache")),
        .open_file =
                [&opened](const Text& target) {
                    opened.push_back(target);
                    return true;
                },
    });
    set_edit_box_text(*window.findChild<QPlainTextEdit*>(qs("codeBox")), "<p>x</p>");
    window.findChild<QAbstractButton*>(qs("previewButton"))->click();

    EXPECT_EQ(file_bytes(folder + "/yl.html"), "<p>x</p>");
    EXPECT_EQ(opened, std::vector<Text>{text_from_utf8(folder + "/yl.html")});
    EXPECT_FALSE(std::filesystem::exists(scratch.file("cache")));
}

// The browser could not be started: the page is written, and pane 1 says it was not opened.
TEST_F(Preview, OpenerThatFailsIsReported) {
    open_succeeds_ = false;
    paste("codeBox", qs("<p>x</p>"));

    click("previewButton");

    EXPECT_EQ(file_bytes(preview_folder_.path() / "yl.html"), "<p>x</p>");
    EXPECT_EQ(opened_.size(), 1u);
    EXPECT_EQ(pane(1), qs("已保存预览文件，但无法打开默认浏览器，请手动打开 yl.html..."));
}

// The page is written in the charset it declares; the srcs of the pictures
// found beside the picked picture become file URLs in the preview only.
TEST_F(Preview, WritesTheDeclaredCharsetAndPointsAtThePickedPicturesFolder) {
    ScratchFolder design;
    std::filesystem::create_directories(design.path() / "images");
    for (const char* name : {"images/页_01.jpg", "images/页_02.jpg"}) {
        std::ofstream(design.file(name), std::ios::binary) << "picture";
    }
    const std::string picked = design.file("images/页_01.jpg");
    const std::string url_01 = preview_file_url(QString::fromStdString(design.file("images/页_01.jpg")));
    const std::string url_02 = preview_file_url(QString::fromStdString(design.file("images/页_02.jpg")));
    struct Case {
        const char* name;
        bool pick;
        const char* code;
        std::string bytes;  // what yl.html holds, UTF-8 unless named otherwise
    };
    const std::string tail = "<img src=\"http://up/a.jpg\"><img src=\"images/页_09.jpg\">";
    const Case cases[] = {
        {"UTF-8 page, picture picked", true,
         "<meta charset=\"utf-8\"><p>中文</p><img src=\"images/页_01.jpg\"><img src='images/页_02.jpg'>"
         "<img src=\"http://up/a.jpg\"><img src=\"images/页_09.jpg\">",
         "<meta charset=\"utf-8\"><p>中文</p><img src=\"" + url_01 + "\"><img src='" +
             url_02 + "'>" + tail},
        {"UTF-8 named in http-equiv, no picture", false,
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\"><p>中文</p>",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\"><p>中文</p>"},
        // GB18030 bytes of 中文.
        {"GBK page without a picked picture", false,
         "<meta charset=\"gbk\"><p>中文</p><img src=\"images/页_01.jpg\">",
         "<meta charset=\"gbk\"><p>\xD6\xD0\xCE\xC4</p><img src=\"images/\xD2\xB3_01.jpg\">"},
        {"no charset named, picture picked", true, "<p>中文</p><img src=\"images/页_02.jpg\">",
         "<p>\xD6\xD0\xCE\xC4</p><img src=\"" + url_02 + "\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click("smartMode");  // forgets the picked picture
        if (c.pick) {
            script_chooser({text_from_utf8(picked)});
            click("choosePictureButton");
        }
        paste("codeBox", qs(c.code));
        const Text code = code_text();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        click("previewButton");

        EXPECT_EQ(file_bytes(preview_folder_.path() / "yl.html"), c.bytes);
        EXPECT_EQ(code_text(), code);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        EXPECT_EQ(pane(1), qs("已打开默认浏览器预览效果，请观察弹出多页..."));
    }
}

TEST(PreviewCharset, NamesTheCharsetTheCodeDeclares) {
    const struct {
        const char* code;
        const char* charset;
    } cases[] = {
        {"<p>x</p>", "GB18030"},
        {"<meta charset=\"GB2312\">", "GB18030"},
        {"<meta charset=\"utf-8\">", "UTF-8"},
        {"<meta charset='utf-16le'>", "UTF-8"},
        {"<meta http-equiv=\"content-type\" content=\"text/html;charset=big5\">", "big5"},
        {"<meta charset=\"no-such-charset\">", "GB18030"},
        {"<!-- <meta charset=\"utf-8\"> --><p>x</p>", "GB18030"},
        {"\xEF\xBB\xBF<p>x</p>", "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(preview_charset(text_from_utf8(c.code)), c.charset);
    }
    // Past the first 4096 bytes a meta no longer counts.
    EXPECT_EQ(preview_charset(Text(std::string(4096, ' ') + "<meta charset=\"utf-8\">")), "GB18030");
}

// An installed program's folder (/usr/bin) never receives the preview; a
// folder in the user's home does.
TEST(PreviewFolder, OnlyAFolderOfTheUsersOwnTakesThePreview) {
    ScratchFolder home;
    std::filesystem::create_directories(home.path() / "tools/kelvane");
    const ScopedEnv fake_home("HOME", home.path().c_str());
    EXPECT_TRUE(is_users_own_folder(text_from_utf8(home.file("tools/kelvane"))));
    EXPECT_FALSE(is_users_own_folder(Text("/usr/bin")));
    EXPECT_FALSE(is_users_own_folder(Text("/")));
    EXPECT_FALSE(is_users_own_folder(Text()));
}

}  // namespace
}  // namespace kelvane::testing
