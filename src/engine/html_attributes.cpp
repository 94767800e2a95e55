#include "engine/html_attributes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "text/ascii.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

struct NamedReference {
    std::string_view name;
    char32_t character;
    bool legacy;  // also read without its ";", as browsers do
};

// The references editors and slicing tools write into attribute values.
constexpr std::array<NamedReference, 22> kNamedReferences = {{
    {"amp", U'&', true},       {"lt", U'<', true},        {"gt", U'>', true},        {"quot", U'"', true},
    {"apos", U'\'', false},    {"nbsp", U'\u00A0', true}, {"copy", U'\u00A9', true}, {"reg", U'\u00AE', true},
    {"middot", U'\u00B7', true}, {"times", U'\u00D7', true}, {"yen", U'\u00A5', true},  {"deg", U'\u00B0', true},
    {"ndash", U'\u2013', false}, {"mdash", U'\u2014', false}, {"lsquo", U'\u2018', false}, {"rsquo", U'\u2019', false},
    {"ldquo", U'\u201C', false}, {"rdquo", U'\u201D', false}, {"hellip", U'\u2026', false}, {"bull", U'\u2022', false},
    {"num", U'#', false},      {"percnt", U'%', false},
}};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_alnum(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }

void append_character(std::string& out, char32_t c) { out += text_from_code_point(c).bytes(); }

// A numeric reference to U+0080-U+009F means the Windows-1252 character of
// that byte, as browsers read it ("&#128;" is the euro sign); the five bytes
// Windows-1252 leaves unassigned stay as they are.
char32_t from_windows_1252(std::uint32_t code) {
    static constexpr std::array<char32_t, 32> kC1 = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return code >= 0x80 && code <= 0x9F ? kC1[code - 0x80] : static_cast<char32_t>(code);
}

// Reads the numeric reference whose "#" stands at `at`; gives the offset
// past it, or `at` when there is none.
std::size_t read_numeric(std::string_view value, std::size_t at, std::string& out) {
    std::size_t i = at + 1;
    const bool hex = i < value.size() && (value[i] == 'x' || value[i] == 'X');
    if (hex) ++i;
    const std::size_t digits_begin = i;
    std::uint32_t code = 0;
    for (; i < value.size(); ++i) {
        const char c = ascii_lower(value[i]);
        std::uint32_t digit = 0;
        if (is_ascii_digit(c)) {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else {
            break;
        }
        code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + digit, 0x110000);
    }
    if (i == digits_begin) return at;
    append_character(out, from_windows_1252(code));
    return i < value.size() && value[i] == ';' ? i + 1 : i;
}

// Reads the named reference whose name begins at `at`; gives the offset past
// it, or `at` when there is none.
std::size_t read_named(std::string_view value, std::size_t at, std::string& out) {
    for (const NamedReference& reference : kNamedReferences) {
        if (!value.substr(at).starts_with(reference.name)) continue;
        const std::size_t end = at + reference.name.size();
        if (end < value.size() && value[end] == ';') {
            append_character(out, reference.character);
            return end + 1;
        }
        // Without its ";" in an attribute, only when no letter, digit or "=" follows.
        if (reference.legacy && (end == value.size() || (!is_ascii_alnum(value[end]) && value[end] != '='))) {
            append_character(out, reference.character);
            return end;
        }
    }
    return at;
}

// No picture is shown wider or higher than this; a longer number is no size.
constexpr double kLargestLength = 1e6;

// The number at the start of `s` ("750", "187.5", "0.5"): its value and the
// offset just past it; nothing when `s` does not start with a digit.
std::optional<std::pair<double, std::size_t>> leading_number(std::string_view s) {
    std::size_t i = 0;
    double value = 0;
    for (; i < s.size() && is_ascii_digit(s[i]); ++i) value = std::min(value * 10 + (s[i] - '0'), kLargestLength * 10);
    if (i == 0) return std::nullopt;
    if (i + 1 < s.size() && s[i] == '.' && is_ascii_digit(s[i + 1])) {
        double scale = 0.1;
        for (++i; i < s.size() && is_ascii_digit(s[i]); ++i, scale /= 10) value += (s[i] - '0') * scale;
    }
    return std::pair(value, i);
}

std::optional<double> pixel_length(double value) {
    if (value <= 0 || value > kLargestLength) return std::nullopt;
    return value;
}

}  // namespace

Text decode_character_references(std::string_view value) {
    if (value.find('&') == std::string_view::npos) return Text(value);
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        // "&" is never a byte of a double-byte character.
        if (value[i] != '&' || i + 1 == value.size()) {
            out += value[i++];
            continue;
        }
        const std::size_t end = value[i + 1] == '#' ? read_numeric(value, i + 1, out) : read_named(value, i + 1, out);
        if (end == i + 1) {
            out += value[i++];
        } else {
            i = end;
        }
    }
    return Text(std::move(out));
}

std::optional<double> html_pixel_length(std::string_view value) {
    value = ascii_trimmed(value);
    const auto number = leading_number(value);
    if (!number) return std::nullopt;
    if (number->second < value.size() && value[number->second] == '%') return std::nullopt;
    return pixel_length(number->first);
}

std::optional<std::string_view> css_declaration(std::string_view css, std::string_view lower_property) {
    std::optional<std::string_view> found;
    while (!css.empty()) {
        // ";" and ":" are never the second byte of a double-byte character.
        const std::size_t end = std::min(css.find(';'), css.size());
        const std::string_view declaration = css.substr(0, end);
        css.remove_prefix(std::min(end + 1, css.size()));
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos || !equals_ignoring_case(ascii_trimmed(declaration.substr(0, colon)), lower_property)) {
            continue;
        }
        std::string_view value = ascii_trimmed(declaration.substr(colon + 1));
        if (const std::size_t bang = value.rfind('!'); bang != std::string_view::npos &&
                                                       equals_ignoring_case(ascii_trimmed(value.substr(bang + 1)), "important")) {
            value = ascii_trimmed(value.substr(0, bang));
        }
        found = value;
    }
    return found;
}

std::optional<double> css_pixel_length(std::string_view value) {
    value = ascii_trimmed(value);
    const auto number = leading_number(value);
    if (!number || !equals_ignoring_case(value.substr(number->second), "px")) return std::nullopt;
    return pixel_length(number->first);
}

const HtmlAttribute* StartTag::find(std::string_view lower_name) const {
    for (const HtmlAttribute& attribute : attributes) {
        if (equals_ignoring_case(attribute.name, lower_name)) return &attribute;
    }
    return nullptr;
}

bool read_start_tag(std::string_view code, std::size_t at, StartTag& tag) {
    tag.attributes.clear();
    const std::size_t n = code.size();
    std::size_t i = at;
    const auto skip_spaces = [&](std::size_t& k) {
        while (k < n && is_ascii_space(code[k])) ++k;
    };
    while (true) {
        while (i < n && (is_ascii_space(code[i]) || code[i] == '/')) ++i;
        if (i >= n) return false;
        if (code[i] == '>') {
            tag.end = i + 1;
            return true;
        }
        // The first character belongs to the name whatever it is, "=" included.
        const std::size_t name_begin = i++;
        while (i < n && !is_ascii_space(code[i]) && code[i] != '/' && code[i] != '>' && code[i] != '=') ++i;
        HtmlAttribute attribute{.name = code.substr(name_begin, i - name_begin), .value = {}, .value_begin = i};
        std::size_t j = i;
        skip_spaces(j);
        if (j >= n) return false;
        if (code[j] != '=') {  // no value: what follows is the next attribute
            tag.attributes.push_back(attribute);
            i = j;
            continue;
        }
        ++j;
        skip_spaces(j);
        if (j >= n) return false;
        if (code[j] == '"' || code[j] == '\'') {
            const std::size_t close = code.find(code[j], j + 1);
            if (close == std::string_view::npos) return false;
            attribute.value_begin = j + 1;
            attribute.value = code.substr(j + 1, close - j - 1);
            i = close + 1;
        } else {
            std::size_t end = j;
            while (end < n && !is_ascii_space(code[end]) && code[end] != '>') ++end;
            attribute.value_begin = j;
            attribute.value = code.substr(j, end - j);
            i = end;
        }
        tag.attributes.push_back(attribute);
    }
}

}  // namespace kelvane
