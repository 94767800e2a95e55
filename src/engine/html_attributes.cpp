#include "engine/html_attributes.h"

#include "text/ascii.h"

namespace kelvane {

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
