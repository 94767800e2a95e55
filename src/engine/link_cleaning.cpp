#include "engine/link_cleaning.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvane {
namespace {

// GB18030 forms of the characters a line may be wrapped in.
constexpr std::string_view kFullWidthSpace = "\xA1\xA1";    // U+3000
constexpr std::string_view kNoBreakSpace = "\x81\x30\x84\x32";  // U+00A0

struct QuotePair {
    std::string_view open;
    std::string_view close;
};

constexpr std::array<QuotePair, 5> kQuotePairs = {{
    {"\"", "\""},
    {"'", "'"},
    {"\xA1\xB0", "\xA1\xB1"},  // U+201C, U+201D
    {"\xA1\xAE", "\xA1\xAF"},  // U+2018, U+2019
    {"<", ">"},
}};

bool in(char c, unsigned char low, unsigned char high) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

// The length of the GB18030 character at the start of `bytes`: 2 for a lead
// byte and a valid second byte, 4 for a valid four-byte sequence, else 1, so
// that a stray high byte never swallows the ASCII byte after it.
std::size_t character_length(std::string_view bytes) {
    if (bytes.size() >= 2 && in(bytes[0], 0x81, 0xFE)) {
        if (in(bytes[1], 0x40, 0x7E) || in(bytes[1], 0x80, 0xFE)) return 2;
        if (bytes.size() >= 4 && in(bytes[1], 0x30, 0x39) && in(bytes[2], 0x81, 0xFE) && in(bytes[3], 0x30, 0x39)) {
            return 4;
        }
    }
    return 1;
}

// The line cut into its characters.
std::vector<std::string_view> characters(std::string_view bytes) {
    std::vector<std::string_view> chars;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = character_length(bytes.substr(at));
        chars.push_back(bytes.substr(at, length));
        at += length;
    }
    return chars;
}

bool is_space(std::string_view c) {
    if (c.size() == 1) return static_cast<unsigned char>(c[0]) <= 0x20 || c[0] == 0x7F;
    return c == kFullWidthSpace || c == kNoBreakSpace;
}

void trim(std::vector<std::string_view>& chars, std::size_t& first, std::size_t& last) {
    while (first < last && is_space(chars[first])) ++first;
    while (last > first && is_space(chars[last - 1])) --last;
}

bool needs_encoding(std::string_view c) {
    if (c.size() != 1) return false;
    const auto byte = static_cast<unsigned char>(c[0]);
    return byte < 0x20 || byte == 0x7F || byte == ' ' || byte == '"' || byte == '\'' || byte == '<' || byte == '>';
}

}  // namespace

Text clean_link(const Text& line) {
    std::vector<std::string_view> chars = characters(line.bytes());
    std::size_t first = 0;
    std::size_t last = chars.size();
    trim(chars, first, last);
    if (last - first >= 2) {
        for (const QuotePair& pair : kQuotePairs) {
            if (chars[first] == pair.open && chars[last - 1] == pair.close) {
                ++first;
                --last;
                trim(chars, first, last);
                break;
            }
        }
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string cleaned;
    cleaned.reserve(line.bytes().size());
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view c = chars[i];
        if (needs_encoding(c)) {
            const auto byte = static_cast<unsigned char>(c[0]);
            cleaned += '%';
            cleaned += kHex[byte >> 4];
            cleaned += kHex[byte & 0x0F];
        } else {
            cleaned += c;
        }
    }
    return Text(std::move(cleaned));
}

TextArray clean_link_lines(TextArray lines) {
    for (Text& line : lines) line = clean_link(line);
    return lines;
}

}  // namespace kelvane
