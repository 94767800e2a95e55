// Numbers to text and text to numbers.

#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "support/decimal_comma_locale.h"

namespace kelvane {
namespace {

TEST(ToTextInteger, DecimalDigitsWithMinusSign) {
    EXPECT_EQ(to_text(-5), Text("-5"));
    EXPECT_EQ(to_text(0), Text("0"));
    EXPECT_EQ(to_text(427), Text("427"));
    EXPECT_EQ(to_text(std::numeric_limits<std::int32_t>::min()), Text("-2147483648"));
    EXPECT_EQ(to_text(std::numeric_limits<std::int32_t>::max()), Text("2147483647"));
    EXPECT_EQ(to_text(std::int64_t{5'000'000'000}), Text("5000000000"));
    EXPECT_EQ(to_text(std::numeric_limits<std::int64_t>::min()), Text("-9223372036854775808"));
}

TEST(ToTextDouble, ThirteenSignificantDigitsAndThreeDigitExponent) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {427.0, "427"},
        {0.25, "0.25"},
        {9999999999999.0, "9999999999999"},
        {1e13, "1e+013"},
        {0.00001, "1e-005"},
        {0.0001, "0.0001"},
        {0.000123456, "0.000123456"},
        {1.5e-7, "1.5e-007"},
        {1e100, "1e+100"},
        {1e-300, "1e-300"},
        {-5.0, "-5"},
        {-0.25, "-0.25"},
        {-1e13, "-1e+013"},
        {-1.5e-7, "-1.5e-007"},
        {0.0, "0"},
        {123.456, "123.456"},
        {0.1 + 0.2, "0.3"},
        {1234567890123.4, "1234567890123"},
        {123456789012345.0, "1.234567890123e+014"},
        // Rounding to 13 digits may carry into the next power of ten.
        {9999999999999.5, "1e+013"},
        {0.000099999999999999, "0.0001"},
        {1.7976931348623157e308, "1.797693134862e+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(to_text(c.value), Text(c.expected));
    }
}

// "%.13g" in the C locale, with the exponent widened to three digits.
std::string reference_format(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.13g", value);
    std::string out = buffer;
    std::size_t e = out.find('e');
    if (e != std::string::npos && out.size() - (e + 2) < 3) out.insert(e + 2, 3 - (out.size() - (e + 2)), '0');
    return out;
}

TEST(ToTextDouble, MatchesPrintfOverManyMagnitudes) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-20, 20);
    for (int round = 0; round < 20000; ++round) {
        double value = mantissa(rng) * std::pow(10.0, exponent(rng));
        if (round % 4 == 0) value = std::round(value);  // whole numbers, the common case
        ASSERT_EQ(to_text(value).bytes(), reference_format(value)) << "value " << value;
    }
}

TEST(ToNumber, ParsesLeadingDecimalNumber) {
    struct Case {
        Text text;
        double expected;
    };
    const Case cases[] = {
        {"12345", 12345},
        {"00012", 12},
        {"  42abc", 42},
        {"\t\r\n\v\f 7", 7},
        {"abc", 0},
        {"", 0},
        {"1.5e2", 150},
        {"2d2", 200},
        {"2D-1", 0.2},
        {"-3.5E-1x", -0.35},
        {"+5", 5},
        {".5", 0.5},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"-", 0},
        {"+.e3", 0},
        {".", 0},
        {"++1", 0},
        {"- 1", 0},
        {"1e", 1},
        {"1e+", 1},
        {"1ex", 1},
        {"0x10", 0},
        {"1e-999", 0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        // Full-width forms (A3xx), the ideographic space (A1A1) as white space.
        {"\xA3\xB1\xA3\xB2\xA3\xB3", 123},
        {"\xA3\xAD\xA3\xB1\xA3\xAE\xA3\xB5", -1.5},
        {"\xA1\xA1" "42", 42},
        {"1\xA3\xC5" "2", 100},
        {"1\xA3\xE4" "2", 100},
        // Characters are taken whole: a high byte leads, even before a digit.
        {"\x81" "5", 0},
        {"5\x81" "5", 5},
        {"\xB0\xA3\xB1", 0},
        {"\xA1\xAB" "5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_DOUBLE_EQ(to_number(c.text), c.expected);
    }
}

TEST(ToNumber, OverflowGivesInfinity) {
    EXPECT_EQ(to_number("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(to_number("-1e99999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(to_number("0e99999999999999999999"), 0.0);
}

// Neither direction may follow the decimal point of the process locale.
TEST(NumberText, IgnoresTheProcessLocale) {
    Text formatted;
    double parsed = 0;
    {
        testing::DecimalCommaLocale comma;
        if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma to be had";
        formatted = to_text(0.25);
        parsed = to_number("1.5");
    }
    EXPECT_EQ(formatted, Text("0.25"));
    EXPECT_EQ(parsed, 1.5);
}

}  // namespace
}  // namespace kelvane
