// The check page through the window: a click on pane 1 or F2 writes the last
// run's page beside the preview and hands it to the browser; before a run,
// after a refusal and after a cancelled run they do nothing.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include <QDir>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include "platform/scratch_folder.h"
#include "ui/page_files.h"
#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

const char* const kHint = "点击（或按 F2）查看配对核对页";
const char* const kNoSlices = "配对核对页找不到本地切片：请把一张切片图片或切片网页拖到窗口上，再按 F2...";

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sizes from tables, except that smart mode's downloads wait until the run is cancelled.
class StallingProbe : public FakePictureProbe {
public:
    std::optional<std::vector<LinkMeasure>> measure_links(const TextArray& lines, const SizeRule& rule,
                                                          const Progress& progress,
                                                          const std::atomic<bool>& cancel) override {
        if (!stall) return FakePictureProbe::measure_links(lines, rule, progress, cancel);
        while (!cancel.load()) std::this_thread::sleep_for(5ms);
        return std::nullopt;
    }
    std::atomic<bool> stall = false;
};

struct StallingProbeHolder {
    StallingProbe probe;
};

class CheckPage : protected StallingProbeHolder, public WindowTest {
protected:
    CheckPage() : WindowTest(probe) {}

    std::filesystem::path page_file() const { return preview_folder_.path() / "pairs.html"; }
    Text page_path() const { return text_from_utf8(page_file().string()); }

    QLabel* message_pane() {
        auto* bar = find<StatusBar>("statusBar");
        return bar ? const_cast<QLabel*>(bar->pane(1)) : nullptr;
    }
    void click_message() {
        QLabel* pane = message_pane();
        ASSERT_NE(pane, nullptr);
        const QPointF at(100, 10);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, pane->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(pane, &event);
        }
    }
    void press_f2() { press_key(find<QWidget>("codeBox"), Qt::Key_F2); }
    QString tool_tip() { return message_pane() ? message_pane()->toolTip() : QString(); }

    // Neither way opens or writes anything, and nothing says it would.
    void expect_no_page() {
        opened_.clear();
        const QString before = pane(1);
        click_message();
        press_f2();
        EXPECT_TRUE(opened_.empty());
        EXPECT_FALSE(std::filesystem::exists(page_file()));
        EXPECT_EQ(pane(1), before);
        EXPECT_FALSE(tool_tip().contains(qs(kHint))) << tool_tip().toStdString();
        EXPECT_EQ(message_pane()->cursor().shape(), Qt::ArrowCursor);
    }

    void sequence_run(const char* links) {
        click("sequenceMode");
        paste("codeBox", qs("<img src=\"images/p_01.jpg\"><img src=\"images/p_02.jpg\">"));
        paste("linkBox", qs(links));
        ASSERT_TRUE(replace_and_wait());
    }
};

TEST_F(CheckPage, NothingBeforeARunOrAfterARefusal) {
    expect_no_page();

    paste("codeBox", qs("<p>没有图片</p>"));
    paste("linkBox", qs("http://up.example/1.jpg"));
    click("sequenceMode");
    click("replaceButton");
    EXPECT_EQ(pane(1), qs("软件无法识别切片代码，请检查上面的代码是否为切片代码..."));
    expect_no_page();
}

// A smart run whose slices lie in a folder named as users name them: the page
// shows each slice found, from a URL that leads back to it, beside its link;
// the missing slice and the failed link stand out. Pane 1 keeps its message.
TEST_F(CheckPage, ClickAndF2OpenTheLastRunsPageBesideThePreview) {
    ScratchFolder pictures;
    const std::filesystem::path folder = pictures.path() / "新建文件夹 (2)" / "#1 100%";
    std::filesystem::create_directories(folder);
    std::set<QString> slice_files;
    for (int n = 1; n <= 3; ++n) {
        const std::filesystem::path file = folder / ("page_0" + std::to_string(n) + ".jpg");
        std::ofstream(file, std::ios::binary) << "slice " << n;
        probe.local[text_from_utf8(file.string()).bytes()] = 1000 * n;
        probe.links["http://up.example/" + std::to_string(n) + ".jpg"] = 1000 * n;
        slice_files.insert(QString::fromStdString(file.string()));
    }
    paste("codeBox", qs("<img src=\"images/page_01.jpg\"><img src=\"images/page_02.jpg\">"
                        "<img src=\"images/page_03.jpg\"><img src=\"images/page_04.jpg\">"));
    paste("linkBox", qs("http://up.example/3.jpg\nhttp://up.example/9.jpg\nhttp://up.example/1.jpg\n"
                        "http://up.example/2.jpg"));
    script_chooser({text_from_utf8((folder / "page_01.jpg").string())});
    click("choosePictureButton");
    ASSERT_TRUE(replace_and_wait());
    const QString message = pane(1);
    ASSERT_TRUE(message.startsWith(qs("1 条链接下载失败（HTTP 404，已留在下框）；替换完成并已复制，但有 1 张图片未匹配到链接")))
        << message.toStdString();
    EXPECT_TRUE(tool_tip().startsWith(message + u'\n' + qs(kHint) + u'\n')) << tool_tip().toStdString();
    EXPECT_EQ(message_pane()->cursor().shape(), Qt::PointingHandCursor);

    click_message();
    ASSERT_EQ(opened_, std::vector<Text>{page_path()});
    EXPECT_EQ(pane(1), message);
    const QString page = QString::fromUtf8(file_bytes(page_file()));
    std::set<QString> shown_files;
    const QRegularExpression file_src(QStringLiteral("<img src=\"(file:[^\"]*)\""));
    for (auto match = file_src.globalMatch(page); match.hasNext();) {
        const QString url = match.next().captured(1);
        EXPECT_EQ(url, QString::fromLatin1(url.toLatin1())) << "plain ASCII";
        shown_files.insert(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode).toLocalFile());
    }
    EXPECT_EQ(shown_files, slice_files);
    for (const char* shown : {"images/page_04.jpg", "找不到本地图片", "<img src=\"http://up.example/2.jpg\"",
                              "<tr class=\"unused\">", "未用上：下载失败（HTTP 404）", "大小相同"}) {
        EXPECT_TRUE(page.contains(qs(shown))) << shown;
    }

    press_f2();
    EXPECT_EQ(opened_, (std::vector<Text>{page_path(), page_path()}));
    EXPECT_EQ(pane(1), message);
}

// Each run's page replaces the last; a failed open says so and leaves the
// page to be opened again.
TEST_F(CheckPage, TheNextRunsPageReplacesTheFile) {
    sequence_run("http://up.example/a1.jpg\nhttp://up.example/a2.jpg");
    click_message();
    EXPECT_TRUE(file_bytes(page_file()).find("a1.jpg") != std::string::npos);
    // No slice was picked or dropped: pane 1 says so for a while, its tooltip until the next message.
    EXPECT_EQ(pane(1), qs(kNoSlices));
    EXPECT_TRUE(tool_tip().startsWith(qs(kNoSlices) + qs("\n替换完成并已复制...\n") + qs(kHint)))
        << tool_tip().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane(1) == qs("替换完成并已复制..."); }));

    sequence_run("http://up.example/b1.jpg\nhttp://up.example/b2.jpg");
    open_succeeds_ = false;
    click_message();
    const std::string page = file_bytes(page_file());
    EXPECT_TRUE(page.find("b1.jpg") != std::string::npos);
    EXPECT_TRUE(page.find("a1.jpg") == std::string::npos);
    // The full path, as the system writes it; then the run's message comes back.
    const QString failed = qs("已保存配对核对页，但无法打开默认浏览器，请手动打开 ") +
                           QDir::toNativeSeparators(QString::fromStdString(page_file().string())) + qs("...");
    EXPECT_EQ(pane(1), failed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane(1) == qs("替换完成并已复制..."); }));
    EXPECT_TRUE(tool_tip().startsWith(failed + u'\n')) << tool_tip().toStdString();
    EXPECT_TRUE(tool_tip().contains(qs(kHint)));
    EXPECT_EQ(opened_.size(), 2u);
}

// Sequence mode, with the slices in a folder named as users name theirs:
// before a slice is dropped the page and pane 1 say how to show them; a slice
// dropped (in sequence mode) shows every slice of the run on its page, and in
// the preview.
TEST_F(CheckPage, SequenceModeShowsTheSlicesOnceOneIsDropped) {
    ScratchFolder design;
    const std::filesystem::path images = design.path() / "新建文件夹 (2)" / "详情页 切片" / "images";
    std::filesystem::create_directories(images);
    std::set<QString> slice_files;
    std::string code;
    std::string links;
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "详情_0" + std::to_string(n) + ".jpg";
        std::ofstream(images / name, std::ios::binary) << "slice " << n;
        slice_files.insert(QString::fromStdString((images / name).string()));
        code += "<tr><td><img src=\"images/" + name + "\" width=\"750\"></td></tr>\n";
        links += "http://up.example/" + std::to_string(n) + ".jpg\n";
    }
    click("sequenceMode");
    paste("codeBox", qs(code.c_str()));
    paste("linkBox", qs(links.c_str()));
    ASSERT_TRUE(replace_and_wait());
    const QString message = pane(1);

    press_f2();
    EXPECT_EQ(pane(1), qs(kNoSlices));
    EXPECT_TRUE(QString::fromUtf8(file_bytes(page_file())).contains(qs("找不到这 3 张本地切片：请把一张切片图片")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane(1) == message; }));

    ASSERT_TRUE(drop_file(&window_, QString::fromStdString((images / "详情_02.jpg").string())));
    EXPECT_EQ(pane(1), qs("已识别到切片图片所在文件夹，预览和配对核对页将显示本地切片..."));
    EXPECT_TRUE(checked("sequenceMode"));
    press_f2();
    const QString page = QString::fromUtf8(file_bytes(page_file()));
    std::set<QString> shown_files;
    const QRegularExpression file_src(QStringLiteral("<img src=\"(file:[^\"]*)\""));
    for (auto match = file_src.globalMatch(page); match.hasNext();) {
        shown_files.insert(QUrl::fromEncoded(match.next().captured(1).toLatin1(), QUrl::StrictMode).toLocalFile());
    }
    EXPECT_EQ(shown_files, slice_files);
    EXPECT_FALSE(page.contains(qs("找不到")));
    EXPECT_EQ(pane(1), qs("已识别到切片图片所在文件夹，预览和配对核对页将显示本地切片..."));

    // The preview of the replaced code has nothing local left; that of the slice code finds every slice.
    paste("codeBox", qs(code.c_str()));
    click("previewButton");
    EXPECT_EQ(pane(1), qs("已打开默认浏览器预览效果，请观察弹出多页..."));
    const std::string preview = file_bytes(preview_folder_.path() / "yl.html");
    EXPECT_EQ(preview.find("src=\"images/"), std::string::npos) << preview;
    EXPECT_EQ(preview.find("position:fixed"), std::string::npos) << "no note";
}

TEST_F(CheckPage, ACancelledRunLeavesNoPage) {
    sequence_run("http://up.example/a1.jpg\nhttp://up.example/a2.jpg");
    probe.stall = true;
    click("smartMode");
    paste("linkBox", qs("http://up.example/a1.jpg"));
    script_chooser({text_from_utf8("/pictures/p_01.jpg")});
    click("choosePictureButton");
    click("replaceButton");
    ASSERT_TRUE(window_.replace_running());
    press_key(find<QWidget>("codeBox"), Qt::Key_Escape);
    ASSERT_FALSE(window_.replace_running());
    EXPECT_EQ(pane(1), qs("已取消替换，代码、链接和剪贴板都没有改动..."));
    expect_no_page();
}

// Pane 1's tooltip says, under the hint, how many points the page's publish
// check has; a refusal has none.
TEST_F(CheckPage, TheTooltipCountsThePublishChecksPoints) {
    sequence_run("https://img.alicdn.com/imgextra/a1.jpg\nhttps://img.alicdn.com/imgextra/a2.jpg");
    EXPECT_EQ(tool_tip(), qs("替换完成并已复制...\n") + qs(kHint) +
                              qs("\n发布前检查：未发现问题（淘宝/天猫 ✓，京东 ✓，拼多多 ✓，抖音 ✓），"
                                 "2 张切片找不到本地文件，未检查"));

    sequence_run("http://img.alicdn.com/imgextra/a1.jpg\nhttps://img.alicdn.com/imgextra/a2.jpg_.webp");
    EXPECT_TRUE(tool_tip().startsWith(qs("替换完成并已复制...\n") + qs(kHint) +
                                      qs("\n发布前检查：2 项需注意（淘宝/天猫 ✗，京东 ✗，拼多多 ✗，抖音 ✗）")))
        << tool_tip().toStdString();

    paste("codeBox", qs("<p>没有图片</p>"));
    click("replaceButton");
    EXPECT_FALSE(tool_tip().contains(qs("发布前检查"))) << tool_tip().toStdString();
}

// The folder each page goes to: the program's own folder, else the cache
// folder (made when missing); the path tried first when neither takes it.
TEST(PageFolders, OwnFolderFirstThenTheCache) {
    ScratchFolder scratch;
    { std::ofstream(scratch.file("plain.txt")) << "a file, not a folder"; }
    std::filesystem::create_directories(scratch.path() / "own");
    const Text own = text_from_utf8(scratch.file("own"));
    const Text cache = text_from_utf8(scratch.file("cache/kelvane"));
    const Text blocked = text_from_utf8(scratch.file("plain.txt"));
    struct Case {
        Text own;
        Text fallback;
        bool written;
        std::string path;
    };
    const Case cases[] = {
        {own, cache, true, scratch.file("own/pairs.html")},
        {Text(), cache, true, scratch.file("cache/kelvane/pairs.html")},
        {blocked, cache, true, scratch.file("cache/kelvane/pairs.html")},
        {blocked, blocked, false, scratch.file("plain.txt/pairs.html")},
        {Text(), Text(), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const WrittenPage page = write_page({.own = c.own, .fallback = c.fallback}, "pairs.html", Bytes("<p>1</p>"));
        EXPECT_EQ(page.written, c.written);
        EXPECT_EQ(page.path, text_from_utf8(c.path));
        if (c.written) {
            EXPECT_EQ(file_bytes(c.path), "<p>1</p>");
        }
    }
}

}  // namespace
}  // namespace kelvane::testing
