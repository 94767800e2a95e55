// The one reader of start tags: the attributes a browser would see, and no
// tag at all when the code ends inside it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/html_attributes.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

// "name=value" per attribute, then the rest of the code after the tag; null
// when the tag makes no element.
std::optional<std::vector<std::string>> read(const std::string& code) {
    StartTag tag;
    const std::size_t name_end = code.find_first_of(" \t\r\n/>", 1);
    if (!read_start_tag(code, name_end == std::string::npos ? code.size() : name_end, tag)) return std::nullopt;
    std::vector<std::string> read;
    for (const HtmlAttribute& attribute : tag.attributes) {
        EXPECT_EQ(code.substr(attribute.value_begin, attribute.value.size()), attribute.value);
        read.push_back(std::string(attribute.name) + "=" + std::string(attribute.value));
    }
    read.push_back("rest:" + code.substr(tag.end));
    return read;
}

TEST(ReadStartTag, ReadsAttributesAsABrowserDoes) {
    using Read = std::optional<std::vector<std::string>>;
    const struct {
        const char* name;
        std::string code;
        Read want;
    } cases[] = {
        {"every quoting", "<td a=1 B='2' c=\"3\" d>x", Read({"a=1", "B=2", "c=3", "d=", "rest:x"})},
        {"spaces and line breaks around =", "<img\r\n\tsrc = \"a b.jpg\" \r\n alt=''>", Read({"src=a b.jpg", "alt=", "rest:"})},
        {"quotes inside other quotes", "<td style=\"background:url('a.jpg')\" title='say \"hi\"'>",
         Read({"style=background:url('a.jpg')", "title=say \"hi\"", "rest:"})},
        {"a > inside quotes", "<img alt=\"a > b\" src=a.jpg>", Read({"alt=a > b", "src=a.jpg", "rest:"})},
        {"an unquoted value runs to white space or >", "<img src=a.jpg/>x", Read({"src=a.jpg/", "rest:x"})},
        {"slashes between attributes", "<img/src=\"a.jpg\"/ alt=x />", Read({"src=a.jpg", "alt=x", "rest:"})},
        {"attributes without white space between", "<img src=\"a\"alt='b'>", Read({"src=a", "alt=b", "rest:"})},
        {"= opening a name", "<img =x src=a>", Read({"=x=", "src=a", "rest:"})},
        {"a value missing before >", "<img src=>x", Read({"src=", "rest:x"})},
        {"no attributes", "<td>x", Read({"rest:x"})},
        // The end of the code inside the tag: a browser makes no element.
        {"an unclosed double quote", "<meta charset=\"gbk><meta charset=utf-8>", std::nullopt},
        {"an unclosed single quote", "<img src='a.jpg>", std::nullopt},
        {"no > before the end", "<img src=\"a.jpg\" alt=x", std::nullopt},
        {"the end after =", "<img src=", std::nullopt},
        {"the end after a name", "<img src", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.code), c.want);
    }
}

TEST(ReadStartTag, FindKeepsTheFirstOfARepeatedNameInAnyCase) {
    const std::string code = "<img SRC=\"a.jpg\" src=b.jpg Alt=x>";
    StartTag tag;
    ASSERT_TRUE(read_start_tag(code, 4, tag));
    ASSERT_NE(tag.find("src"), nullptr);
    EXPECT_EQ(tag.find("src")->value, "a.jpg");
    ASSERT_NE(tag.find("alt"), nullptr);
    EXPECT_EQ(tag.find("alt")->value, "x");
    EXPECT_EQ(tag.find("width"), nullptr);
}

TEST(DecodeCharacterReferences, ReadsValuesAsABrowserDoes) {
    const struct {
        const char* value;
        const char* decoded;  // UTF-8
    } cases[] = {
        {"images/a&amp;b_14.jpg", "images/a&b_14.jpg"},
        {"a&#38;b&#x26;c&#X26;d", "a&b&c&d"},
        {"a&#38b.jpg", "a&b.jpg"},  // a numeric reference without its ";"
        {"&quot;a.jpg&quot; &apos;b&apos; &lt;&gt;", "\"a.jpg\" 'b' <>"},
        {"a&nbsp;b&copy;&middot;&hellip;", "a\u00A0b\u00A9\u00B7\u2026"},
        {"&#x8BE6;&#24773;_03.jpg", "详情_03.jpg"},
        {"&amp x &ampx &amp=1 &amp", "& x &ampx &amp=1 &"},  // legacy names without ";", as in attributes
        {"&hellip &unknown; & &# &#x; a&", "&hellip &unknown; & &# &#x; a&"},
        {"&#0;&#xD800;&#x110000;", "\uFFFD\uFFFD\uFFFD"},
        // Bytes 128-159 mean their Windows-1252 characters; the five it leaves unassigned stay.
        {"&#128;&#x82;&#150;&#151;&#x9F;", "\u20AC\u201A\u2013\u2014\u0178"},
        {"&#129;&#x8D;&#160;", "\u0081\u008D\u00A0"},
        {"详情页 no references", "详情页 no references"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(text_to_utf8(decode_character_references(text_from_utf8(c.value).bytes())), c.decoded);
    }
}

}  // namespace
}  // namespace kelvane
