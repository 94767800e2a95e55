// The window under conditions a user does not choose: characters outside
// GBK, a clipboard that refuses, a preview nobody can write, pictures that
// are gone by the time of the run, and very large input.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>

#include "platform/http_test_support.h"
#include "platform/local_http_server.h"
#include "platform/system_picture_probe.h"
#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

const char* const kGrinning = "\xF0\x9F\x98\x80";    // U+1F600, four bytes in GB18030: 94 39 FC 36
const char* const kExtensionB = "\xF0\xA0\x80\x80";  // U+20000, four bytes in GB18030: 95 32 82 36

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins UTF-8 pieces; keeps the character constants readable in the cases.
std::string u8(std::initializer_list<std::string> pieces) {
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    return joined;
}

QString with_crlf(QString text) { return text.replace(u'\n', QStringLiteral("\r\n")); }

// The controls of a window the test made itself, found by their object names.
class Controls {
public:
    explicit Controls(MainWindow& window) : window_(window) {}

    void click(const char* name) {
        auto* button = window_.findChild<QAbstractButton*>(qs(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
        // A replace runs on; its result is what the test looks at.
        if (std::string_view(name) == "replaceButton") {
            ASSERT_TRUE(wait_for_replace(window_, std::chrono::minutes(15)));
        }
    }
    void paste(const char* box, const std::string& utf8) {
        auto* edit = window_.findChild<QPlainTextEdit*>(qs(box));
        ASSERT_NE(edit, nullptr) << box;
        edit->setPlainText(QString::fromStdString(utf8));
    }
    QString shown(const char* box) {
        auto* edit = window_.findChild<QPlainTextEdit*>(qs(box));
        return edit ? edit->toPlainText() : QString();
    }
    QString pane(int index) {
        auto* bar = window_.findChild<StatusBar*>(qs("statusBar"));
        return bar && bar->pane(index) ? bar->pane(index)->text() : QString();
    }
    QString path_box() { return QString::fromUtf8(text_to_utf8(window_.picture_path())); }
    Text code_text() {
        auto* edit = window_.findChild<QPlainTextEdit*>(qs("codeBox"));
        return edit ? edit_box_text(*edit) : Text();
    }

private:
    MainWindow& window_;
};

// ---------------------------------------------------------------------------
// Characters outside GBK go through both modes, the clipboard and the
// preview unchanged.

using OutsideGbk = WindowTest;

TEST_F(OutsideGbk, SequenceModeKeepsThemInCodeLinksAndClipboard) {
    const std::string code = u8({"<p>", kGrinning, " 表情 ", kExtensionB, "</p>\n",
                                 "<img src=\"images/", kGrinning, "_01.jpg\" alt=\"", kExtensionB, "\">\n",
                                 "<img src=\"images/", kExtensionB, "_02.jpg\">"});
    const std::string first = u8({"http://img.example.com/", kGrinning, "/a.jpg"});
    const std::string second = u8({"http://img.example.com/", kExtensionB, ".jpg?", kGrinning, "=1"});
    const QString expected = QString::fromStdString(
        u8({"<p>", kGrinning, " 表情 ", kExtensionB, "</p>\n", "<img src=\"", first, "\" alt=\"", kExtensionB,
            "\">\n", "<img src=\"", second, "\">"}));
    click("sequenceMode");
    paste("codeBox", QString::fromStdString(code));
    paste("linkBox", QString::fromStdString(first + "\n" + second));

    ASSERT_TRUE(replace_and_wait());

    EXPECT_EQ(pane(1), qs("替换完成并已复制..."));
    EXPECT_EQ(shown("codeBox"), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), with_crlf(expected));
    EXPECT_EQ(link_text(), Text());
}

TEST_F(OutsideGbk, SmartModeKeepsThemInPathsCodeLinksAndClipboard) {
    // The picked picture's folder and name hold them too.
    const std::string prefix = u8({"/pics/", kGrinning, "/", kExtensionB, "_"});
    const std::string small = u8({"http://img.example.com/", kExtensionB, ".jpg"});
    const std::string large = u8({"http://img.example.com/", kGrinning, ".jpg"});
    sizes_.local = {{text_from_utf8(prefix + "01.jpg").bytes(), 1500},
                    {text_from_utf8(prefix + "02.jpg").bytes(), 4700}};
    sizes_.links = {{text_from_utf8(large).bytes(), 4700}, {text_from_utf8(small).bytes(), 1500}};
    script_chooser({text_from_utf8(prefix + "01.jpg")});
    // Each src names its own file: a name found only by its number would be reported.
    paste("codeBox", QString::fromStdString(u8({"<p>", kGrinning, "</p><img src=\"images/", kExtensionB,
                                                 "_01.jpg\"><img src=\"images/", kExtensionB, "_02.jpg\">"})));
    click("choosePictureButton");
    ASSERT_EQ(path_box(), QString::fromStdString(prefix + "01.jpg"));
    paste("linkBox", QString::fromStdString(large + "\n" + small));

    ASSERT_TRUE(replace_and_wait());

    const QString expected = QString::fromStdString(
        u8({"<p>", kGrinning, "</p><img src=\"", small, "\"><img src=\"", large, "\">"}));
    EXPECT_EQ(pane(1), qs("替换完成并已复制..."));
    EXPECT_EQ(shown("codeBox"), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(shown("linkBox"), QString());
}

TEST_F(OutsideGbk, PreviewHoldsTheirGb18030Bytes) {
    const std::string code = u8({"<p>", kGrinning, kExtensionB, "</p>\n<img alt=\"", kGrinning, "\">"});
    paste("codeBox", QString::fromStdString(code));

    click("previewButton");

    const std::string bytes = file_bytes(preview_folder_.path() / "yl.html");
    EXPECT_EQ(bytes, "<p>\x94\x39\xFC\x36\x95\x32\x82\x36</p>\r\n<img alt=\"\x94\x39\xFC\x36\">");
    EXPECT_EQ(text_to_utf8(Text(bytes)), u8({"<p>", kGrinning, kExtensionB, "</p>\r\n<img alt=\"", kGrinning, "\">"}));
    EXPECT_EQ(pane(1), qs("已打开默认浏览器预览效果，请观察弹出多页..."));
}

// ---------------------------------------------------------------------------
// A clipboard that refuses the text: every command ends saying so, the boxes
// take the run's result, and the clipboard keeps what it held.

class RefusingClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        window_.show();
    }

    FakePictureProbe sizes_;
    ScratchFolder preview_folder_;
    std::vector<Text> offered_;  // every text handed to the clipboard
    MainWindow window_{WindowServices{
        .picture_probe = sizes_,
        .choose_file = [](const Text&) { return std::optional<Text>(Text("/pics/page_01.jpg")); },
        .preview_folder = text_from_utf8(preview_folder_.path().string()),
        .open_file = [](const Text&) { return true; },
        .set_clipboard_text =
            [this](const Text& text) {
                offered_.push_back(text);
                return false;
            },
    }};
    Controls controls_{window_};
};

TEST_F(RefusingClipboard, CommandsSayTheCopyFailed) {
    const std::string code = "<img src=\"images/page_01.jpg\"><img src=\"images/page_02.jpg\">";
    const std::string replaced = "<img src=\"http://img.example.com/1.jpg\"><img src=\"http://img.example.com/2.jpg\">";
    sizes_.local = {{"/pics/page_01.jpg", 100}, {"/pics/page_02.jpg", 200}};
    sizes_.links = {{"http://img.example.com/1.jpg", 100}, {"http://img.example.com/2.jpg", 200}};
    struct Case {
        const char* name;
        std::function<void(Controls&)> prepare;
        const char* button;
        const char* message;
        std::string offered;
    };
    const Case cases[] = {
        {"copy", [](Controls&) {}, "copyCodeButton", "复制失败，剪贴板没有接受内容，请重试...", code},
        {"sequence mode",
         [](Controls& c) {
             c.click("sequenceMode");
             c.paste("linkBox", "http://img.example.com/1.jpg\nhttp://img.example.com/2.jpg");
         },
         "replaceButton", "替换完成，但复制到剪贴板失败，请点“复制 ↑”重试...", replaced},
        {"smart mode",
         [](Controls& c) {
             c.click("smartMode");
             c.click("choosePictureButton");
             c.paste("linkBox", "http://img.example.com/2.jpg\nhttp://img.example.com/1.jpg");
         },
         "replaceButton", "替换完成，但复制到剪贴板失败，请点“复制 ↑”重试...", replaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offered_.clear();
        controls_.paste("codeBox", code);
        c.prepare(controls_);

        controls_.click(c.button);

        EXPECT_EQ(controls_.pane(1), qs(c.message));
        EXPECT_EQ(offered_, std::vector<Text>{Text(c.offered)});
        EXPECT_EQ(controls_.code_text(), Text(c.offered));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
}

// ---------------------------------------------------------------------------
// A preview that cannot be written anywhere: pane 1 says so and nothing is
// opened (an older preview there would show stale code).

TEST(UnwritablePreview, FolderInTheWayOfThePageAndNoCache) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("program");
    std::filesystem::create_directories(folder + "/yl.html/inside");  // a folder where the page belongs
    { std::ofstream(scratch.file("plain.txt")) << "a file, not a folder"; }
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
    Controls controls(window);
    controls.paste("codeBox", "<p>中文</p>");

    controls.click("previewButton");

    EXPECT_EQ(opened, std::vector<Text>{});
    EXPECT_EQ(controls.pane(1), qs("无法保存预览文件 yl.html，未能预览..."));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/yl.html/inside"));
    EXPECT_EQ(file_bytes(scratch.file("plain.txt")), "a file, not a folder");
}

// ---------------------------------------------------------------------------
// Smart mode with real files and downloads, after the picked picture and
// another one were deleted: they keep their srcs, and a link whose download
// fails pairs with neither; both stay where the user can see them.

TEST(DeletedPicture, DeletedPicturesAndAFailedDownloadStayUnpaired) {
    bypass_proxy_for_loopback();
    ScratchFolder folder;
    const std::string picture = sample_bytes(5000);
    // Had the deleted pictures been measured, they would pair with nothing.
    const std::map<std::string, std::size_t> local_sizes = {
        {"page_01.jpg", 777}, {"page_02.jpg", 5000}, {"page_03.jpg", 777}};
    for (const auto& [name, size] : local_sizes) {
        std::ofstream(folder.file(name), std::ios::binary) << picture.substr(0, size);
    }
    RawHttpServer server([&](RawConnection& connection) {
        connection.send("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + picture);
    });
    ASSERT_GT(server.port(), 0);
    const std::string uploaded = server.url("/uploaded.jpg");
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed_port()) + "/gone.jpg";

    SystemPictureProbe sizes(fast_options());
    MainWindow window(WindowServices{
        .picture_probe = sizes,
        .choose_file = [&](const Text&) { return std::optional<Text>(text_from_utf8(folder.file("page_01.jpg"))); },
        .open_file = [](const Text&) { return true; },
    });
    window.show();
    Controls controls(window);
    controls.paste("codeBox",
                   "<img src=\"images/page_01.jpg\"><img src=\"images/page_02.jpg\"><img src=\"images/page_03.jpg\">");
    controls.click("choosePictureButton");
    ASSERT_EQ(controls.path_box(), QString::fromStdString(folder.file("page_01.jpg")));
    std::filesystem::remove(folder.file("page_01.jpg"));
    std::filesystem::remove(folder.file("page_03.jpg"));
    controls.paste("linkBox", uploaded + "\n" + unreachable);

    controls.click("replaceButton");

    const QString expected = QString::fromStdString("<img src=\"images/page_01.jpg\"><img src=\"" + uploaded +
                                                    "\"><img src=\"images/page_03.jpg\">");
    EXPECT_EQ(controls.pane(1), qs("1 条链接下载失败（无法连接，已留在下框）；替换完成并已复制，但有 2 张图片未匹配到链接（已保留原地址）..."));
    EXPECT_EQ(controls.shown("codeBox"), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(controls.shown("linkBox"), QString::fromStdString(unreachable));
    EXPECT_EQ(controls.path_box(), QString::fromStdString(folder.file("page_01.jpg")));
}

// ---------------------------------------------------------------------------
// Very large input through the window: every src replaced, nothing lost.

// `front`, `number` in five digits, `back`.
std::string numbered(const char* front, int number, const char* back) {
    std::string digits = std::to_string(number);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    return front + digits + back;
}

// One row of slice code, about a kilobyte in GB18030, whose src is `src`.
std::string slice_row(int number, const std::string& src) {
    std::string row = "<tr><td><img src=\"" + src + "\" width=\"750\" height=\"300\" alt=\"" +
                      numbered("第", number, "张") + "\"></td><td>";
    for (int i = 0; i < 78; ++i) row += "切片说明文字";
    return row + "</td></tr>\n";
}

std::string link_of(int number) { return numbered("http://img.example.com/u/", number, ".jpg"); }

class LargeInput : public WindowTest {
protected:
    // Sequence mode over `tags` rows of about a kilobyte each and as many links;
    // prints how long the run took.
    void replace_numbered_srcs(int tags) {
        std::string code;
        std::string expected;
        std::string links;
        for (int n = 1; n <= tags; ++n) {
            code += slice_row(n, numbered("images/page_", n, ".jpg"));
            expected += slice_row(n, link_of(n));
            links += link_of(n) + (n < tags ? "\n" : "");
        }
        click("sequenceMode");
        paste("codeBox", QString::fromStdString(code));
        paste("linkBox", QString::fromStdString(links));
        const std::size_t code_bytes = code_text().bytes().size();
        ASSERT_GE(code_bytes, static_cast<std::size_t>(tags) * 1000);

        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(replace_and_wait());
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::cout << "[ measured ] sequence mode, " << tags << " tags in " << code_bytes
                  << " bytes of code: " << elapsed.count() << " ms\n";

        EXPECT_EQ(pane(1), qs("替换完成并已复制..."));
        const QString shown_code = shown("codeBox");
        EXPECT_TRUE(shown_code == QString::fromStdString(expected)) << "the code differs from the expected rewrite";
        for (const int n : {1, tags / 2, tags}) {
            SCOPED_TRACE(n);
            EXPECT_TRUE(shown_code.contains(QString::fromStdString("<img src=\"" + link_of(n) + "\"")));
        }
        EXPECT_TRUE(shown_code.endsWith(QString::fromStdString(slice_row(tags, link_of(tags)))));
        EXPECT_FALSE(shown_code.contains(qs("images/page_")));
        EXPECT_TRUE(QGuiApplication::clipboard()->text() == with_crlf(QString::fromStdString(expected)))
            << "the clipboard differs from the expected rewrite";
        EXPECT_TRUE(link_text() == Text()) << "every link was used: the link box should be empty";
    }
};

TEST_F(LargeInput, ThousandTagsInSequenceMode) { replace_numbered_srcs(1000); }

// 10 MB of code: the edit boxes take the run's texts once, at its end.
TEST_F(LargeInput, TenThousandTagsInSequenceMode) { replace_numbered_srcs(10000); }

}  // namespace
}  // namespace kelvane::testing
