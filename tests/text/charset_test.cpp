// Strict decoding from a named charset.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/encoding.h"

namespace kelvane {
namespace {

TEST(TextFromCharset, DecodesValidBytesAndRefusesTheRest) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* charset;
        std::optional<std::string> utf8;  // nothing: refused
    };
    const Case cases[] = {
        {"UTF-8", "<p>中文</p>", "UTF-8", "<p>中文</p>"},
        {"names ignore case and dashes", "\xE4\xB8\xAD", "utf8", "中"},
        {"GB18030, GBK bytes", "\xD6\xD0\xCE\xC4", "GB18030", "中文"},
        {"GB18030, a four-byte form", "\x94\x39\xFC\x36", "gb18030", "\xF0\x9F\x98\x80"},
        {"UTF-16LE", std::string("a\0\x2D\x4E", 4), "UTF-16LE", "a中"},
        {"UTF-16BE outside the BMP", std::string("\xD8\x3D\xDE\x00", 4), "UTF-16BE", "\xF0\x9F\x98\x80"},
        {"windows-1252", "caf\xE9", "windows-1252", "caf\xC3\xA9"},
        {"no bytes", "", "UTF-8", ""},
        {"invalid UTF-8", "ab\xFF" "cd", "UTF-8", std::nullopt},
        {"overlong UTF-8", "\xC0\xAF", "UTF-8", std::nullopt},
        {"UTF-8 cut short", "ab\xE4\xB8", "UTF-8", std::nullopt},
        {"GB18030 lead byte cut short", "ab\xD6", "GB18030", std::nullopt},
        {"GB18030 lone 0x80", "a\x80" "b", "GB18030", std::nullopt},
        {"NUL byte", std::string("a\0b", 3), "GB18030", std::nullopt},
        {"UTF-16 unpaired surrogate", std::string("\x3D\xD8" "a\0", 4), "UTF-16LE", std::nullopt},
        {"UTF-16 odd length", std::string("a\0b", 3), "UTF-16LE", std::nullopt},
        {"unknown charset", "abc", "no-such-charset", std::nullopt},
        {"empty charset name", "abc", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Text> text = text_from_charset(c.bytes, c.charset);
        ASSERT_EQ(text.has_value(), c.utf8.has_value());
        if (text) {
            EXPECT_EQ(*text, text_from_utf8(*c.utf8));
        }
    }
}

TEST(TextFromCharset, KnowsIcuNamesOnly) {
    for (const char* known : {"UTF-8", "utf-16le", "GB18030", "GBK", "Big5", "windows-1252", "ISO-8859-1"}) {
        EXPECT_TRUE(charset_known(known)) << known;
    }
    for (const char* unknown : {"", "no-such-charset", "utf-9"}) EXPECT_FALSE(charset_known(unknown)) << unknown;
}

}  // namespace
}  // namespace kelvane
