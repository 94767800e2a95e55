#include "text/pattern_matcher.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace kelvane {
namespace {

// The pattern that picks the numbered file-name part out of a picture path.
constexpr const char* kFileNamePart = R"(\d{2,3}\.\D{3,3})";

Text u(std::string_view utf8) { return text_from_utf8(utf8); }

TEST(PatternMatcherTest, FindsNumberedFileNamePart) {
    struct Case {
        Text subject;
        Text text;              // first match; empty when none
        std::int32_t position;  // 0-based byte offset of the first match
    };
    const std::vector<Case> cases = {
        {"images/s_01.jpg", "01.jpg", 9},
        {"images/pic_01.jpg", "01.jpg", 11},
        // The subject's end counts as the third non-digit and is not returned.
        {"pic_01.jp", "01.jp", 4},
        // Double-byte characters are one character for \D but two bytes for
        // the position.
        {u("图片_01.gif"), "01.gif", 5},
        {u("a_01.图片"), u("01.图片"), 2},
        // The match's character index falls inside the second character here.
        {u("图图01.gif"), "01.gif", 4},
        // A character outside GBK keeps its four GB18030 bytes.
        {u("😀_01.jpg"), "01.jpg", 5},
        // ...and is one character for \D, also where a wide string holds it
        // as two UTF-16 units (Windows).
        {u("a_01.xy😀z"), u("01.xy😀"), 2},
        // Three digits are tried before two, and the leftmost start wins.
        {"images/1234.gif", "234.gif", 8},
        {"img/a_001.jpeg", "001.jpe", 6},
        // A number in a folder name comes first.
        {"D:\\2015.web\\page_01.jpg", "015.web", 4},
        // A byte that is no valid character does not throw the position off.
        {Text(std::string_view("\xFF" "a_01.jpg")), "01.jpg", 3},
        // No match: the position of a missing match.
        {"img/x_1.jpg", "", 0},
        {u("img/０１.jpg"), "", 0},  // full-width digits are not \d
        {"", "", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.subject));
        PatternMatcher matcher;
        ASSERT_TRUE(matcher.create(kFileNamePart, c.subject));
        std::int32_t position = 99;
        EXPECT_EQ(matcher.match_text(1, &position), c.text);
        EXPECT_EQ(position, c.position);
    }
}

TEST(PatternMatcherTest, LaterMatchPositionsCountBytes) {
    PatternMatcher matcher;
    ASSERT_TRUE(matcher.create("ab", u("图片ab_ab图ab")));
    ASSERT_EQ(matcher.match_count(), 3);
    const std::int32_t expected[] = {4, 7, 11};
    for (std::int32_t index = 1; index <= 3; ++index) {
        std::int32_t position = 99;
        EXPECT_EQ(matcher.match_text(index, &position), "ab");
        EXPECT_EQ(position, expected[index - 1]) << "match " << index;
    }
}

TEST(PatternMatcherTest, InvalidPatternFailsAndClearsEarlierMatches) {
    for (const char* pattern : {"(abc", "[a", "a{2,1}", "*a", "(?<x)"}) {
        SCOPED_TRACE(pattern);
        PatternMatcher matcher;
        ASSERT_TRUE(matcher.create("(\\d)", "a1b2"));
        ASSERT_EQ(matcher.match_count(), 2);

        EXPECT_FALSE(matcher.create(pattern, "abc(abc"));
        EXPECT_EQ(matcher.match_count(), 0);
        EXPECT_EQ(matcher.submatch_count(), 0);
        std::int32_t position = 99;
        EXPECT_EQ(matcher.match_text(1, &position), "");
        EXPECT_EQ(position, 0);
        EXPECT_EQ(matcher.submatch_text(1, 1), "");
        EXPECT_EQ(matcher.replace("x"), "");
        EXPECT_EQ(matcher.pattern(), pattern);
    }
}

TEST(PatternMatcherTest, PatternWithoutMatchLeavesSubjectAsIs) {
    PatternMatcher matcher;
    ASSERT_TRUE(matcher.create("xyz", u("images/图_01.jpg")));
    EXPECT_EQ(matcher.match_count(), 0);
    EXPECT_EQ(matcher.submatch_count(), 0);
    EXPECT_EQ(matcher.match_text(1), "");
    EXPECT_EQ(matcher.replace("Q"), u("images/图_01.jpg"));
}

TEST(PatternMatcherTest, ReadersBeforeCreateAreEmpty) {
    PatternMatcher matcher;
    EXPECT_EQ(matcher.pattern(), "");
    EXPECT_EQ(matcher.match_count(), 0);
    EXPECT_EQ(matcher.submatch_count(), 0);
    EXPECT_EQ(matcher.replace("x"), "");
    std::int32_t position = 99;
    EXPECT_EQ(matcher.match_text(1, &position), "");
    EXPECT_EQ(position, -2);
    position = 99;
    EXPECT_EQ(matcher.submatch_text(1, 1, &position), "");
    EXPECT_EQ(position, -2);
}

TEST(PatternMatcherTest, MatchIndexOutsideMatchesGivesEmptyText) {
    PatternMatcher matcher;
    ASSERT_TRUE(matcher.create("\\d", "a1b2"));
    ASSERT_EQ(matcher.match_count(), 2);
    EXPECT_EQ(matcher.match_text(1), "1");
    EXPECT_EQ(matcher.match_text(2), "2");
    for (std::int32_t index : {0, 3, -1}) {
        std::int32_t position = 99;
        EXPECT_EQ(matcher.match_text(index, &position), "") << "index " << index;
        EXPECT_EQ(position, 0) << "index " << index;
    }
}

TEST(PatternMatcherTest, ExpandsQuoteMarkerInPattern) {
    PatternMatcher matcher;
    ASSERT_TRUE(matcher.create(u("a#引号b"), "", false, true, true, false));
    EXPECT_EQ(matcher.pattern(), u("a#引号b"));
    ASSERT_TRUE(matcher.create(u("a#引号b"), "", false, true, true, true));
    EXPECT_EQ(matcher.pattern(), "a\"b");

    ASSERT_TRUE(matcher.create(u("src=#引号([^#引号]+)#引号"), "<img src=\"images/a_01.jpg\">",
                               false, true, true, true));
    EXPECT_EQ(matcher.submatch_text(1, 1), "images/a_01.jpg");
}

TEST(PatternMatcherTest, OptionsChangeWhatMatches) {
    struct Case {
        const char* pattern;
        const char* subject;
        bool case_sensitive;
        bool multiline;
        bool global;
        std::int32_t count;
    };
    const Case cases[] = {
        {"b", "ABC", false, true, true, 1},
        {"b", "ABC", true, true, true, 0},
        {"^b", "a\r\nb", false, true, true, 1},
        {"^b", "a\r\nb", false, false, true, 0},
        {"a$", "a\r\nb", false, true, true, 1},
        {"a$", "a\r\nb", false, false, true, 0},
        {"\\d", "a1b2c3", false, true, true, 3},
        {"\\d", "a1b2c3", false, true, false, 1},
        {"\\d", "abc", false, true, false, 0},
        // The dot never crosses a line break.
        {"a.+", "a\r\nb", false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pattern << " case_sensitive=" << c.case_sensitive
                                          << " multiline=" << c.multiline
                                          << " global=" << c.global);
        PatternMatcher matcher;
        ASSERT_TRUE(matcher.create(c.pattern, c.subject, c.case_sensitive, c.multiline, c.global));
        EXPECT_EQ(matcher.match_count(), c.count);
    }
}

TEST(PatternMatcherTest, ReplaceUsesDollarNotation) {
    struct Case {
        const char* pattern;
        Text subject;
        Text replacement;
        bool global;
        Text expected;
    };
    const std::vector<Case> cases = {
        {R"((\d+)\.(\w+))", "images/s_01.jpg", "$2.$1", true, "images/s_jpg.01"},
        {"\\d", "a1b2", "[$&]", true, "a[1]b[2]"},
        {"\\d", "a1b2", "[$&]", false, "a[1]b2"},
        {"\\d", "a1", "$$", true, "a$"},
        {"\\d+", u("图片_01.gif"), u("第$&张"), true, u("图片_第01张.gif")},
        // A match that takes in the subject's end keeps what follows it.
        {kFileNamePart, "pic_01.jp", "<$&>", true, "pic_<01.jp>"},
        {"p(\\D)", "ap", "$1Z", true, "aZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pattern << " -> " << c.replacement.bytes());
        PatternMatcher matcher;
        ASSERT_TRUE(matcher.create(c.pattern, c.subject, false, true, c.global));
        EXPECT_EQ(matcher.replace(c.replacement), c.expected);
    }
}

TEST(PatternMatcherTest, SubmatchesOfEachMatch) {
    PatternMatcher matcher;
    ASSERT_TRUE(matcher.create("([a-z]+)_(\\d+)(z)?", u("pic_01 图img_02")));
    ASSERT_EQ(matcher.match_count(), 2);
    EXPECT_EQ(matcher.submatch_count(), 3);

    struct Case {
        std::int32_t match;
        std::int32_t group;
        const char* text;
        std::int32_t position;
    };
    const Case cases[] = {
        {1, 1, "pic", 0}, {1, 2, "01", 4}, {2, 1, "img", 9}, {2, 2, "02", 13},
        // A group that took no part, and groups or matches that do not exist.
        {1, 3, "", 0}, {1, 0, "", 0}, {1, 4, "", 0}, {3, 1, "", 0}, {0, 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "match " << c.match << " group " << c.group);
        std::int32_t position = 99;
        EXPECT_EQ(matcher.submatch_text(c.match, c.group, &position), c.text);
        EXPECT_EQ(position, c.position);
    }
}

TEST(PatternMatcherTest, CreateStartsOverWithNewSubject) {
    PatternMatcher matcher;
    ASSERT_TRUE(matcher.create("(\\d)(\\d)", "12 34 56"));
    ASSERT_EQ(matcher.match_count(), 3);
    ASSERT_TRUE(matcher.create("[a-z]", "x"));
    EXPECT_EQ(matcher.match_count(), 1);
    EXPECT_EQ(matcher.submatch_count(), 0);
    EXPECT_EQ(matcher.match_text(2), "");
    EXPECT_EQ(matcher.replace("y"), "y");
}

}  // namespace
}  // namespace kelvane
