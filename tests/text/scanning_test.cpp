// Counting occurrences and taking the text between two markers.

#include "text/scanning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "text/encoding.h"

namespace kelvane {
namespace {

TEST(CountOccurrences, NonOverlappingWithCaseFlag) {
    struct Case {
        Text text;
        Text what;
        std::optional<bool> case_sensitive;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"aaaa", "aa", std::nullopt, 2},
        {"aaaaaaa", "aaa", std::nullopt, 2},
        {"img src=a IMG SRC=b", "img src=", std::nullopt, 2},
        {"img src=a IMG SRC=b", "img src=", false, 2},
        {"img src=a IMG SRC=b", "img src=", true, 1},
        {"abc", "x", std::nullopt, 0},
        {"", "img src=", std::nullopt, 0},
        // Only character boundaries count.
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", std::nullopt, 0},
        {"\xB0\xA1\xB0\xA1", "\xB0\xA1", std::nullopt, 2},
        // An empty `what` counts as none instead of looping forever.
        {"abc", "", std::nullopt, 0},
        {"", "", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text) + " for " + ::testing::PrintToString(c.what));
        const std::int32_t count =
            c.case_sensitive
                ? count_occurrences(c.text, c.what, *c.case_sensitive ? ::kelvane::Case::exact : ::kelvane::Case::ignore)
                : count_occurrences(c.text, c.what);
        EXPECT_EQ(count, c.expected);
    }
}

TEST(TextBetween, MarkersStartsAndCase) {
    const Text src = "img src=\"";
    const Text quote = "\"";
    const Text quoted_front = text_from_utf8("img src=#引号");
    const Text quoted_back = text_from_utf8("#引号");
    struct Case {
        Text text;
        Text front;
        Text back;
        std::optional<std::int32_t> start;
        std::optional<bool> ignore_case;
        Text expected;
    };
    const auto omitted = std::nullopt;
    const Case cases[] = {
        {"img src=\"a.jpg\" alt=\"\"", src, quote, 1, omitted, "a.jpg"},
        {"img src=\"a.jpg\" alt=\"\"", quoted_front, quoted_back, 1, omitted, "a.jpg"},
        {"img src=\"a\" img src=\"b\"", src, quote, omitted, omitted, "a"},
        {"img src=\"a\" img src=\"b\"", src, quote, 0, omitted, "a"},
        {"img src=\"a\" img src=\"b\"", src, quote, 1, omitted, "a"},
        {"img src=\"a\" img src=\"b\"", src, quote, 2, omitted, "b"},
        {"img src=\"a\" img src=\"b\"", src, quote, 99, omitted, ""},
        {"IMG SRC=\"a.jpg\"", src, quote, 1, omitted, ""},
        {"IMG SRC=\"a.jpg\"", src, quote, 1, false, ""},
        {"IMG SRC=\"a.jpg\"", src, quote, 1, true, "a.jpg"},
        // Nothing between the markers, or no closing marker.
        {"img src=\"\"", src, quote, omitted, omitted, ""},
        {"img src=\"a.jpg", src, quote, omitted, omitted, ""},
        {"", src, quote, omitted, omitted, ""},
        {"x[a]y[b]", "[", "]", 4, omitted, "b"},
        {"x[a]y[b]", "[", "]", omitted, omitted, "a"},
        // Double-byte contents and markers pass through whole.
        {text_from_utf8("img src=\"图片.jpg\""), src, quote, omitted, omitted, text_from_utf8("图片.jpg")},
        {text_from_utf8("【甲】"), text_from_utf8("【"), text_from_utf8("】"), omitted, omitted,
         text_from_utf8("甲")},
        // The placeholder is rewritten in the markers only, never in the text.
        {text_from_utf8("a#引号b\""), "a", quoted_back, omitted, omitted, text_from_utf8("#引号b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text) + " between " + ::testing::PrintToString(c.front) +
                     " and " + ::testing::PrintToString(c.back));
        const Text between =
            c.ignore_case ? text_between(c.text, c.front, c.back, c.start,
                                         *c.ignore_case ? ::kelvane::Case::ignore : ::kelvane::Case::exact)
                          : text_between(c.text, c.front, c.back, c.start);
        EXPECT_EQ(between, c.expected);
    }
}

}  // namespace
}  // namespace kelvane
