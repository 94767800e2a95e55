// GB18030 text to and from UTF-16, UTF-8 and wide strings.

#include "text/encoding.h"

#include <gtest/gtest.h>

#include "text/text_ops.h"

#include <string>
#include <thread>
#include <vector>

namespace kelvane {
namespace {

struct Sample {
    const char* utf8;
    const char* gb18030;  // expected bytes
    std::size_t utf16_units;
    std::size_t code_points;  // the wide units where wchar_t is 32 bits (Linux)
};

// A wide string is UTF-32 on Linux and UTF-16 on Windows.
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == sizeof(char16_t);

const Sample kSamples[] = {
    {"", "", 0, 0},
    {"img src=\"a.jpg\"", "img src=\"a.jpg\"", 15, 15},
    {"啊", "\xB0\xA1", 1, 1},
    {"中文替换", "\xD6\xD0\xCE\xC4\xCC\xE6\xBB\xBB", 4, 4},
    {"“", "\xA1\xB0", 1, 1},
    {"１", "\xA3\xB1", 1, 1},
    // Outside GBK: four-byte GB18030 forms, surrogate pairs in UTF-16.
    {"\xF0\x9F\x98\x80", "\x94\x39\xFC\x36", 2, 1},      // U+1F600
    {"\xF0\xA0\x80\x80", "\x95\x32\x82\x36", 2, 1},      // U+20000
    {"a啊\xF0\x9F\x98\x80" "b", "a\xB0\xA1\x94\x39\xFC\x36" "b", 5, 4},
};

TEST(Encoding, RoundTripsThroughEveryUnicodeForm) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.utf8);
        const Text text = text_from_utf8(s.utf8);
        EXPECT_EQ(text, Text(s.gb18030));

        const std::u16string utf16 = text_to_utf16(text);
        const std::wstring wide = text_to_wide(text);
        EXPECT_EQ(utf16.size(), s.utf16_units);
        EXPECT_EQ(wide.size(), kWideIsUtf16 ? s.utf16_units : s.code_points);
        EXPECT_EQ(text_to_utf8(text), std::string(s.utf8));

        EXPECT_EQ(text_from_utf16(utf16), text);
        EXPECT_EQ(text_from_wide(wide), text);
    }
    EXPECT_EQ(text_to_wide(text_from_utf8("\xF0\xA0\x80\x80")), std::wstring(L"\U00020000"));
    EXPECT_EQ(text_to_utf16(Text("\xB0\xA1")), std::u16string(u"\u554A"));
}

TEST(Encoding, EveryFromStopsAtTheFirstNul) {
    EXPECT_EQ(text_from_utf8(std::string_view("ab\0cd", 5)), Text("ab"));
    EXPECT_EQ(text_from_utf16(std::u16string_view(u"ab\0cd", 5)), Text("ab"));
    EXPECT_EQ(text_from_wide(std::wstring_view(L"ab\0cd", 5)), Text("ab"));
    EXPECT_EQ(text_from_utf8(std::string_view("\0ab", 3)), Text());
}

TEST(Encoding, InvalidInputIsReplacedNotDropped) {
    const Text replacement = text_from_utf8("\xEF\xBF\xBD");  // U+FFFD
    ASSERT_FALSE(replacement.empty());
    EXPECT_EQ(text_from_utf8("a\xFF" "b"), concat_text({"a", replacement, "b"}));
    EXPECT_EQ(text_from_utf16(std::u16string(u"a") + char16_t{0xD800} + u"b"), concat_text({"a", replacement, "b"}));
    EXPECT_EQ(text_from_wide(std::wstring(L"a") + wchar_t{0xD800} + L"b"), concat_text({"a", replacement, "b"}));
    EXPECT_EQ(text_from_wide(std::wstring(L"a") + wchar_t{0xDC00} + L"b"), concat_text({"a", replacement, "b"}));
    if constexpr (!kWideIsUtf16) {  // beyond Unicode, which a 16-bit wchar_t cannot hold
        EXPECT_EQ(text_from_wide(std::wstring(L"a") + static_cast<wchar_t>(0x110000) + L"b"),
                  concat_text({"a", replacement, "b"}));
    }

    // A lone lead byte at the end becomes one replacement character.
    std::u16string decoded = text_to_utf16(Text("a\x81"));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], u'a');
    EXPECT_NE(decoded[1], u'\0');
}

// Conversions run on worker threads; each must see a converter of its own.
TEST(Encoding, ConcurrentConversionsDoNotInterfere) {
    const Text text = text_from_utf8("图片\xF0\x9F\x98\x80 page_01.jpg 替换");
    const std::u16string expected = text_to_utf16(text);
    std::vector<std::thread> workers;
    std::vector<int> failures(4, 0);
    for (std::size_t t = 0; t < failures.size(); ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (text_to_utf16(text) != expected || text_from_utf16(expected) != text) ++failures[t];
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int failed : failures) EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace kelvane
