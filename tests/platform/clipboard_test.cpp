#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "text/encoding.h"

namespace kelvane {
namespace {

TEST(Clipboard, HoldsTheSameCharactersAsUnicodeText) {
    struct Case {
        const char* utf8;
    };
    const Case cases[] = {
        {"<img src=\"http://img.example.com/a.jpg\">"},
        {"切片代码：<img src=\"images/page_01.jpg\">"},
        {"line 1\r\n第二行\r\n"},
        {"\xF0\x9F\x98\x80 outside GBK"},
        {""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        EXPECT_TRUE(set_clipboard_text(text_from_utf8(c.utf8)));

        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.utf8));
        EXPECT_EQ(clipboard_text(), text_from_utf8(c.utf8));
    }
}

}  // namespace
}  // namespace kelvane
