#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include "engine/picture_refs.h"
#include "platform/scoped_env.h"
#include "ui/preview_page.h"
#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A preview page split into the code and the note at its foot, the note's
// character references read; the note is empty when there is none.
struct PreviewParts {
    std::string code;
    std::string note;  // UTF-8
};

PreviewParts preview_parts(const std::string& page) {
    const std::size_t note_at = page.find("\r\n<div style=\"position:fixed");
    if (note_at == std::string::npos) return {page, ""};
    const std::size_t text_at = page.find('>', note_at) + 1;
    QString note = QString::fromLatin1(page.substr(text_at, page.find("</div>", text_at) - text_at));
    const QRegularExpression reference(QStringLiteral("&#x([0-9A-F]+);"));
    for (QRegularExpressionMatch m = reference.match(note); m.hasMatch(); m = reference.match(note)) {
        note.replace(m.capturedStart(), m.capturedLength(), QString(QChar(m.captured(1).toUInt(nullptr, 16))));
    }
    return {page.substr(0, note_at), note.toStdString()};
}

const char* const kNoneFound = "已打开预览，但找不到代码中的 1 张本地图片：请把一张切片图片或切片网页拖到窗口上，再点“预览”...";
const char* const kNoneFoundNote =
    "Kelvane：找不到代码中的 1 张本地图片，所以显示为破图。请把一张切片图片（或切片网页）拖到 Kelvane 窗口上，再点“预览”。";
const char* const kOpened = "已打开默认浏览器预览效果，请观察弹出多页...";

using Preview = WindowTest;

// A NUL in the code box is shown as the mark the preview holds in its place, and pane 1 says so.
TEST_F(Preview, ANulInTheCodeIsMarkedAndTold) {
    paste("codeBox", qs("<p>页头</p>") + QChar(u'\0') + qs("<p>页尾</p>"));

    click("previewButton");

    // U+FFFD in GB18030 between the two paragraphs: nothing after the NUL is lost.
    EXPECT_EQ(preview_parts(file_bytes(preview_folder_.path() / "yl.html")).code,
              "<p>\xD2\xB3\xCD\xB7</p>\x84\x31\xA4\x37<p>\xD2\xB3\xCE\xB2</p>");
    EXPECT_EQ(pane(1), qs("注意：框中有 1 个无法处理的字符（如空字符 NUL），已换成 \uFFFD；") + qs(kOpened));
}

TEST_F(Preview, WritesTheCodeAsGb18030AndOpensIt) {
    const std::filesystem::path page = preview_folder_.path() / "yl.html";
    const Text page_path = text_from_utf8(page.string());
    struct Run {
        const char* code;     // as pasted, UTF-8
        std::string bytes;    // the preview file afterwards, before its note
        const char* note;     // the note at its foot; empty: none
        const char* message;  // pane 1's
    };
    const Run runs[] = {
        // No slice picked or dropped: the picture is not found, and both the page and pane 1 say so.
        {"<p>中文</p>\n<img src=\"images/page_01.jpg\">", "<p>\xD6\xD0\xCE\xC4</p>\r\n<img src=\"images/page_01.jpg\">",
         kNoneFoundNote, kNoneFound},
        {"短", "\xB6\xCC", "", kOpened},  // overwritten, never appended
        {"", "", "", kOpened},            // emptied to 0 bytes
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.code);
        paste("codeBox", qs(run.code));
        set_pane(1, "-");
        opened_.clear();

        click("previewButton");

        ASSERT_TRUE(std::filesystem::exists(page));
        const PreviewParts written = preview_parts(file_bytes(page));
        EXPECT_EQ(written.code, run.bytes);
        EXPECT_EQ(written.note, run.note);
        EXPECT_EQ(opened_, std::vector<Text>{page_path});
        EXPECT_EQ(pane(1), qs(run.message));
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
    // The full path, as the system writes it.
    const QString path = QDir::toNativeSeparators(QString::fromStdString((preview_folder_.path() / "yl.html").string()));
    EXPECT_EQ(pane(1), qs("已保存预览文件，但无法打开默认浏览器，请手动打开 ") + path + qs("..."));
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
        std::string bytes;  // what yl.html holds before its note, UTF-8 unless named otherwise
        const char* note;   // the note at its foot; empty: none
        const char* message;
    };
    const std::string tail = "<img src=\"http://up/a.jpg\"><img src=\"images/页_09.jpg\">";
    const char* const one_missing = "Kelvane：代码中的 3 张本地图片有 1 张找不到，显示为破图。";
    const Case cases[] = {
        // GB18030 bytes of 中文; the note in character references reads the same in any charset.
        {"GBK page before any picture was picked", false,
         "<meta charset=\"gbk\"><p>中文</p><img src=\"images/页_01.jpg\">",
         "<meta charset=\"gbk\"><p>\xD6\xD0\xCE\xC4</p><img src=\"images/\xD2\xB3_01.jpg\">", kNoneFoundNote, kNoneFound},
        {"UTF-8 page, picture picked", true,
         "<meta charset=\"utf-8\"><p>中文</p><img src=\"images/页_01.jpg\"><img src='images/页_02.jpg'>"
         "<img src=\"http://up/a.jpg\"><img src=\"images/页_09.jpg\">",
         "<meta charset=\"utf-8\"><p>中文</p><img src=\"" + url_01 + "\"><img src='" +
             url_02 + "'>" + tail, one_missing, "已打开预览，但代码中有 1/3 张本地图片找不到（显示为破图）..."},
        {"UTF-8 named in http-equiv, no picture", false,
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\"><p>中文</p>",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\"><p>中文</p>", "", kOpened},
        {"no charset named, picture picked", true, "<p>中文</p><img src=\"images/页_02.jpg\">",
         "<p>\xD6\xD0\xCE\xC4</p><img src=\"" + url_02 + "\">", "", kOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click("smartMode");  // forgets smart mode's picked picture; the preview still knows the slice
        if (c.pick) {
            script_chooser({text_from_utf8(picked)});
            click("choosePictureButton");
        }
        paste("codeBox", qs(c.code));
        const Text code = code_text();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        click("previewButton");

        const PreviewParts written = preview_parts(file_bytes(preview_folder_.path() / "yl.html"));
        EXPECT_EQ(written.code, c.bytes);
        EXPECT_EQ(written.note, c.note);
        EXPECT_EQ(code_text(), code);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        EXPECT_EQ(pane(1), qs(c.message));
    }
}

// Every kind of reference points at its file in the preview, srcset
// candidates included, in a folder named as Windows names a second new
// folder; each file URL stays whole wherever it stands (unquoted CSS url(),
// srcset, attribute values in any quotes) and names the file.
TEST_F(Preview, EveryKindOfReferencePointsAtItsFileWrittenSafely) {
    ScratchFolder design;
    const std::string images = design.file("新建文件夹 (2)/images/");
    std::filesystem::create_directories(images);
    const char* const files[] = {"page_01.jpg", "page_02.jpg", "s_03@2x.jpg", "a&b_04.jpg", "x#1 50%_05.jpg",
                                 "it's (6)_06.jpg", "big_07.jpg"};
    for (const char* name : files) std::ofstream(images + name, std::ios::binary) << "picture";
    script_chooser({text_from_utf8(images + "page_01.jpg")});
    click("choosePictureButton");
    paste("codeBox",
          qs("<style>.top{background:url(images/page_01.jpg)} .q{background:url( 'images/x%231%2050%25_05.jpg' )}</style>\n"
             "<img src=\"images/page_02.jpg\" srcset=\"images/page_02.jpg 1x,images/s_03@2x.jpg 2x\">\n"
             "<picture><source srcset=\"images/s_03@2x.jpg\"><img src=images/a&amp;b_04.jpg></picture>\n"
             "<td background='images/page_01.jpg' style=\"background:url(images/page_02.jpg)\">\n"
             "<img src=\"images/it's (6)_06.jpg\"><a href=\"images/big_07.jpg\">查看大图</a>\n"
             "<img src=\"http://up/a.jpg\"><img src=\"images/missing_09.jpg\">"));
    const std::vector<PictureRef> before = find_picture_refs(code_text());

    click("previewButton");

    // The reader takes only local references of most kinds: the file URLs are
    // read with their scheme turned into a folder name, then given it back.
    std::string page = file_bytes(preview_folder_.path() / "yl.html");
    for (std::size_t at = page.find("file:///"); at != std::string::npos; at = page.find("file:///", at)) {
        page.replace(at, 8, "file~/");
    }
    std::vector<PictureRef> after = find_picture_refs(Text(page));
    for (PictureRef& ref : after) {
        if (ref.value.bytes().starts_with("file~/")) ref.value = Text("file:///" + ref.value.bytes().substr(6));
    }
    ASSERT_EQ(after.size(), before.size()) << page;
    const std::string wants[] = {"page_01.jpg", "x#1 50%_05.jpg", "page_02.jpg", "page_02.jpg", "s_03@2x.jpg",
                                 "s_03@2x.jpg", "a&b_04.jpg", "page_01.jpg", "page_02.jpg", "it's (6)_06.jpg",
                                 "big_07.jpg"};
    ASSERT_EQ(after.size(), std::size(wants) + 2);
    for (std::size_t i = 0; i < std::size(wants); ++i) {
        SCOPED_TRACE(wants[i]);
        const std::string url = after[i].value.bytes();
        EXPECT_TRUE(url.starts_with("file:///")) << url;
        EXPECT_EQ(url.find_first_of(" ()'\"#&,"), std::string::npos) << url;
        EXPECT_EQ(after[i].kind, before[i].kind);
        const QString file = QUrl::fromEncoded(QByteArray::fromStdString(url)).toLocalFile();
        EXPECT_EQ(file.toStdString(), images + wants[i]);
    }
    EXPECT_EQ(after[std::size(wants)].value, Text("http://up/a.jpg"));
    EXPECT_EQ(after[std::size(wants) + 1].value, Text("images/missing_09.jpg"));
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

}  // namespace
}  // namespace kelvane::testing
