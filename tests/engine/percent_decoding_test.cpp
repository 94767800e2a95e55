// A src's file name with its %XX escapes decoded, the way a browser finds the file.
#include <gtest/gtest.h>

#include <string>

#include "engine/local_names.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

TEST(PercentDecoded, EscapesAreUtf8WhenTheyFormItAndTheOtherBytesStay) {
    struct Case {
        const char* name;
        Text src;
        Text want;
    };
    const Case cases[] = {
        {"no escape", text_from_utf8("图片 一.jpg"), text_from_utf8("图片 一.jpg")},
        {"escaped UTF-8", Text("%E5%9B%BE%E7%89%87%20%E4%B8%80.jpg"), text_from_utf8("图片 一.jpg")},
        // Raw GB18030 bytes that also happen to be valid UTF-8: only the
        // escape is decoded.
        {"typed GB18030 with an escaped space", text_from_utf8("图片%20一.jpg"), text_from_utf8("图片 一.jpg")},
        {"typed GB18030 beside escaped UTF-8", text_from_utf8("图片%E4%B8%80.jpg"), text_from_utf8("图片一.jpg")},
        // Escaped bytes that are not UTF-8 are the GB18030 bytes themselves.
        {"escaped GB18030", Text("%D6%D0.jpg"), text_from_utf8("中.jpg")},
        {"lower-case hex", Text("a%2eb.jpg"), Text("a.b.jpg")},
        {"not an escape", Text("100%.jpg"), Text("100%.jpg")},
        {"cut-off escape", Text("a%4"), Text("a%4")},
        {"escaped zero byte stays", Text("a%00b.jpg"), Text("a%00b.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_to_utf8(percent_decoded(c.src)), text_to_utf8(c.want));
    }
}

}  // namespace
}  // namespace kelvane
