// Links pasted in the forms picture spaces copy them in, through the window in
// both modes: smart mode downloads them from a local server. Afterwards the
// link box is empty and shows the instructions again.

#include <QClipboard>
#include <QGuiApplication>
#include <QTextDocument>

#include <fstream>

#include "platform/http_test_support.h"
#include "platform/picture_server.h"
#include "platform/system_picture_probe.h"
#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kPictures = 6;

std::size_t picture_size(int n) { return 3'000 + static_cast<std::size_t>(n) * 1'111; }

// "/p<n>.jpg" serves picture n.
std::optional<std::string> picture_bodies(std::string_view target) {
    if (!target.starts_with("/p") || !target.ends_with(".jpg")) return std::nullopt;
    return sample_bytes(picture_size(std::stoi(std::string(target.substr(2, target.size() - 6)))));
}

struct ServedPictures {
    ServedPictures() {
        bypass_proxy_for_loopback();
        for (int n = 1; n <= kPictures; ++n) {
            std::ofstream(folder.file("page_0" + std::to_string(n) + ".jpg"), std::ios::binary)
                << sample_bytes(picture_size(n));
        }
    }

    ScratchFolder folder;
    PictureServer server{picture_bodies, 0ms};
    SystemPictureProbe measured;
};

class LinkFormsThroughWindow : protected ServedPictures, public WindowTest {
protected:
    LinkFormsThroughWindow() : WindowTest(measured) {}

    QString link(int n) const { return QString::fromStdString(server.url("/p" + std::to_string(n) + ".jpg")); }

    QString code_with(const std::function<QString(int)>& src) const {
        QString code;
        for (int n = 1; n <= kPictures; ++n) code += QStringLiteral("<p><img src=\"%1\" alt=\"\"></p>\n").arg(src(n));
        return code;
    }
};

TEST_F(LinkFormsThroughWindow, EveryFormPairsInBothModesAndLeavesTheBoxEmpty) {
    ASSERT_GT(server.port(), 0);
    // Tags on one line behind a byte-order mark, Markdown, forum code, and two
    // links on a line with a zero-width space, as they are copied.
    const QString pasted = QStringLiteral("\uFEFF<a href=\"%1\"><img src=\"%1\"></a> <IMG SRC='%2'>\n"
                                          "![图 3](%3 \"3\")\n"
                                          "[img]%4[/img]\n"
                                          "%5，\u200B%6\n")
                               .arg(link(1), link(2), link(3), link(4), link(5), link(6));
    const QString local = code_with([](int n) { return QStringLiteral("images/page_0%1.jpg").arg(n); });
    const QString want = code_with([this](int n) { return link(n); });
    auto* links = find<QPlainTextEdit>("linkBox");
    ASSERT_NE(links, nullptr);

    for (const char* mode : {"sequenceMode", "smartMode"}) {
        SCOPED_TRACE(mode);
        click(mode);
        paste("codeBox", local);
        if (std::string_view(mode) == "smartMode") {
            script_chooser({text_from_utf8(folder.file("page_01.jpg"))});
            click("choosePictureButton");
        }
        paste("linkBox", pasted);

        ASSERT_TRUE(replace_and_wait(1min));

        EXPECT_EQ(pane(1), qs("替换完成并已复制..."));
        EXPECT_EQ(shown("codeBox"), want);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(want).replace(u'\n', QStringLiteral("\r\n")));
        // Nothing is left, not even line breaks: the instructions show again.
        EXPECT_TRUE(links->document()->isEmpty());
        EXPECT_TRUE(links->placeholderText().startsWith(qs("使用说明：")));
    }
}

}  // namespace
}  // namespace kelvane::testing
