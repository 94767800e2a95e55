#pragma once
// ASCII-only character helpers for markup, URLs and HTTP headers: letter case
// and white space as HTML and HTTP define them, whatever the locale. Bytes
// >= 0x80 are never letters or spaces here.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvane {

// Space, tab, line feed, form feed or carriage return: HTML's white space.
constexpr bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lowered(std::string_view s) {
    std::string lowered(s);
    for (char& c : lowered) c = ascii_lower(c);
    return lowered;
}

// `s` without the ASCII white space at either end.
constexpr std::string_view ascii_trimmed(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

// True when `s` is `lower_word` (given in lower case), ignoring ASCII case.
constexpr bool equals_ignoring_case(std::string_view s, std::string_view lower_word) {
    if (s.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (ascii_lower(s[i]) != lower_word[i]) return false;
    }
    return true;
}

// True when `s` from `at` on begins with `lower_prefix` (given in lower case),
// ignoring ASCII case.
constexpr bool starts_with_ignoring_case(std::string_view s, std::size_t at, std::string_view lower_prefix) {
    if (at > s.size() || s.size() - at < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        if (ascii_lower(s[at + i]) != lower_prefix[i]) return false;
    }
    return true;
}

}  // namespace kelvane
