#include <QClipboard>
#include <QGuiApplication>

#include "ui/window_fixture.h"

namespace kelvane::testing {
namespace {

// Slice code as a user pastes it, line breaks as "\n".
const char* const kSliceCode =
    "<table>\n"
    "<tr><td><img src=\"images/page_01.jpg\" width=\"750\" height=\"300\"></td></tr>\n"
    "<tr><td><img src=\"images/page_02.jpg\" width=\"750\" height=\"280\"></td></tr>\n"
    "<tr><td><img src=\"images/页面_03.jpg\" alt=\"第三张\"></td></tr>\n"
    "</table>";

using ReplaceThroughWindow = WindowTest;

TEST_F(ReplaceThroughWindow, SequenceModeEndToEnd) {
    paste("codeBox", qs(kSliceCode));
    click("sequenceMode");
    ASSERT_TRUE(enabled("replaceButton"));
    ASSERT_TRUE(find<QPlainTextEdit>("linkBox")->placeholderText().startsWith(qs("使用说明：")));
    paste("linkBox", qs("http://img.example.com/a1.jpg\n"
                       "http://img.example.com/a2.jpg\n"
                       "http://img.example.com/图3.jpg"));

    ASSERT_TRUE(replace_and_wait());

    const QString expected =
        qs("<table>\n"
           "<tr><td><img src=\"http://img.example.com/a1.jpg\" width=\"750\" height=\"300\"></td></tr>\n"
           "<tr><td><img src=\"http://img.example.com/a2.jpg\" width=\"750\" height=\"280\"></td></tr>\n"
           "<tr><td><img src=\"http://img.example.com/图3.jpg\" alt=\"第三张\"></td></tr>\n"
           "</table>");
    EXPECT_EQ(shown("codeBox"), expected);
    EXPECT_EQ(shown("linkBox"), QString());
    EXPECT_EQ(link_text(), Text());
    EXPECT_EQ(pane(1), qs("替换完成并已复制..."));
    EXPECT_EQ(pane(0), qs("提示："));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(expected).replace(u'\n', QStringLiteral("\r\n")));

    EXPECT_TRUE(checked("sequenceMode"));
    EXPECT_TRUE(enabled("replaceButton"));
}

TEST_F(ReplaceThroughWindow, InputsThatAreNotSliceCodeOrLinksChangeNothing) {
    struct Case {
        const char* code;
        const char* links;
        const char* message;
    };
    const Case cases[] = {
        {"<p>page 01. has no pictures</p><img alt=\"\">", "http://img.example.com/a.jpg",
         "软件无法识别切片代码，请检查上面的代码是否为切片代码..."},
        {kSliceCode, "", "下面的“已上传的图片链接”框是空的，请先复制图片空间中的图片链接，粘贴到框中..."},
        // Lines that are all empty once cleaned.
        {kSliceCode, " \"\" \n\t\n\u3000\u201C\u201D\n<>", "已上传的图片链接 有误，请复制链接，不是复制代码哦..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        click("sequenceMode");
        paste("codeBox", qs(c.code));
        paste("linkBox", qs(c.links));
        const QString links_before = shown("linkBox");
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        ASSERT_TRUE(replace_and_wait());

        EXPECT_EQ(pane(1), qs(c.message));
        EXPECT_EQ(shown("codeBox"), qs(c.code));
        EXPECT_EQ(shown("linkBox"), links_before);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
}

TEST_F(ReplaceThroughWindow, SmartModeUsesThePickedPathAndKeepsItForARerun) {
    sizes_.local = {{"/pics/page_01.jpg", 1200}, {"/pics/page_02.jpg", 3400}};
    sizes_.links = {{"http://img.example.com/big.jpg", 3400}, {"http://img.example.com/small.jpg", 1200}};
    script_chooser({Text("/pics/page_01.jpg")});
    paste("codeBox", qs("<img src=\"images/page_01.jpg\"><img src=\"images/page_02.jpg\">"));
    click("choosePictureButton");
    ASSERT_TRUE(enabled("replaceButton"));
    paste("linkBox", qs("http://img.example.com/big.jpg\nhttp://img.example.com/small.jpg"));

    ASSERT_TRUE(replace_and_wait());

    const QString expected =
        qs("<img src=\"http://img.example.com/small.jpg\"><img src=\"http://img.example.com/big.jpg\">");
    EXPECT_EQ(shown("codeBox"), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(shown("linkBox"), QString());
    EXPECT_EQ(pane(1), qs("替换完成并已复制..."));
    EXPECT_EQ(path_box(), qs("/pics/page_01.jpg"));
    EXPECT_TRUE(enabled("replaceButton")) << "a re-run needs no new pick";
    EXPECT_TRUE(enabled("choosePictureButton"));
}

}  // namespace
}  // namespace kelvane::testing
