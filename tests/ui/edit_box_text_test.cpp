#include "ui/edit_box_text.h"

#include <string>

#include <QLineEdit>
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
