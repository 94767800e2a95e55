#include "engine/links_in_code.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "text/ascii.h"

namespace kelvane {
std::vector<Text> links_in_code(const std::vector<PictureRef>& refs) {
    std::set<std::string, std::less<>> links;
    for (const PictureRef& ref : refs) {
        if (is_picture_link(ref.target.bytes())) links.emplace(ascii_trimmed(ref.target.bytes()));
    }
    return {links.begin(), links.end()};
}

bool holds_link(const std::vector<Text>& in_code, const Text& line) {
    // links_in_code gives them in byte order.
    return std::binary_search(in_code.begin(), in_code.end(), line,
                              [](const Text& a, const Text& b) { return a.bytes() < b.bytes(); });
}

TextArray lines_not_in_code(const TextArray& lines, const std::vector<Text>& in_code) {
    TextArray kept;
    for (const Text& line : lines) {
        if (!holds_link(in_code, line)) kept.push_back(line);
    }
    return kept;
}

std::vector<LinkAccount> with_lines_in_code(const TextArray& lines, const std::vector<Text>& in_code,
                                            std::vector<LinkAccount> kept) {
    if (in_code.empty()) return kept;
    std::vector<LinkAccount> accounts;
    accounts.reserve(lines.size());
    auto next = kept.begin();
    for (const Text& line : lines) {
        if (line.empty()) continue;
        if (holds_link(in_code, line)) {
            accounts.push_back({.link = line, .unused = LinkUnused::already_in_code});
        } else if (next != kept.end()) {
            accounts.push_back(std::move(*next++));
        }
    }
    return accounts;
}

}  // namespace kelvane
