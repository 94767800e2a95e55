#include "ui/edit_box_text.h"

#include <string>

#include <QLineEdit>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "text/encoding.h"
#include "ui/window_fixture.h"

namespace kelvane {
namespace {

TEST(EditBoxText, LineBreaksAreCrLfOutsideAndOneBreakInside) {
    struct Case {
        const char* written;  // UTF-8
        const char* read;     // UTF-8
        const char* shown;    // UTF-8, as the box holds it
    };
    const Case cases[] = {
        {"", "", ""},
        {"a\r\nb", "a\r\nb", "a\nb"},
        {"\r\n", "\r\n", "\n"},
        {"\r\n\r\nhttp://x/3.jpg", "\r\n\r\nhttp://x/3.jpg", "\n\nhttp://x/3.jpg"},
        {"a\r\nb\r\n", "a\r\nb\r\n", "a\nb\n"},
        {"a\nb", "a\r\nb", "a\nb"},  // a lone LF, as pasted from elsewhere
        {"a\rb", "a\r\nb", "a\nb"},  // a lone CR
        {"<td>切片\xC2\xA0代码\t</td>", "<td>切片\xC2\xA0代码\t</td>", "<td>切片\xC2\xA0代码\t</td>"},
    };
    QPlainTextEdit box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        set_edit_box_text(box, text_from_utf8(c.written));
        EXPECT_EQ(edit_box_text(box), text_from_utf8(c.read));
        // toRawText: toPlainText would show the non-breaking space as a blank.
        EXPECT_EQ(box.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'),
                  QString::fromUtf8(c.shown));
    }
}

TEST(EditBoxText, WritingReplacesTheWholeText) {
    QPlainTextEdit box;
    set_edit_box_text(box, "first\r\nsecond");
    set_edit_box_text(box, "third");
    EXPECT_EQ(edit_box_text(box), Text("third"));
}

// What Text cannot hold is marked, never a cut: the rest of the page stays.
TEST(EditBoxText, MarksNulAndUnpairedSurrogatesInsteadOfCuttingThere) {
    const struct {
        QString shown;
        const char* read;  // UTF-8
        std::size_t marked;
    } cases[] = {
        {QString::fromUtf8("<td>a</td>") + QChar(u'\0') + QString::fromUtf8("<td><img src=\"images/切片_02.jpg\"></td>"),
         "<td>a</td>\uFFFD<td><img src=\"images/切片_02.jpg\"></td>", 1},
        {QString(QChar(u'\0')) + QChar(u'\0') + QStringLiteral("x"), "\uFFFD\uFFFDx", 2},
        {QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE00), "a\uFFFDb\uFFFD", 2},
        {QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("b"), "a\U0001F600b", 0},
    };
    QPlainTextEdit box;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        box.setPlainText(c.shown);
        const BoxText read = read_edit_box(box);
        EXPECT_EQ(read.text, text_from_utf8(c.read));
        EXPECT_EQ(read.marked, c.marked);
        EXPECT_EQ(edit_box_text(box), read.text);
    }
}

using ReplaceWithNul = testing::WindowTest;
using testing::qs;

// A replace on code that holds a NUL keeps the whole page, in the box and
// on the clipboard, and says what became of the NUL.
TEST_F(ReplaceWithNul, KeepsThePageWholeAndSaysSo) {
    click("sequenceMode");
    paste("codeBox", qs("<img src=\"images/p_01.jpg\">") + QChar(u'\0') + qs("<img src=\"images/p_02.jpg\"><p>页尾</p>"));
    paste("linkBox", qs("http://up/1.jpg\nhttp://up/2.jpg"));

    ASSERT_TRUE(replace_and_wait());

    const QString want = qs("<img src=\"http://up/1.jpg\">\uFFFD<img src=\"http://up/2.jpg\"><p>页尾</p>");
    EXPECT_EQ(shown("codeBox"), want);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), want);
    EXPECT_EQ(pane(1), qs("注意：框中有 1 个无法处理的字符（如空字符 NUL），已换成 \uFFFD；替换完成并已复制..."));

    click("copyCodeButton");
    EXPECT_EQ(pane(1), qs("已复制..."));
}

using PickedPicture = testing::WindowTest;

TEST_F(PickedPicture, KeepsThePickedPathWhole) {
    const std::string long_path = "/" + std::string(40000, 'd') + "/page_01.jpg";
    const Text cases[] = {
        text_from_utf8("/home/用户/切片 图片/images/page_01.jpg"),
        Text(long_path),
    };
    for (const Text& path : cases) {
        script_chooser({path});
        click("choosePictureButton");
        EXPECT_EQ(window_.picture_path(), path);
    }
}

}  // namespace
}  // namespace kelvane
