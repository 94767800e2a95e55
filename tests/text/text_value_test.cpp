#include "text/text.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace kelvane {
namespace {

// Every way of building a Text stops at the first zero byte: a Text never holds one.
TEST(TextValue, EveryConstructorStopsAtTheFirstZeroByte) {
    const std::string with_zero("ab\0cd", 5);
    EXPECT_EQ(Text(std::string_view(with_zero)).bytes(), "ab");
    EXPECT_EQ(Text(std::string(with_zero)).bytes(), "ab");
    EXPECT_EQ(Text("ab").bytes(), "ab");
    EXPECT_EQ(Text(std::string("\xB0\xA1")).bytes(), "\xB0\xA1");
    EXPECT_EQ(Text(std::string(1, '\0')), Text());
    EXPECT_EQ(Text(static_cast<const char*>(nullptr)), Text());
}

}  // namespace
}  // namespace kelvane
