// A page that uses pictures several times (a sliced table's spacer row, a
// divider) with one upload each: every use takes the picture's one link, in
// both modes, end to end through the window.

#include <QClipboard>
#include <QGuiApplication>

#include <fstream>
#include <string>
#include <vector>

#include "platform/http_test_support.h"
#include "platform/system_picture_probe.h"
#include "platform/picture_server.h"
#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

// The slices the designer named, a divider used twice and a spacer row of
// five columns.
const std::vector<std::string> kSrcs = {
    "images/header.jpg",  "images/divider.gif", "images/banner_01.jpg", "images/divider.gif",
    "images/spacer.gif",  "images/spacer.gif",  "images/spacer.gif",    "images/spacer.gif",
    "images/spacer.gif"};
// Each distinct picture once, in order of first use, with its size.
const std::vector<std::pair<std::string, std::size_t>> kPictures = {
    {"header.jpg", 31000}, {"divider.gif", 800}, {"banner_01.jpg", 52000}, {"spacer.gif", 43}};

QString table(const std::function<std::string(const std::string&)>& src_of) {
    std::string code = "<table id=\"__01\" width=\"750\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\n<tr>\n";
    for (const std::string& src : kSrcs) code += "\t<td><img src=\"" + src_of(src) + "\" alt=\"\"></td>\n";
    return QString::fromStdString(code + "</tr>\n</table>");
}

std::string name_of(const std::string& src) { return src.substr(src.rfind('/') + 1); }

std::optional<std::string> bodies(std::string_view target) {
    for (const auto& [name, size] : kPictures) {
        if (target == "/up/" + name) return sample_bytes(size);
    }
    return std::nullopt;
}

// A base of its own, so that the probe outlives the window.
struct MeasuringProbe {
    SystemPictureProbe measured_{fast_options()};
};

class RepeatedPictures : protected MeasuringProbe, public WindowTest {
protected:
    RepeatedPictures() : WindowTest(measured_) {}
};

TEST_F(RepeatedPictures, EveryUseTakesThePicturesOneLinkInBothModes) {
    bypass_proxy_for_loopback();
    ScratchFolder folder;
    for (const auto& [name, size] : kPictures) std::ofstream(folder.file(name), std::ios::binary) << sample_bytes(size);
    PictureServer server(bodies, 0ms);
    ASSERT_GT(server.port(), 0);
    const auto link = [&server](const std::string& src) { return server.url("/up/" + name_of(src)); };
    const QString expected = table(link);
    const char* const done = "替换完成并已复制...";

    // Sequence mode: the links as the picture space lists them, one per picture.
    click("sequenceMode");
    paste("codeBox", table([](const std::string& src) { return src; }));
    QString in_order;
    for (const auto& [name, size] : kPictures) in_order += QString::fromStdString(server.url("/up/" + name)) + u'\n';
    paste("linkBox", in_order.chopped(1));
    ASSERT_TRUE(replace_and_wait());
    EXPECT_EQ(shown("codeBox"), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(expected).replace(u'\n', QStringLiteral("\r\n")));
    EXPECT_EQ(pane(1), qs(done));

    // Smart mode: the same links in any order.
    click("smartMode");
    paste("codeBox", table([](const std::string& src) { return src; }));
    script_chooser({text_from_utf8(folder.file("header.jpg"))});
    click("choosePictureButton");
    QString shuffled;
    for (auto it = kPictures.rbegin(); it != kPictures.rend(); ++it) {
        shuffled += QString::fromStdString(server.url("/up/" + it->first)) + u'\n';
    }
    paste("linkBox", shuffled.chopped(1));
    ASSERT_TRUE(replace_and_wait());
    EXPECT_EQ(shown("codeBox"), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(expected).replace(u'\n', QStringLiteral("\r\n")));
    EXPECT_EQ(shown("linkBox"), QString());
    EXPECT_EQ(pane(1), qs(done));
    // The tooltip says which pictures were used several times.
    const QString tip = find<StatusBar>("statusBar")->pane(1)->toolTip();
    EXPECT_TRUE(tip.contains(qs("images/spacer.gif ×5"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(qs("images/divider.gif ×2"))) << tip.toStdString();
}

}  // namespace
}  // namespace kelvane::testing
