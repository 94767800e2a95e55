// What pane 1 tells: a long message cut short with its whole text in the
// tooltip, and whether a picked picture's folder holds the code's pictures.

#include <filesystem>
#include <fstream>

#include <QFontMetrics>
#include <QLabel>

#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

using StatusMessage = WindowTest;

// A run with many reasons: the tooltip gives the first few, then how many
// there are and where to see them all.
TEST_F(StatusMessage, TooltipGivesTheFirstReasonsThenHowManyThereAre) {
    QString links;
    for (int n = 1; n <= 15; ++n) links += QStringLiteral("http://up.example/%1.jpg\n").arg(n);
    click("sequenceMode");
    paste("codeBox", qs("<img src=\"images/p_01.jpg\"><img src=\"images/p_02.jpg\"><img src=\"images/p_03.jpg\">"));
    paste("linkBox", links);
    ASSERT_TRUE(replace_and_wait());

    auto* bar = find<StatusBar>("statusBar");
    ASSERT_NE(bar, nullptr);
    const QStringList lines = bar->pane(1)->toolTip().split(u'\n');
    ASSERT_EQ(lines.size(), 12) << bar->pane(1)->toolTip().toStdString();
    EXPECT_EQ(lines[0], pane(1));
    EXPECT_EQ(lines[1], qs("点击（或按 F2）查看配对核对页"));
    EXPECT_TRUE(lines[2].startsWith(qs("发布前检查："))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(qs("链接 http://up.example/4.jpg：未用上"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[10].startsWith(qs("链接 http://up.example/11.jpg："))) << lines[10].toStdString();
    EXPECT_EQ(lines[11], qs("…共 12 条，点击查看配对核对页"));
}

TEST_F(StatusMessage, LongMessageIsElidedAndItsTooltipStartsWithTheWholeMessage) {
    auto* bar = find<StatusBar>("statusBar");
    ASSERT_NE(bar, nullptr);
    const QLabel* message_pane = bar->pane(1);
    // Twelve pictures, thirteen links and an empty line: sequence mode names
    // the picture of the empty line, both numbers and the links left.
    QString code;
    QString links = QStringLiteral("http://up/1.jpg\n");
    for (int n = 1; n <= 12; ++n) {
        code += QStringLiteral("<img src=\"images/p_%1.jpg\">").arg(n, 2, 10, QChar(u'0'));
        links += QStringLiteral("\nhttp://up/%1.jpg").arg(n + 2);
    }
    click("sequenceMode");
    paste("codeBox", code);
    paste("linkBox", links);

    ASSERT_TRUE(replace_and_wait());

    const QString whole = qs("1 张图片对应的链接为空行（已保留原地址）；其余已替换并复制，但链接 13 条、图片 12 张，数量不符，"
                             "有 2 条链接未用上（已留在下框）...");
    EXPECT_EQ(pane(1), whole);
    const QString shown_text = bar->shown_text(1);
    // The part of the pane inside the window; the pane runs past its edge.
    const int visible = window_.width() - message_pane->x();
    ASSERT_GT(message_pane->fontMetrics().horizontalAdvance(whole), visible) << "the message must be too long to fit";
    EXPECT_TRUE(shown_text.endsWith(u'…')) << shown_text.toStdString();
    EXPECT_TRUE(whole.startsWith(shown_text.chopped(1))) << shown_text.toStdString();
    EXPECT_LE(message_pane->fontMetrics().horizontalAdvance(shown_text), visible);
    const QString tip = message_pane->toolTip();
    EXPECT_TRUE(tip.startsWith(whole + u'\n')) << tip.toStdString();
    EXPECT_TRUE(tip.contains(qs("images/p_02.jpg"))) << "the details follow";

    // A short message is shown whole, and its tooltip is the message, then
    // how to open the run's check page and what its publish check found: 11
    // http links and the picture left local; no slice found to check.
    click("copyCodeButton");
    EXPECT_EQ(bar->shown_text(1), qs("已复制..."));
    EXPECT_EQ(message_pane->toolTip(), qs("已复制...\n点击（或按 F2）查看配对核对页\n"
                                          "发布前检查：12 项需注意（淘宝/天猫 ✗，京东 ✗，拼多多 ✗，抖音 ✗），"
                                          "12 张切片找不到本地文件，未检查"));
}

// Picking a picture tells at once how many of the code's pictures its folder holds.
TEST_F(StatusMessage, PickedPictureFolderIsCheckedAgainstTheCode) {
    ScratchFolder right;
    ScratchFolder wrong;
    ScratchFolder partly;
    for (const char* name : {"page_01.jpg", "page_02.jpg", "page_03.jpg", "spacer.gif"}) {
        std::ofstream(right.file(name), std::ios::binary) << "picture";
    }
    std::ofstream(wrong.file("design.png"), std::ios::binary) << "the whole design";
    std::ofstream(partly.file("page_02.jpg"), std::ios::binary) << "picture";
    const char* const code =
        "<img src=\"images/page_01.jpg\"><img src=\"images/page_02.jpg\"><img src=\"images/page_03.jpg\">"
        "<img src=\"images/spacer.gif\"><img src=\"images/spacer.gif\"><img src=\"http://up/logo.png\">";
    const char* const found = "已识别到图片路径，请按说明操作...";
    const struct {
        const char* name;
        const char* code;
        std::string picked;
        const char* message;
    } cases[] = {
        {"the right folder", code, right.file("page_01.jpg"), found},
        {"the design, from the wrong folder", code, wrong.file("design.png"),
         "此图片所在文件夹中只找到代码中 0/4 张图片，请确认选择的是本代码的切片图片..."},
        {"a slice in a folder that holds one of them", code, partly.file("page_02.jpg"),
         "此图片所在文件夹中只找到代码中 1/4 张图片，请确认选择的是本代码的切片图片..."},
        {"no slice code", "<p>page 01.</p>", wrong.file("design.png"), found},
        {"empty code box", "", wrong.file("design.png"), found},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paste("codeBox", qs(c.code));
        script_chooser({text_from_utf8(c.picked)});
        click("choosePictureButton");
        EXPECT_EQ(pane(1), qs(c.message));
        EXPECT_EQ(path_box(), QString::fromStdString(c.picked)) << "the picture is picked all the same";
        EXPECT_TRUE(enabled("replaceButton"));
    }
}

}  // namespace
}  // namespace kelvane::testing
