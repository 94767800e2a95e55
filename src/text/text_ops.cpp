#include "text/text_ops.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "text/char_scan.h"

namespace kelvane {
namespace {

bool high_bit(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

// Bytes one character occupies at `pos`: two when the byte has its high bit
// set, capped at the end of the text.
std::size_t char_width(std::string_view bytes, std::size_t pos) {
    return (high_bit(bytes[pos]) && pos + 1 < bytes.size()) ? 2 : 1;
}

// 0-based offset of an optional 1-based start; omitted or <= 1 is 0.
std::int64_t start_offset(std::optional<std::int32_t> start) {
    if (!start) return 0;
    return std::max<std::int64_t>(0, std::int64_t{*start} - 1);
}

template <typename Int>
Text integer_text(Int value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Text(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// Drops trailing zeros after a point, and the point when nothing follows it.
void trim_fraction(std::string& digits) {
    if (digits.find('.') == std::string::npos) return;
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
}

// Single-byte equivalent of a full-width double-byte character, or 0.
char halfwidth(unsigned char lead, unsigned char trail) {
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) return static_cast<char>(trail - 0x80);
    if (lead == 0xA1) {
        switch (trail) {
            case 0xA1: return ' ';
            case 0xAB: return '~';
            case 0xEE:
            case 0xEF: return '*';
            default: break;
        }
    }
    return 0;
}

std::string normalise_fullwidth(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t width = char_width(bytes, pos);
        char single = width == 2 ? halfwidth(static_cast<unsigned char>(bytes[pos]),
                                             static_cast<unsigned char>(bytes[pos + 1]))
                                 : 0;
        if (single != 0) {
            out.push_back(single);
        } else {
            out.append(bytes.substr(pos, width));
        }
        pos += width;
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int32_t text_length(const Text& text) {
    return static_cast<std::int32_t>(text.bytes().size());
}

std::int32_t find_text(const Text& text, const Text& what, std::optional<std::int32_t> start, Case letter_case) {
    std::string_view bytes = text.bytes();
    std::int64_t s = start_offset(start);
    if (s >= static_cast<std::int64_t>(bytes.size())) return -1;
    // An empty `what` is found at the first byte, whatever the start.
    if (what.empty()) return 1;
    std::size_t found = char_scan::find(bytes, static_cast<std::size_t>(s), what.bytes(), letter_case == Case::ignore);
    return found == char_scan::npos ? -1 : static_cast<std::int32_t>(found + 1);
}

Text replace_text(const Text& text, const Text& what, const std::optional<Text>& replacement,
                  std::optional<std::int32_t> start, std::optional<std::int32_t> count, Case letter_case) {
    std::string_view bytes = text.bytes();
    std::string_view needle = what.bytes();
    std::int64_t s = start_offset(start);
    // A negative count never runs down to 0, so it replaces every occurrence.
    bool unlimited = !count || *count < 0;
    std::int32_t remaining = count.value_or(0);
    if (bytes.empty() || needle.empty() || s >= static_cast<std::int64_t>(bytes.size()) ||
        (!unlimited && remaining == 0)) {
        return text;
    }
    std::string_view insert = replacement ? std::string_view(replacement->bytes()) : std::string_view();
    const bool fold = letter_case == Case::ignore;

    std::size_t pos = static_cast<std::size_t>(s);
    std::size_t found = char_scan::find(bytes, pos, needle, fold);
    if (found == char_scan::npos) return text;

    // Everything before the start, then unmatched stretches copied whole
    // between the replacements; the rest goes in one piece once the count is
    // used up or nothing more is found.
    std::string out;
    out.reserve(bytes.size() + (insert.size() > needle.size() ? insert.size() - needle.size() : 0));
    out.append(bytes.substr(0, pos));
    while (found != char_scan::npos) {
        out.append(bytes.substr(pos, found - pos));
        out.append(insert);
        pos = found + needle.size();
        if (!unlimited && --remaining == 0) break;
        found = char_scan::find(bytes, pos, needle, fold);
    }
    out.append(bytes.substr(pos));
    return Text(std::move(out));
}

Text mid_text(const Text& text, std::int32_t start, std::int32_t count) {
    std::string_view bytes = text.bytes();
    if (start < 1 || static_cast<std::size_t>(start) > bytes.size() || count <= 0) return Text();
    return Text(bytes.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(count)));
}

TextArray split_text(const Text& text, const std::optional<Text>& delimiter,
                     std::optional<std::int32_t> max_count) {
    std::string_view bytes = text.bytes();
    std::string_view delim = delimiter ? std::string_view(delimiter->bytes()) : std::string_view(",");
    std::int64_t limit = max_count ? std::max<std::int32_t>(0, *max_count)
                                   : std::numeric_limits<std::int64_t>::max();
    TextArray members;
    if (bytes.empty() || limit == 0) return members;
    if (delim.empty()) {
        members.emplace_back(bytes);
        return members;
    }
    std::size_t member_start = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t found = char_scan::find(bytes, pos, delim, false);
        if (found == char_scan::npos) break;
        members.emplace_back(bytes.substr(member_start, found - member_start));
        if (static_cast<std::int64_t>(members.size()) == limit) return members;
        pos = member_start = found + delim.size();
    }
    if (member_start < bytes.size()) members.emplace_back(bytes.substr(member_start));
    return members;
}

Text concat_text(std::initializer_list<Text> parts) {
    std::size_t size = 0;
    for (const Text& part : parts) size += part.bytes().size();
    std::string out;
    out.reserve(size);
    for (const Text& part : parts) out.append(part.bytes());
    return Text(std::move(out));
}

std::int32_t compare_text(const Text& a, const Text& b) {
    // Compares as unsigned bytes, then by length, like memcmp.
    int order = std::string_view(a.bytes()).compare(b.bytes());
    return (order > 0) - (order < 0);
}

Text to_text(std::int32_t value) { return integer_text(value); }

Text to_text(std::int64_t value) { return integer_text(value); }

Text to_text(double value) {
    constexpr int significant = 13;
    char buffer[64];
    if (!std::isfinite(value)) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return Text(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    }
    // d.dddddddddddde±XX, rounded to 13 significant digits.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                std::chars_format::scientific, significant - 1);
    std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t e = sci.find('e');
    int exponent = 0;
    std::string_view exponent_text = sci.substr(e + 1);
    if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    std::string digits;  // the 13 significant digits, no point
    digits.push_back(sci[0]);
    digits.append(sci.substr(2, e - 2));

    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent < significant) {
        std::string plain;
        if (exponent >= 0) {
            plain = digits.substr(0, static_cast<std::size_t>(exponent) + 1);
            plain += '.';
            plain += digits.substr(static_cast<std::size_t>(exponent) + 1);
        } else {
            plain = "0.";
            plain.append(static_cast<std::size_t>(-exponent - 1), '0');
            plain += digits;
        }
        trim_fraction(plain);
        out += plain;
    } else {
        std::string mantissa = digits.substr(0, 1) + "." + digits.substr(1);
        trim_fraction(mantissa);
        out += mantissa;
        out += exponent < 0 ? "e-" : "e+";
        std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
        if (magnitude.size() < 3) magnitude.insert(0, 3 - magnitude.size(), '0');
        out += magnitude;
    }
    return Text(std::move(out));
}

double to_number(const Text& text) {
    std::string s = normalise_fullwidth(text.bytes());
    std::size_t pos = 0;
    while (pos < s.size() && is_space(s[pos])) ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        negative = s[pos] == '-';
        ++pos;
    }
    // Canonical form for from_chars: digits, one point, 'e' exponent.
    std::string number;
    bool any_digit = false;
    bool seen_point = false;
    std::int64_t leading_exponent = 0;  // decimal exponent contributed by the digits
    bool nonzero_seen = false;
    for (; pos < s.size(); ++pos) {
        char c = s[pos];
        if (is_digit(c)) {
            any_digit = true;
            number.push_back(c);
            if (c != '0') nonzero_seen = true;
            if (!seen_point && nonzero_seen) ++leading_exponent;
            if (seen_point && !nonzero_seen) --leading_exponent;
        } else if (c == '.' && !seen_point) {
            seen_point = true;
            number.push_back('.');
        } else {
            break;
        }
    }
    if (!any_digit) return 0.0;

    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E' || s[pos] == 'd' || s[pos] == 'D')) {
        std::size_t p = pos + 1;
        bool exponent_negative = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
            exponent_negative = s[p] == '-';
            ++p;
        }
        if (p < s.size() && is_digit(s[p])) {
            // Saturate: any exponent this large already overflows or underflows.
            constexpr std::int64_t cap = 1'000'000'000;
            std::int64_t exponent = 0;
            for (; p < s.size() && is_digit(s[p]); ++p) {
                exponent = std::min(cap, exponent * 10 + (s[p] - '0'));
            }
            if (exponent_negative) exponent = -exponent;
            leading_exponent += exponent;
            number += 'e';
            number += std::to_string(exponent);
        }
    }

    double value = 0.0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                  std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        value = (nonzero_seen && leading_exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

Bytes to_bytes(const Text& text) { return Bytes(text.bytes()); }

std::int64_t bytes_length(const Bytes& bytes) { return bytes.size(); }

}  // namespace kelvane
