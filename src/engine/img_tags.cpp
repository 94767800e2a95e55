#include "engine/img_tags.h"

#include <string_view>

namespace kelvane {
namespace {

// None of these bytes is ever the second byte of a GB18030 character, so the
// scan may look at single bytes for them.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != lower_word[i]) return false;
    }
    return true;
}

// True when `code` at `at` holds "<" + `name` ending there (followed by white
// space, "/", ">" or the end).
bool opens_tag(std::string_view code, std::size_t at, std::string_view name) {
    if (code.size() - at < name.size() + 1 || code[at] != '<') return false;
    if (!equals_ignoring_case(code.substr(at + 1, name.size()), name)) return false;
    const std::size_t after = at + 1 + name.size();
    return after == code.size() || is_space(code[after]) || code[after] == '/' || code[after] == '>';
}

// Offset just past the end of a raw-text element (script, style) whose start
// tag begins at `at`: after its end tag, or the end of the code.
std::size_t skip_raw_text(std::string_view code, std::size_t at, std::string_view name) {
    const std::size_t start_tag_end = code.find('>', at);
    if (start_tag_end == std::string_view::npos) return code.size();
    for (std::size_t i = code.find('<', start_tag_end); i != std::string_view::npos; i = code.find('<', i + 1)) {
        if (code.size() - i >= name.size() + 2 && code[i + 1] == '/' &&
            equals_ignoring_case(code.substr(i + 2, name.size()), name)) {
            const std::size_t close = code.find('>', i);
            return close == std::string_view::npos ? code.size() : close + 1;
        }
    }
    return code.size();
}

struct Element {
    std::size_t end = 0;            // just past its ">"
    std::optional<ImgSrc> src;      // its first src attribute, even when empty
};

// Reads the attributes of the img element whose "<img" begins at `at`.
Element read_img(std::string_view code, std::size_t at) {
    Element element;
    std::size_t i = at + 4;
    const std::size_t n = code.size();
    while (i < n) {
        while (i < n && (is_space(code[i]) || code[i] == '/')) ++i;
        if (i >= n) break;
        if (code[i] == '>') {
            element.end = i + 1;
            return element;
        }
        const std::size_t name_begin = i;
        while (i < n && !is_space(code[i]) && code[i] != '=' && code[i] != '>' && code[i] != '/') ++i;
        const std::string_view name = code.substr(name_begin, i - name_begin);
        std::size_t j = i;
        while (j < n && is_space(code[j])) ++j;
        if (j >= n || code[j] != '=') continue;  // an attribute without a value
        ++j;
        while (j < n && is_space(code[j])) ++j;
        std::size_t value_begin = j;
        std::size_t value_end = j;
        if (j < n && (code[j] == '"' || code[j] == '\'')) {
            const std::size_t close = code.find(code[j], j + 1);
            if (close == std::string_view::npos) break;  // an unclosed quote ends the markup
            value_begin = j + 1;
            value_end = close;
            i = close + 1;
        } else {
            while (value_end < n && !is_space(code[value_end]) && code[value_end] != '>') ++value_end;
            i = value_end;
        }
        if (!element.src && equals_ignoring_case(name, "src")) {
            element.src = ImgSrc{value_begin, value_end, Text(code.substr(value_begin, value_end - value_begin))};
        }
    }
    element.end = n;
    return element;
}

}  // namespace

std::vector<ImgSrc> find_img_srcs(const Text& text) {
    const std::string_view code = text.bytes();
    std::vector<ImgSrc> srcs;
    std::size_t at = code.find('<');
    while (at != std::string_view::npos) {
        std::size_t next = at + 1;
        if (opens_tag(code, at, "img")) {
            Element element = read_img(code, at);
            if (element.src && element.src->end > element.src->begin) srcs.push_back(std::move(*element.src));
            next = element.end;
        } else if (opens_tag(code, at, "script")) {
            next = skip_raw_text(code, at, "script");
        } else if (opens_tag(code, at, "style")) {
            next = skip_raw_text(code, at, "style");
        }
        at = next < code.size() ? code.find('<', next) : std::string_view::npos;
    }
    return srcs;
}

Text replace_img_srcs(const Text& text, const std::vector<ImgSrc>& srcs,
                      const std::vector<std::optional<Text>>& values) {
    const std::string_view code = text.bytes();
    std::string out;
    std::size_t size = code.size();
    for (std::size_t i = 0; i < srcs.size() && i < values.size(); ++i) {
        if (values[i]) size += values[i]->bytes().size();
    }
    out.reserve(size);
    std::size_t copied = 0;
    for (std::size_t i = 0; i < srcs.size() && i < values.size(); ++i) {
        if (!values[i]) continue;
        out.append(code.substr(copied, srcs[i].begin - copied));
        out.append(values[i]->bytes());
        copied = srcs[i].end;
    }
    out.append(code.substr(copied));
    return Text(std::move(out));
}

}  // namespace kelvane
