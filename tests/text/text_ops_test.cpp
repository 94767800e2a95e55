// Searching, replacing, cutting, splitting and comparing texts. GBK bytes are
// written as escapes: '啊' is B0 A1, '“' is A1 B0, '乤' is 81 61, '丄' is 81 41.

#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kelvane {
namespace {

constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

std::string trace(const Text& text) {
    std::string out;
    for (unsigned char c : text.bytes()) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return "'" + out + "'";
}

TEST(FindText, PositionsStartsCaseAndCharacterStepping) {
    struct Case {
        Text text;
        Text what;
        std::optional<std::int32_t> start;
        bool ignore_case;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"abcabc", "c", std::nullopt, false, 3},
        {"abcabc", "c", 1, false, 3},
        {"abcabc", "c", 4, false, 6},
        {"abcabc", "c", 0, false, 3},
        {"abcabc", "c", -5, false, 3},
        {"abcabc", "c", kMinInt, false, 3},
        {"abcabc", "c", 6, false, 6},
        {"abcabc", "c", 7, false, -1},
        {"abcabc", "c", kMaxInt, false, -1},
        {"abcabc", "abcabcd", std::nullopt, false, -1},
        {"abcabc", "bca", std::nullopt, false, 2},
        // An empty `what` is found at 1 whenever the searched range is non-empty.
        {"abc", "", std::nullopt, false, 1},
        {"abc", "", 3, false, 1},
        {"abc", "", 4, false, -1},
        {"", "", std::nullopt, false, -1},
        {"", "a", std::nullopt, false, -1},
        // ASCII case folding, on request only, and only for A-Z.
        {"<IMG SRC=", "img src=", std::nullopt, true, 2},
        {"<IMG SRC=", "img src=", std::nullopt, false, -1},
        {"[", "{", std::nullopt, true, -1},
        {"@", "`", std::nullopt, true, -1},
        {"\xC1", "\xE1", std::nullopt, true, -1},
        // Second bytes of double-byte characters are folded too.
        {"\x81\x61", "\x81\x41", std::nullopt, true, 1},
        {"\x81\x61", "\x81\x41", std::nullopt, false, -1},
        // No match begins on a second byte.
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", std::nullopt, false, -1},
        {"\xB0\xA1" "a", "a", 1, false, 3},
        {"\xB0\xA1" "a", "a", 3, false, 3},
        {"\xB0\xA1" "a", "a", 2, false, -1},
        // Any high byte leads a character, not only 0x81-0xFE.
        {"\x80" "a", "a", std::nullopt, false, -1},
        {"\xFF" "ab", "b", std::nullopt, false, 3},
        // A match may end inside a character, and a lone last high byte is found.
        {"a\xB0\xA1", "a\xB0", std::nullopt, false, 1},
        {"ab\x80", "\x80", std::nullopt, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.text) + " for " + trace(c.what) + " from " +
                     (c.start ? std::to_string(*c.start) : "omitted") +
                     (c.ignore_case ? " ignoring case" : ""));
        EXPECT_EQ(find_text(c.text, c.what, c.start, c.ignore_case ? ::kelvane::Case::ignore : ::kelvane::Case::exact), c.expected);
    }
}

TEST(ReplaceText, CountsStartsCaseAndEdges) {
    struct Case {
        Text text;
        Text what;
        std::optional<Text> replacement;
        std::optional<std::int32_t> start;
        std::optional<std::int32_t> count;
        bool case_sensitive;
        Text expected;
    };
    const auto all = std::nullopt;
    const Case cases[] = {
        {"aXbXc", "x", "-", all, all, false, "a-b-c"},
        {"aXbXc", "x", "-", all, all, true, "aXbXc"},
        {"aXbXc", "X", "-", 1, 1, true, "a-bXc"},
        {"aXbXc", "X", "-", 3, all, true, "aXb-c"},
        {"aXbXc", "X", "-", 4, all, true, "aXb-c"},
        {"aXbXc", "X", "-", 5, all, true, "aXbXc"},
        {"aXbXc", "X", "-", 9, all, true, "aXbXc"},
        {"aXbXc", "X", "-", 0, 1, true, "a-bXc"},
        {"aXbXc", "X", "-", kMinInt, 1, true, "a-bXc"},
        {"aXbXc", "X", "-", all, 0, true, "aXbXc"},
        {"aXbXc", "X", "-", all, -2, true, "a-b-c"},
        {"aXbXc", "X", "-", all, kMinInt, true, "a-b-c"},
        {"aXbXcX", "X", "-", all, 2, true, "a-b-cX"},
        {"aXbXc", "X", std::nullopt, all, all, true, "abc"},
        {"aXbXc", "X", "", all, all, true, "abc"},
        {"abc", "", "-", all, all, true, "abc"},
        {"", "a", "-", all, all, true, ""},
        // Left to right, no overlap, the inserted text is not scanned again.
        {"aaa", "aa", "b", all, all, true, "ba"},
        {"a", "a", "aa", all, all, true, "aa"},
        {"ab", "a", "aa", all, all, true, "aab"},
        {"abab", "ab", "ba", all, all, true, "baba"},
        // Character stepping: second bytes are copied, never matched.
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", "-", all, all, true, "\xB0\xA1\xB0\xA1"},
        {"\xB0\xA1" "a", "a", "-", 2, all, true, "\xB0\xA1" "a"},
        {"\xB0\xA1" "a", "a", "-", 3, all, true, "\xB0\xA1-"},
        {"\x81\x61" "a", "\x81\x41", "-", all, all, false, "-a"},
        {"\x81\x61" "a", "\x81\x41", "-", all, all, true, "\x81\x61" "a"},
        // The rest after the last possible match is kept, a lone high byte included.
        {"xa\x80", "a", "-", all, all, true, "x-\x80"},
        {"\x80", "a", "-", all, all, true, "\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.text) + " " + trace(c.what) + " -> " +
                     (c.replacement ? trace(*c.replacement) : "omitted") + " start " +
                     (c.start ? std::to_string(*c.start) : "omitted") + " count " +
                     (c.count ? std::to_string(*c.count) : "omitted") +
                     (c.case_sensitive ? " case sensitive" : ""));
        EXPECT_EQ(replace_text(c.text, c.what, c.replacement, c.start, c.count,
                               c.case_sensitive ? ::kelvane::Case::exact : ::kelvane::Case::ignore),
                  c.expected);
    }
}

// Random texts mixing ASCII letters and high bytes, so that matches can sit at
// and off character boundaries.
Text random_text(std::mt19937& rng, int max_length) {
    static const char alphabet[] = {'a', 'A', 'b', 'x', '\x80', '\x81', '\xA1', '\xB0'};
    std::uniform_int_distribution<int> length(0, max_length);
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    std::string bytes;
    for (int n = length(rng); n > 0; --n) bytes += alphabet[pick(rng)];
    return Text(bytes);
}

TEST(ReplaceText, UnlimitedEqualsStepwiseFirstOccurrenceReplacement) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 5000; ++round) {
        Text text = random_text(rng, 16);
        Text what = random_text(rng, 3);
        Text replacement = random_text(rng, 3);
        if (what.empty()) continue;
        const ::kelvane::Case letter_case = round % 2 == 0 ? ::kelvane::Case::exact : ::kelvane::Case::ignore;

        // Replace one occurrence at a time, resuming right after the inserted text.
        Text stepwise = text;
        std::int32_t resume = 1;
        while (true) {
            std::int32_t found = find_text(stepwise, what, resume, letter_case);
            if (found == -1) break;
            stepwise = replace_text(stepwise, what, replacement, resume, 1, letter_case);
            resume = found + text_length(replacement);
        }
        SCOPED_TRACE(trace(text) + " " + trace(what) + " -> " + trace(replacement));
        ASSERT_EQ(replace_text(text, what, replacement, std::nullopt, std::nullopt, letter_case),
                  stepwise);
    }
}

TEST(MidText, BytesFromStartCountedAndClipped) {
    struct Case {
        Text text;
        std::int32_t start;
        std::int32_t count;
        Text expected;
    };
    const Case cases[] = {
        {"abcdef", 2, 3, "bcd"},
        {"abcdef", 1, 6, "abcdef"},
        {"abcdef", 5, 10, "ef"},
        {"abcdef", 6, kMaxInt, "f"},
        {"abcdef", 0, 2, ""},
        {"abcdef", -1, 2, ""},
        {"abcdef", 7, 1, ""},
        {"abcdef", 2, 0, ""},
        {"abcdef", 2, -3, ""},
        {"", 1, 1, ""},
        {"\xB0\xA1", 2, 1, "\xA1"},
        {"\xB0\xA1", 1, 1, "\xB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.text) + " (" + std::to_string(c.start) + ", " +
                     std::to_string(c.count) + ")");
        EXPECT_EQ(mid_text(c.text, c.start, c.count), c.expected);
    }
}

TEST(SplitText, MembersDelimitersAndLimits) {
    struct Case {
        Text text;
        std::optional<Text> delimiter;
        std::optional<std::int32_t> max_count;
        TextArray expected;
    };
    const Text crlf = "\r\n";
    const auto none = std::nullopt;
    const Case cases[] = {
        {"a\r\n\r\nb", crlf, none, {"a", "", "b"}},
        {"a\r\nb\r\n", crlf, none, {"a", "b"}},
        {"a\r\nb\r\n\r\n", crlf, none, {"a", "b", ""}},
        {"\r\na", crlf, none, {"", "a"}},
        {"", crlf, none, {}},
        {"\r\n", crlf, none, {""}},
        {"abc", crlf, none, {"abc"}},
        {"a\r\nb", crlf, 1, {"a"}},
        {"a\r\nb\r\nc", crlf, 2, {"a", "b"}},
        {"a\r\nb", crlf, 2, {"a", "b"}},
        {"a\r\nb", crlf, 5, {"a", "b"}},
        {"a,b,c", none, none, {"a", "b", "c"}},
        {"a,b", none, -1, {}},
        {"a,b", none, 0, {}},
        {"a,b", Text(""), none, {"a,b"}},
        {"a,b", Text(""), 1, {"a,b"}},
        {"aXbxc", Text("x"), none, {"aXb", "c"}},
        // The delimiter is only found at character boundaries.
        {"\xB0\xA1\xB0\xA1", Text("\xA1\xB0"), none, {"\xB0\xA1\xB0\xA1"}},
        {"\xB0,a,b", none, none, {"\xB0,a", "b"}},
        {"\xB0\xA1,b", none, none, {"\xB0\xA1", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.text) + " at " + (c.delimiter ? trace(*c.delimiter) : "omitted") +
                     " max " + (c.max_count ? std::to_string(*c.max_count) : "omitted"));
        EXPECT_EQ(split_text(c.text, c.delimiter, c.max_count), c.expected);
    }
}

// Texts built from random words and delimiters split back into those words,
// and joining the members gives back the text minus a trailing delimiter.
TEST(SplitText, RejoinedMembersGiveBackTheText) {
    // Words hold ASCII and double-byte characters (some with ASCII second
    // bytes) but no delimiter byte.
    static const char* const characters[] = {"a", "Z", "7", "\xB0\xA1", "\x81\x61", "\xFE\x40", "\x80\x62"};
    static const char* const delimiters[] = {"\r\n", ",", "|"};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> word_count(1, 6);
    std::uniform_int_distribution<int> word_length(0, 4);
    std::uniform_int_distribution<int> pick_char(0, std::size(characters) - 1);
    for (int round = 0; round < 2000; ++round) {
        const Text delimiter = delimiters[round % std::size(delimiters)];
        std::vector<std::string> words(static_cast<std::size_t>(word_count(rng)));
        for (std::string& word : words) {
            for (int n = word_length(rng); n > 0; --n) word += characters[pick_char(rng)];
        }
        std::string joined;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (i > 0) joined += delimiter.bytes();
            joined += words[i];
        }
        TextArray expected(words.begin(), words.end());
        if (expected.back().empty()) expected.pop_back();  // a trailing delimiter adds no member

        TextArray members = split_text(Text(joined), delimiter, std::nullopt);
        SCOPED_TRACE(trace(Text(joined)));
        ASSERT_EQ(members, expected);

        std::string rejoined;
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) rejoined += delimiter.bytes();
            rejoined += members[i].bytes();
        }
        std::string without_trailing = joined;
        if (words.size() > 1 && words.back().empty()) {
            without_trailing.resize(joined.size() - delimiter.bytes().size());
        }
        ASSERT_EQ(rejoined, without_trailing);
    }
}

TEST(ConcatText, JoinsInOrderSkippingEmptyParts) {
    EXPECT_EQ(concat_text({"a", "", Text(), "\xB0\xA1", "b"}), Text("a\xB0\xA1" "b"));
    EXPECT_EQ(concat_text({Text()}), Text());
    EXPECT_EQ(concat_text({"img src=\"", "a.jpg", "\""}), Text("img src=\"a.jpg\""));
}

TEST(CompareText, UnsignedBytesThenLength) {
    struct Case {
        Text a;
        Text b;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"", Text(), 0},
        {Text(nullptr), "", 0},
        {"abc", "abc", 0},
        {"a", "B", 1},
        {"B", "a", -1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "a", -1},
        // High bytes are greater than every ASCII byte.
        {"\x80", "a", 1},
        {"a", "\xFF", -1},
        {"\xB0\xA1", "\xB0\xA2", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.a) + " vs " + trace(c.b));
        EXPECT_EQ(compare_text(c.a, c.b), c.expected);
    }
}

TEST(TextLengthAndBytes, CountBytes) {
    EXPECT_EQ(text_length(Text()), 0);
    EXPECT_EQ(text_length("\xB0\xA1" "a"), 3);
    EXPECT_EQ(to_bytes(Text()), Bytes());
    EXPECT_EQ(to_bytes("\xB0\xA1" "a"), Bytes("\xB0\xA1" "a"));
    EXPECT_EQ(bytes_length(Bytes()), 0);
    EXPECT_EQ(bytes_length(Bytes(std::string("a\0b", 3))), 3);
}

}  // namespace
}  // namespace kelvane
