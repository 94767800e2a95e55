// Files dropped on the window with real drag-enter and drop events: pages
// fill the code box (and pick the picture their first local src names),
// pictures become the picked picture, links files fill the link box; files
// that cannot be loaded leave everything as it was and say why.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <QMimeData>
#include <QUrl>

#include "platform/qt_text.h"
#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

// A tab-indented slice page in UTF-8 that says so.
const char* const kUtf8Page =
    "<html><head><meta charset=\"utf-8\"><title>切片</title></head>\n"
    "<body>\n<table>\n\t<tr>\n\t\t<td><img src=\"images/切片_01.jpg\" width=\"750\"></td>\n\t</tr>\n</table>\n"
    "</body></html>\n";
// The same kind of page in GBK with no charset named: 中文 and 切片.
const char* const kGbkPage = "<td><img src=\"pic/p_01.jpg\">\xD6\xD0\xCE\xC4</td>\r\n<td>\xC7\xD0\xC6\xAC</td>";
// A page in UTF-8 with no charset named, as editors save it today: 首页.
const char* const kUtf8PageWithoutMeta = "<title>\xE9\xA6\x96\xE9\xA1\xB5</title><td><img src=\"pic/p_01.jpg\"></td>";

struct File {
    std::string name;  // inside the scratch folder, UTF-8
    std::string content;
    std::uintmax_t size = 0;  // when set, a file of this many bytes of no content
};

class DropTest : public WindowTest {
protected:
    using WindowTest::WindowTest;

    void make_files(const std::vector<File>& files) {
        for (const File& file : files) {
            const std::filesystem::path path = std::filesystem::path(folder_.file(file.name));
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << file.content;
            if (file.size > 0) std::filesystem::resize_file(path, file.size);
        }
    }
    QString path_of(const std::string& name) { return QString::fromStdString(folder_.file(name)); }

    // "codeBox" or "linkBox" drops on that box's viewport, anything else on the window.
    QWidget* target(const char* where) {
        const std::string name = where;
        if (name == "codeBox" || name == "linkBox") return find<QPlainTextEdit>(where)->viewport();
        return &window_;
    }

    bool drop_files(const std::vector<std::string>& names, const char* where) {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& name : names) urls.append(QUrl::fromLocalFile(path_of(name)));
        data.setUrls(urls);
        data.setText(urls.front().toString());  // as file managers also offer
        return drop_on(target(where), data);
    }

    ScratchFolder folder_;
};

TEST_F(DropTest, EachKindOfFileLandsWhereItBelongs) {
    make_files({
        {"页面/index.html", kUtf8Page},
        {"页面/images/切片_01.jpg", "jpeg"},
        {"gbk.html", kGbkPage},
        {"utf8.html", kUtf8PageWithoutMeta},
        {"pics/page_03.PNG", "png"},
        {"links.txt", "http://img.example.com/1.jpg\r\nhttp://img.example.com/2.jpg\r\n"},
        {"big.html", "", 20 * 1024 * 1024 + 1},
        {"binary.htm", std::string("GIF89a\x01\0\x01\0\0\0", 12)},
        {"bad-utf8.html", "<meta charset=utf-8><td>\xD6\xD0\xCE\xC4</td>"},
        {"notes.doc", "doc"},
    });
    const char* const kOldCode = "旧的切片代码";
    const char* const kOldLinks = "http://img.example.com/old.jpg";
    struct Case {
        const char* what;
        std::vector<std::string> dropped;
        const char* where;
        bool sequence_mode;
        const char* code;      // what the code box shows afterwards; null: unchanged
        const char* links;     // the link box; null: unchanged
        const char* picture;   // the picked picture, inside the folder; empty: none
        const char* message;
    };
    const Case cases[] = {
        {"UTF-8 page with a meta charset, picture next to it", {"页面/index.html"}, "codeBox", false, kUtf8Page,
         nullptr, "页面/images/切片_01.jpg", "已载入切片代码：index.html，已识别到图片路径，请按说明操作..."},
        {"GBK page without a charset, on the window", {"gbk.html"}, "window", false,
         "<td><img src=\"pic/p_01.jpg\">中文</td>\n<td>切片</td>", nullptr, "",
         "已载入切片代码：gbk.html（未注明编码，已按 GB18030 读取），请任意选择一张切片图片，以便软件识别图片路径..."},
        {"UTF-8 page without a charset", {"utf8.html"}, "codeBox", true, "<title>首页</title><td><img src=\"pic/p_01.jpg\"></td>",
         nullptr, "", "已载入切片代码：utf8.html（未注明编码，已按 UTF-8 读取）..."},
        {"page on the link box goes to the code box", {"页面/index.html"}, "linkBox", false, kUtf8Page, nullptr,
         "页面/images/切片_01.jpg", "已载入切片代码：index.html，已识别到图片路径，请按说明操作..."},
        {"page in sequence mode picks nothing", {"页面/index.html"}, "codeBox", true, kUtf8Page, nullptr, "",
         "已载入切片代码：index.html..."},
        {"picture anywhere", {"pics/page_03.PNG"}, "linkBox", false, nullptr, nullptr, "pics/page_03.PNG",
         "已识别到图片路径，请按说明操作..."},
        {"picture in sequence mode: where the preview looks", {"pics/page_03.PNG"}, "window", true, nullptr, nullptr,
         "", "已识别到切片图片所在文件夹，预览和配对核对页将显示本地切片..."},
        {"links file on the link box", {"links.txt"}, "linkBox", false, nullptr,
         "http://img.example.com/1.jpg\nhttp://img.example.com/2.jpg\n", "", "已载入图片链接：links.txt..."},
        {"links file elsewhere", {"links.txt"}, "codeBox", false, nullptr, nullptr, "",
         "链接文件请拖到下面的“已上传的图片链接”框中..."},
        {"too large", {"big.html"}, "codeBox", false, nullptr, nullptr, "",
         "文件太大（超过 20 MB），未载入：big.html..."},
        {"binary file", {"binary.htm"}, "codeBox", false, nullptr, nullptr, "", "无法识别文件编码，未载入：binary.htm..."},
        {"invalid in its named charset", {"bad-utf8.html"}, "window", false, nullptr, nullptr, "",
         "无法识别文件编码，未载入：bad-utf8.html..."},
        {"missing file", {"gone.html"}, "codeBox", false, nullptr, nullptr, "", "无法读取文件，未载入：gone.html..."},
        {"unsupported file", {"notes.doc"}, "codeBox", false, nullptr, nullptr, "",
         "只能拖入网页（.html）、切片图片或链接文件（.txt）..."},
        {"the first supported file of several", {"notes.doc", "gbk.html", "links.txt"}, "codeBox", false,
         "<td><img src=\"pic/p_01.jpg\">中文</td>\n<td>切片</td>", nullptr, "",
         "已载入切片代码：gbk.html（未注明编码，已按 GB18030 读取），请任意选择一张切片图片，以便软件识别图片路径..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        click("smartMode");  // forgets the picked picture
        if (c.sequence_mode) click("sequenceMode");
        paste("codeBox", qs(kOldCode));
        paste("linkBox", qs(kOldLinks));
        set_pane(1, "-");

        EXPECT_TRUE(drop_files(c.dropped, c.where));

        EXPECT_EQ(shown("codeBox"), qs(c.code ? c.code : kOldCode));
        EXPECT_EQ(shown("linkBox"), qs(c.links ? c.links : kOldLinks));
        EXPECT_EQ(path_box(), *c.picture ? path_of(c.picture) : QString());
        EXPECT_EQ(pane(1), qs(c.message));
        EXPECT_EQ(enabled("replaceButton"), c.sequence_mode || *c.picture);
    }
}

TEST_F(DropTest, ADroppedPictureIsPickedAsIfChosen) {
    make_files({{"pics/page_01.jpg", "jpeg"}});
    script_chooser({std::nullopt});
    ASSERT_TRUE(drop_files({"pics/page_01.jpg"}, "codeBox"));

    // The chooser opens on the dropped picture, and Cancel keeps it.
    click("choosePictureButton");
    EXPECT_EQ(chooser_shown_.back(), from_qstring(path_of("pics/page_01.jpg")));
    EXPECT_EQ(path_box(), path_of("pics/page_01.jpg"));
    EXPECT_TRUE(enabled("replaceButton"));
}

// A page picked in the file dialog is read as a dropped page: the code box
// takes it and the picture its first local src names is picked. Cancel after
// it keeps that picture, never the page.
TEST_F(DropTest, APagePickedInTheFileDialogLoadsAsADroppedPage) {
    make_files({{"新建文件夹 (2)/详情页.html", kUtf8Page}, {"新建文件夹 (2)/images/切片_01.jpg", "jpeg"}});
    const Text page = from_qstring(path_of("新建文件夹 (2)/详情页.html"));
    script_chooser({page, std::nullopt});
    paste("codeBox", qs("旧的切片代码"));

    click("choosePictureButton");
    EXPECT_EQ(shown("codeBox"), qs(kUtf8Page));
    EXPECT_EQ(path_box(), path_of("新建文件夹 (2)/images/切片_01.jpg"));
    EXPECT_EQ(pane(1), qs("已载入切片代码：详情页.html，已识别到图片路径，请按说明操作..."));
    EXPECT_TRUE(enabled("replaceButton"));

    click("choosePictureButton");
    EXPECT_EQ(path_box(), path_of("新建文件夹 (2)/images/切片_01.jpg"));
    EXPECT_EQ(shown("codeBox"), qs(kUtf8Page));
}

// A dropped page's folder is where the preview finds its pictures, in
// sequence mode too, where no picture is picked.
TEST_F(DropTest, PreviewOfADroppedPageShowsItsPictures) {
    make_files({{"页面/index.html", kUtf8Page}, {"页面/images/切片_01.jpg", "jpeg"}});
    click("sequenceMode");
    ASSERT_TRUE(drop_files({"页面/index.html"}, "codeBox"));

    click("previewButton");

    std::ifstream in(preview_folder_.path() / "yl.html", std::ios::binary);
    const std::string preview((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string picture_url = preview_file_url(path_of("页面/images/切片_01.jpg"));
    std::string want = kUtf8Page;
    want.replace(want.find("images/切片_01.jpg"), std::string_view("images/切片_01.jpg").size(), picture_url);
    EXPECT_EQ(preview, std::string(QString::fromStdString(want).replace(u'\n', QStringLiteral("\r\n")).toStdString()));
    EXPECT_EQ(shown("codeBox"), QString::fromStdString(kUtf8Page)) << "the code box keeps the page as it was";
}

TEST_F(DropTest, TextDragsStayWithTheBoxes) {
    paste("codeBox", QString());
    QMimeData text;
    text.setText(qs("<td>拖入的文字</td>"));
    ASSERT_TRUE(drop_on(find<QPlainTextEdit>("codeBox")->viewport(), text));
    EXPECT_EQ(shown("codeBox"), qs("<td>拖入的文字</td>"));

    // A web link is text to the box, not a file to load.
    paste("linkBox", QString());
    QMimeData web;
    web.setUrls({QUrl(qs("http://img.example.com/1.jpg"))});
    web.setText(qs("http://img.example.com/1.jpg"));
    ASSERT_TRUE(drop_on(find<QPlainTextEdit>("linkBox")->viewport(), web));
    EXPECT_EQ(shown("linkBox"), qs("http://img.example.com/1.jpg"));
}

// Sizes for smart mode whose link measuring waits until the run is cancelled.
class StalledSizes : public PictureProbe {
public:
    std::int64_t local_size(const Text&) override { return 100; }
    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray&, const SizeRule&,
                                                          const Progress&, const std::atomic<bool>& cancel) override {
        while (!cancel.load()) std::this_thread::sleep_for(5ms);
        return std::nullopt;
    }
};

struct StalledSizesHolder {
    StalledSizes stalled;
};

class DropDuringReplace : private StalledSizesHolder, public DropTest {
protected:
    DropDuringReplace() : DropTest(stalled) {}
};

TEST_F(DropDuringReplace, FileDropsAreRefusedWhileAReplaceRuns) {
    make_files({{"index.html", "<img src=\"new_01.jpg\">"}, {"new_01.jpg", "jpeg"}, {"links.txt", "http://x/2.jpg"}});
    const QString code = qs("<td><img src=\"images/page_01.jpg\"></td>");
    paste("codeBox", code);
    paste("linkBox", qs("http://img.example.com/1.jpg"));
    script_chooser({text_from_utf8("/pictures/page_01.jpg")});
    click("choosePictureButton");
    click("replaceButton");
    ASSERT_TRUE(window_.replace_running());

    for (const char* where : {"codeBox", "linkBox", "window"}) {
        SCOPED_TRACE(where);
        EXPECT_FALSE(drop_files({"index.html"}, where));
        EXPECT_FALSE(drop_files({"new_01.jpg"}, where));
    }
    EXPECT_FALSE(drop_files({"links.txt"}, "linkBox"));
    EXPECT_EQ(shown("codeBox"), code);
    EXPECT_EQ(shown("linkBox"), qs("http://img.example.com/1.jpg"));
    EXPECT_EQ(path_box(), qs("/pictures/page_01.jpg"));
    window_.close();  // cancels the run
}

}  // namespace
}  // namespace kelvane::testing
