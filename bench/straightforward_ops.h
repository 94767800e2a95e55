#pragma once
// The text operations' rules as written, one byte at a time: the yardstick the
// benchmarks print their ratios against.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"
#include "text/text_ops.h"

namespace kelvane::bench::straightforward {

inline bool high(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }
inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool matches_at(std::string_view s, std::size_t pos, std::string_view what, Case letter_case) {
    for (std::size_t i = 0; i < what.size(); ++i) {
        char a = s[pos + i];
        char b = what[i];
        if (letter_case == Case::ignore ? fold(a) != fold(b) : a != b) return false;
    }
    return true;
}

inline std::int32_t find(const Text& text, const Text& what, Case letter_case) {
    std::string_view s = text.bytes();
    for (std::size_t pos = 0; pos < s.size() && s.size() - pos >= what.bytes().size();) {
        if (matches_at(s, pos, what.bytes(), letter_case)) return static_cast<std::int32_t>(pos + 1);
        pos += high(s[pos]) ? 2 : 1;
    }
    return -1;
}

inline Text replace_first(const Text& text, const Text& what, const Text& replacement, Case letter_case) {
    if (what.empty()) return text;
    std::string_view s = text.bytes();
    std::string out;
    std::size_t pos = 0;
    while (s.size() - pos >= what.bytes().size()) {
        if (matches_at(s, pos, what.bytes(), letter_case)) {
            out += replacement.bytes();
            pos += what.bytes().size();
            break;
        }
        std::size_t width = (high(s[pos]) && pos + 1 < s.size()) ? 2 : 1;
        for (std::size_t i = 0; i < width; ++i) out.push_back(s[pos + i]);
        pos += width;
    }
    for (; pos < s.size(); ++pos) out.push_back(s[pos]);
    return Text(out);
}

inline TextArray split(const Text& text, std::string_view delimiter) {
    std::string_view s = text.bytes();
    TextArray members;
    std::size_t member_start = 0;
    for (std::size_t pos = 0; pos < s.size() && s.size() - pos >= delimiter.size();) {
        if (matches_at(s, pos, delimiter, Case::exact)) {
            members.emplace_back(s.substr(member_start, pos - member_start));
            pos = member_start = pos + delimiter.size();
        } else {
            pos += high(s[pos]) ? 2 : 1;
        }
    }
    if (member_start < s.size()) members.emplace_back(s.substr(member_start));
    return members;
}


}  // namespace kelvane::bench::straightforward
