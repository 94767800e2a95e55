// What the user is told when not everything pairs, end to end through the
// window with real files and real downloads: pictures without a link keep
// their src in the code and on the clipboard, links that took no picture stay
// in the link box, and pane 1 says how many of each; its tooltip names them.

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_test_support.h"
#include "platform/system_picture_probe.h"
#include "platform/picture_server.h"
#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

// "/s<size>-<anything>.jpg" serves <size> picture-like bytes.
std::optional<std::string> sized_bodies(std::string_view target) {
    if (!target.starts_with("/s")) return std::nullopt;
    return sample_bytes(static_cast<std::size_t>(std::stoul(std::string(target.substr(2)))));
}

struct FailureCase {
    const char* name;
    std::function<void(RawConnection&)> bad_server = {};  // answers the link named "bad"
    std::vector<std::pair<std::string, std::size_t>> files = {};  // local slice files and their sizes
    std::vector<std::string> srcs;                   // one tag each
    std::vector<std::string> lines;                  // "s<size>-x" for the good server, "bad", "closed" or ""
    std::vector<std::string> want_srcs;              // the same names: a line's link, or a src kept
    std::vector<std::string> want_link_box;          // lines left in the box
    std::string want_pane1;
    bool sequence = false;

    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class HonestResultsThroughWindow : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HonestResultsThroughWindow, ClipboardBoxesAndPaneOneTellTheTruth) {
    const FailureCase& c = GetParam();
    bypass_proxy_for_loopback();
    ScratchFolder folder;
    for (const auto& [name, size] : c.files) std::ofstream(folder.file(name), std::ios::binary) << sample_bytes(size);
    PictureServer good(sized_bodies, 0ms);
    RawHttpServer bad(c.bad_server ? c.bad_server : [](RawConnection&) {});
    ASSERT_GT(good.port(), 0);
    ASSERT_GT(bad.port(), 0);
    const std::string closed = "http://127.0.0.1:" + std::to_string(closed_port()) + "/gone.jpg";
    const auto url = [&](const std::string& line) {
        if (line == "bad") return bad.url("/bad.jpg");
        if (line == "closed") return closed;
        if (line.starts_with("s")) return good.url("/" + line + ".jpg");
        return line;  // a src kept, or an empty line
    };
    const auto tags = [&](const std::vector<std::string>& srcs) {
        std::string code;
        for (const std::string& src : srcs) code += "<img src=\"" + url(src) + "\" width=\"1200\">\n";
        return QString::fromStdString(code);
    };

    SystemPictureProbe sizes(fast_options());
    std::vector<Text> offered;
    MainWindow window(WindowServices{
        .picture_probe = sizes,
        .choose_file = [&](const Text&) { return std::optional<Text>(text_from_utf8(folder.file("page_01.jpg"))); },
        .open_file = [](const Text&) { return true; },
    });
    window.show();
    const auto widget = [&window](const char* name) { return window.findChild<QWidget*>(qs(name)); };
    auto* code_box = window.findChild<QPlainTextEdit*>(qs("codeBox"));
    auto* link_box = window.findChild<QPlainTextEdit*>(qs("linkBox"));
    ASSERT_TRUE(code_box && link_box);
    if (c.sequence) {
        static_cast<QAbstractButton*>(widget("sequenceMode"))->click();
    } else {
        static_cast<QAbstractButton*>(widget("choosePictureButton"))->click();
    }
    code_box->setPlainText(tags(c.srcs));
    QString links;
    for (std::size_t i = 0; i < c.lines.size(); ++i) links += (i ? "\n" : "") + QString::fromStdString(url(c.lines[i]));
    link_box->setPlainText(links);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    static_cast<QAbstractButton*>(widget("replaceButton"))->click();
    ASSERT_TRUE(wait_for_replace(window, 30s));

    const QString want_code = tags(c.want_srcs);
    EXPECT_EQ(code_box->toPlainText(), want_code);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(want_code).replace(u'\n', QStringLiteral("\r\n")));
    QString want_links;
    for (std::size_t i = 0; i < c.want_link_box.size(); ++i) {
        want_links += (i ? "\n" : "") + QString::fromStdString(url(c.want_link_box[i]));
    }
    EXPECT_EQ(link_box->toPlainText(), want_links);
    const auto* bar = window.findChild<StatusBar*>(qs("statusBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->pane(1)->text(), QString::fromStdString(c.want_pane1));
    // The tooltip names every src kept and every link left; its wording is free.
    const QString tip = bar->pane(1)->toolTip();
    for (std::size_t i = 0; i < c.srcs.size(); ++i) {
        if (c.want_srcs[i] == c.srcs[i]) {
            EXPECT_TRUE(tip.contains(QString::fromStdString(url(c.srcs[i])))) << tip.toStdString();
        }
    }
    for (const std::string& line : c.want_link_box) {
        if (!line.empty()) {
            EXPECT_TRUE(tip.contains(QString::fromStdString(url(line)))) << tip.toStdString();
        }
    }
}

const char* const kOneAndOne = "替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址），1 条链接未用上（已留在下框）...";
// One download failed for `reason`: said first, and its picture is the one left.
std::string one_failed(const std::string& reason) {
    return "1 条链接下载失败（" + reason + "，已留在下框）；替换完成并已复制，但有 1 张图片未匹配到链接（已保留原地址）...";
}
const std::vector<std::pair<std::string, std::size_t>> kThreeFiles = {
    {"page_01.jpg", 1200}, {"page_02.jpg", 3400}, {"page_03.jpg", 5600}};
const std::vector<std::string> kThreeSrcs = {"images/page_01.jpg", "images/page_02.jpg", "images/page_03.jpg"};

const std::vector<FailureCase> kFailureCases = {
    // The error page is as long as picture 2, and still pairs with nothing.
    {.name = "Http404",
     .bad_server = [](RawConnection& c) {
         c.send("HTTP/1.0 404 Not Found\r\nContent-Length: 3400\r\n\r\n" + std::string(3400, 'x'));
     },
     .files = kThreeFiles, .srcs = kThreeSrcs, .lines = {"s5600-c", "bad", "s1200-a"},
     .want_srcs = {"s1200-a", "images/page_02.jpg", "s5600-c"}, .want_link_box = {"bad"}, .want_pane1 = one_failed("HTTP 404")},
    {.name = "RefusedConnection",
     .files = kThreeFiles, .srcs = kThreeSrcs, .lines = {"s1200-a", "closed", "s5600-c"},
     .want_srcs = {"s1200-a", "images/page_02.jpg", "s5600-c"}, .want_link_box = {"closed"}, .want_pane1 = one_failed("无法连接")},
    {.name = "SilentServer",
     .bad_server = [](RawConnection& c) { c.hold(); },
     .files = kThreeFiles, .srcs = kThreeSrcs, .lines = {"s1200-a", "bad", "s5600-c"},
     .want_srcs = {"s1200-a", "images/page_02.jpg", "s5600-c"}, .want_link_box = {"bad"}, .want_pane1 = one_failed("连接超时")},
    // A length that pairs with a local picture is taken from the head alone
    // (the body is not needed); this one pairs with none, so the body is read
    // and found short.
    {.name = "CutOffBody",
     .bad_server = [](RawConnection& c) {
         c.send("HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\n" + sample_bytes(1000));
         c.abort_on_close();
     },
     .files = kThreeFiles, .srcs = kThreeSrcs, .lines = {"s1200-a", "bad", "s5600-c"},
     .want_srcs = {"s1200-a", "images/page_02.jpg", "s5600-c"}, .want_link_box = {"bad"}, .want_pane1 = one_failed("下载不完整")},
    {.name = "EmptyBody",
     .bad_server = [](RawConnection& c) { c.send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"); },
     .files = kThreeFiles, .srcs = kThreeSrcs, .lines = {"s1200-a", "bad", "s5600-c"},
     .want_srcs = {"s1200-a", "images/page_02.jpg", "s5600-c"}, .want_link_box = {"bad"}, .want_pane1 = one_failed("内容为空")},
    {.name = "MissingLocalFile",
     .files = {{"page_01.jpg", 1200}, {"page_03.jpg", 5600}}, .srcs = kThreeSrcs,
     .lines = {"s1200-a", "s3400-b", "s5600-c"},
     .want_srcs = {"s1200-a", "images/page_02.jpg", "s5600-c"}, .want_link_box = {"s3400-b"}, .want_pane1 = kOneAndOne},
    // Equal sizes whose bodies are no pictures: what they show cannot decide,
    // and the order of the lines never does.
    {.name = "EqualSizesThatDoNotDecodeStayApart",
     .files = {{"page_01.jpg", 2000}, {"page_02.jpg", 2000}, {"page_03.jpg", 5600}}, .srcs = kThreeSrcs,
     .lines = {"s2000-a", "s2000-b", "s2000-c", "s5600-d"},
     .want_srcs = {"images/page_01.jpg", "images/page_02.jpg", "s5600-d"},
     .want_link_box = {"s2000-a", "s2000-b", "s2000-c"},
     .want_pane1 = "替换完成并已复制，但有 2 张图片未匹配到链接（已保留原地址），3 条链接未用上（已留在下框）..."},
    // width="1200" holds the download's digits; the picture 942 bytes larger still takes it.
    {.name = "FallbackWithTheDigitsInAWidth",
     .files = {{"page_01.jpg", 1200 + 942}}, .srcs = {"images/page_01.jpg"}, .lines = {"s1200-a"},
     .want_srcs = {"s1200-a"}, .want_link_box = {}, .want_pane1 = "替换完成并已复制..."},
    {.name = "EmptyLineInSequenceMode",
     .srcs = kThreeSrcs, .lines = {"http://up/a.jpg", "", "http://up/c.jpg"},
     .want_srcs = {"http://up/a.jpg", "images/page_02.jpg", "http://up/c.jpg"}, .want_link_box = {},
     .want_pane1 = "1 张图片对应的链接为空行（已保留原地址）；其余已替换并复制...",
     .sequence = true},
};

INSTANTIATE_TEST_SUITE_P(Failures, HonestResultsThroughWindow, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvane::testing
