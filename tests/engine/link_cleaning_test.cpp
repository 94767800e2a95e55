// Link lines as users paste them, made fit to stand inside an img src.

#include <gtest/gtest.h>

#include <string>

#include "engine/link_cleaning.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

TEST(CleanLink, RemovesWhatSurroundsALinkAndEncodesWhatCannotStandInAnAttribute) {
    const struct {
        const char* line;  // UTF-8
        const char* want;
    } cases[] = {
        {"https://x/a.jpg", "https://x/a.jpg"},
        {"", ""},
        // White space around: blanks, tabs, full-width and no-break spaces, a stray CR.
        {"  \thttps://x/a.jpg \t ", "https://x/a.jpg"},
        {"\u3000https://x/a.jpg\u3000\u3000", "https://x/a.jpg"},
        {"\u00A0https://x/a.jpg\u00A0\r", "https://x/a.jpg"},
        {" \t\u3000 ", ""},
        // One pair of quotes or angle brackets, and the blanks inside them.
        {"  \"https://x/C.jpg\"  ", "https://x/C.jpg"},
        {"'https://x/a.jpg'", "https://x/a.jpg"},
        {"\u201Chttps://x/a.jpg\u201D", "https://x/a.jpg"},
        {"\u2018https://x/a.jpg\u2019", "https://x/a.jpg"},
        {"<https://x/a.jpg>", "https://x/a.jpg"},
        {"\" https://x/a.jpg \"", "https://x/a.jpg"},
        {"\"\"", ""},
        {"\u201C \u201D", ""},
        // Only one pair: the next is encoded.
        {"\"'https://x/a.jpg'\"", "%27https://x/a.jpg%27"},
        // A quote on one side only is not a pair.
        {"\"https://x/a.jpg", "%22https://x/a.jpg"},
        {"https://x/a.jpg\u201D", "https://x/a.jpg\u201D"},
        {"\"https://x/a.jpg'", "%22https://x/a.jpg%27"},
        // Inside: what would end the attribute or the tag, and control characters.
        {"https://x/a.jpg\" onerror=\"alert(1)", "https://x/a.jpg%22%20onerror=%22alert(1)"},
        {"https://x/my file.jpg", "https://x/my%20file.jpg"},
        {"https://x/a'b<c>d.jpg", "https://x/a%27b%3Cc%3Ed.jpg"},
        {"https://x/a\tb\x7F" "c.jpg", "https://x/a%09b%7Fc.jpg"},
        // Percent escapes, other punctuation and Chinese stay as they are.
        {"https://x/%E5%9B%BE.jpg?a=1&b=2#top", "https://x/%E5%9B%BE.jpg?a=1&b=2#top"},
        {"https://x/图片\u3000一.jpg", "https://x/图片\u3000一.jpg"},
        {"https://x/\U0001F600.jpg", "https://x/\U0001F600.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(clean_link(text_from_utf8(c.line)), text_from_utf8(c.want));
    }
}

// A character whose bytes look like ASCII is never taken apart: the second
// and fourth bytes of a four-byte character are digits, and a two-byte
// character may end in a letter or a quote-like byte.
TEST(CleanLink, StepsOverMultiByteCharacters) {
    const std::string line = "https://x/\x81\x30\x84\x32\x95\x32\x82\x36\xB0\x7E.jpg";  // U+00A0, U+20000, a two-byte character
    EXPECT_EQ(clean_link(Text(line)), Text(line));
    // The no-break space at the end is removed, the one inside kept.
    EXPECT_EQ(clean_link(Text(line + "\x81\x30\x84\x32")), Text(line));
}

// A stray high byte is no character's start: the quote, blank or bracket
// after it is still encoded, so that nothing ends the attribute.
TEST(CleanLink, AStrayHighByteNeverShieldsWhatFollowsIt) {
    EXPECT_EQ(clean_link(Text("https://x/\xB0\"onerror=\xB0 a\xB0<\xB0'.jpg")),
              Text("https://x/\xB0%22onerror=\xB0%20a\xB0%3C\xB0%27.jpg"));
    EXPECT_EQ(clean_link(Text("https://x/\x81\x30\x22.jpg")), Text("https://x/\x81" "0%22.jpg"));
}

TEST(CleanLinkLines, CleansEveryLineAndKeepsEmptyOnes) {
    const TextArray lines = {Text(" http://x/a.jpg "), Text(""), Text("\"\""), Text("<http://x/b c.jpg>")};
    EXPECT_EQ(clean_link_lines(lines),
              (TextArray{Text("http://x/a.jpg"), Text(""), Text(""), Text("http://x/b%20c.jpg")}));
}

}  // namespace
}  // namespace kelvane
